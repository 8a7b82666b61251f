#pragma once

// CallCard: one connected call in the call area. The frame says whether the call is the active one
// (accent tint, border and lifted shadow), on hold (the darker inset surface) or neither, and its
// looks change over a short ease-out. Top to bottom: where the call comes from with the hold pill
// or, while a hold or resume is under way, a spinner; the party with the time on hold; the number
// or status; who transferred the call. A bar on the left edge grows while the call is active.
// Everything but the menu strip on the right is one button that holds, resumes or swaps the call;
// the menu copies the number or the card and ends the call.
//
//     auto *card = new CallCard({.card = snapshot, .timing = state.timing, .clock = &clockNow_,
//                                .onActivate = [this, id] { activate(id); },
//                                .onHangup = [this, id] { hangUp(id); }});

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "platform/async/stream.h"
#include "vexo_calling_integration/controller/vexo_call_card_snapshot.h"
#include "vexo_calling_integration/controller/vexo_calling_timing_snapshot.h"
#include "vexo_calling_widget/call_card_style.h"
#include "vexo_ui/foundation/vexo_animation.h"
#include "vexo_ui/foundation/vexo_flyout.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/foundation/vexo_value_notifier.h"

namespace vexo {

class VexoIconButton;
class VexoProgressRing;
class VexoShadowEffect;

struct CallCardFlags {
    bool activeLook = false;
    bool holdTransition = false;
    bool holdLook = false;
    bool interactive = false;
    friend bool operator==(const CallCardFlags &, const CallCardFlags &) = default;
};

CallCardFlags callCardFlags(const VexoCallCardSnapshot &card);
// "CRM" for a CRM call, else the campaign and queue line (ids standing in for names), else the
// direction.
QString callCardContextLine(const VexoCallCardSnapshot &card);
// The agent who transferred the call, by name else by id; none when neither is given.
std::optional<QString> callCardTransferLabel(const VexoCallCardSnapshot &card);

// One line of text cut with an ellipsis to the width it gets; takes no pointer input.
class CallCardText : public QWidget {
    Q_OBJECT
public:
    explicit CallCardText(QWidget *parent = nullptr);
    QString text() const { return text_; }
    void setText(const QString &text);
    void setLook(int pixelSize, QFont::Weight weight, const QColor &color);
    // What the line shows at its width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
    QColor color_;
};

class CallStatePill : public QWidget {
    Q_OBJECT
public:
    explicit CallStatePill(QWidget *parent = nullptr);
    QString text() const { return text_; }
    void setText(const QString &text);
    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyTheme();

    VexoCallCardStyle style_;
    VexoThemeCache theme_{this};
    QString text_;
};

// The time since the hold began, in the warning colour, redrawn on every tick of the clock.
class CallHoldElapsed : public QWidget {
    Q_OBJECT
public:
    struct Props {
        DateTime startedAt = {};
        const VexoValueNotifier<DateTime> *clock = nullptr;  // must outlive the timer
        QString key = {};
    };

    explicit CallHoldElapsed(Props props, QWidget *parent = nullptr);
    void setProps(Props props);
    QString text() const;
    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QFont textFont() const;

    Props props_;
    VexoCallCardStyle style_;
    VexoThemeCache theme_{this};
    async::StreamSubscription clockSubscription_;
};

// The three-pixel bar on the card's left edge, scaled from its middle.
class CallActiveBar : public QWidget {
    Q_OBJECT
public:
    explicit CallActiveBar(QWidget *parent = nullptr);
    // The scale shown now, from 0 (gone) to 1 (full height).
    double scale() const;
    double target() const { return target_; }
    void setTarget(double target, bool animated);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    VexoCallCardStyle style_;
    VexoThemeCache theme_{this};
    double from_ = 0;
    double target_ = 0;
    std::unique_ptr<VexoAnimation> animation_;
};

// The card's button: no frame of its own, a hover tint that fades in while the card is interactive.
class CallCardActionButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CallCardActionButton(QWidget *parent = nullptr);
    bool isInteractive() const { return static_cast<bool>(action_); }
    void setAction(std::function<void()> action);
    double hoverOpacity() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void fadeFrom(double opacity);

    VexoCallCardStyle style_;
    VexoThemeCache theme_{this};
    std::function<void()> action_;
    bool hovered_ = false;
    double from_ = 0;
    std::unique_ptr<VexoAnimation> fade_;
};

// The card's menu button and its flyout: copy the number, copy the card, end the call.
class CallContextMenu : public QWidget {
    Q_OBJECT
public:
    struct Props {
        VexoCallCardSnapshot card;
        std::function<void()> onHangup = {};
    };

    explicit CallContextMenu(Props props, QWidget *parent = nullptr);
    ~CallContextMenu() override;
    void setProps(Props props);
    VexoIconButton *button() const { return button_; }
    const VexoFlyoutController &flyout() const { return flyout_; }

private:
    void open();
    QWidget *makeMenu();
    void copy(const QString &text);

    Props props_;
    VexoCallCardStyle style_;
    VexoIconButton *button_;
    VexoFlyoutController flyout_;
};

class CallCard : public QWidget {
    Q_OBJECT
public:
    struct Props {
        VexoCallCardSnapshot card;
        VexoCallingTimingSnapshot timing = {};
        const VexoValueNotifier<DateTime> *clock = nullptr;  // must outlive the card
        std::function<void()> onActivate = {};
        std::function<void()> onHangup = {};
    };

    explicit CallCard(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    CallCardFlags flags() const { return callCardFlags(props_.card); }
    // The frame's colours as painted now (between two looks while a change animates).
    QColor backgroundColor() const;
    QColor borderColor() const;
    const VexoShadowList &shadow() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Places the rows again, for lines whose measure changed.
    void arrange();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Look {
        QColor background;
        QColor border;
        friend bool operator==(const Look &, const Look &) = default;
    };
    Look targetLook() const;
    void applyProps(bool animated);
    QString keyed(const char *prefix) const;

    Props props_;
    VexoCallCardStyle style_;
    VexoThemeCache theme_{this};
    Look fromLook_;
    Look toLook_;
    const VexoThemeData *appliedTheme_ = nullptr;  // the theme the looks above were taken from
    std::unique_ptr<VexoAnimation> lookAnimation_;
    VexoShadowEffect *shadowEffect_;
    QWidget *content_;
    CallCardText *context_;
    CallStatePill *pill_;
    VexoProgressRing *spinner_;
    QWidget *titleRow_;
    CallCardText *title_;
    CallHoldElapsed *holdElapsed_ = nullptr;
    CallCardText *secondary_;
    CallCardText *transfer_;
    CallActiveBar *bar_;
    CallCardActionButton *action_;
    CallContextMenu *menu_;
};

}  // namespace vexo
