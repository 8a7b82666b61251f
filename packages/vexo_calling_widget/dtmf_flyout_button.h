#pragma once

// The calling toolbar's DTMF button and its flyout keypad. While enabled, a tap opens the keypad
// below the button, aligned with its left edge, over a transparent barrier; each tone key sends one
// tone through onTone at once and appends it to the display, which scrolls to its end after the
// frame. What was typed lives only while the keypad is open: it is emptied when it opens and when it
// closes, however it closes. Rebuilt disabled with the keypad open, the button closes it after the
// frame; destroyed, it closes it at once.
//
//     auto *dtmf = new DtmfFlyoutButton({.enabled = canSendTones,
//                                        .onTone = [this](const QString &tone) { sendTone(tone); }});

#include <QPointer>
#include <QWidget>
#include <functional>

#include "platform/async/lifetime.h"
#include "platform/async/timer.h"
#include "vexo_calling_widget/vexo_calling_widget_style.h"
#include "vexo_ui/foundation/vexo_flyout.h"
#include "vexo_ui/foundation/vexo_text_style.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/foundation/vexo_value_notifier.h"

namespace vexo {

class HoverZoomButton;

// The typed tones in one line; a sequence longer than the display scrolls sideways.
class DtmfSequenceView : public QWidget {
    Q_OBJECT
public:
    explicit DtmfSequenceView(QWidget *parent = nullptr);
    const QString &text() const { return text_; }
    void setText(QString text);
    void setTextStyle(const VexoTextStyle &style);
    int scrollOffset() const { return offset_; }
    int maxScrollOffset() const;
    void scrollToEnd();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QString text_;
    VexoTextStyle style_;
    int offset_ = 0;
};

// The flyout's content: the display of the typed tones with its close button, and the tone keys.
class DtmfKeypad : public QWidget {
    Q_OBJECT
public:
    struct Props {
        const VexoValueNotifier<QString> *sequence = nullptr;  // must outlive the keypad
        std::function<void(const QString &tone)> onTone = {};
        std::function<void()> onClose = {};
    };

    explicit DtmfKeypad(Props props, QWidget *parent = nullptr);
    DtmfSequenceView *sequenceView() const { return sequence_; }
    // Shows the end of the sequence.
    void scrollToEnd();

protected:
    bool event(QEvent *event) override;

private:
    void showSequence(const QString &sequence);
    void applyTheme();

    Props props_;
    VexoDtmfStyle style_;
    VexoThemeCache theme_{this};
    QWidget *bar_;
    DtmfSequenceView *sequence_;
    async::StreamSubscription subscription_;
};

class DtmfFlyoutButton : public QWidget {
    Q_OBJECT
public:
    struct Props {
        bool enabled = false;
        std::function<void(const QString &tone)> onTone = {};
    };

    explicit DtmfFlyoutButton(Props props, QWidget *parent = nullptr);
    ~DtmfFlyoutButton() override;
    const Props &props() const { return props_; }
    void setProps(Props props);

    HoverZoomButton *zoom() const { return zoom_; }
    bool isFlyoutOpen() const { return flyout_.isOpen(); }
    VexoFlyoutController &flyout() { return flyout_; }
    const QString &sequence() const { return sequence_.value(); }

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;

private:
    class Face;
    void applyProps();
    void showFlyout();
    void sendTone(const QString &tone);

    Props props_;
    VexoDtmfStyle style_;
    VexoThemeCache theme_{this};
    Face *face_;
    HoverZoomButton *zoom_;
    VexoValueNotifier<QString> sequence_;
    VexoFlyoutController flyout_;
    QPointer<DtmfKeypad> keypad_;
    async::Timer afterFrame_;
    async::Timer closeAfterFrame_;
    async::Alive alive_;
};

}  // namespace vexo
