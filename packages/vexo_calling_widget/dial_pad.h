#pragma once

// The calling view's dial pad: the number input over the calling view's text controller with a
// clear button while it holds text, twelve digit keys, and the call button. It holds no number of
// its own: the digits, the clearing and the call go to the owner's callbacks, and the input's text
// survives a rebuild of the pad. The call button and Enter call onCall only when the owner allows
// calls and the trimmed input is not empty, and the button's enabled state follows every edit.
//
//     auto *pad = new DialPad({.controller = &dialInput_, .canCall = state.canCall,
//                              .onDigit = [this](const QString &d) { appendDialDigit(dialInput_, d); },
//                              .onClear = [this] { dialInput_.clear(); },
//                              .onCall = [this] { makeCall(); }});

#include <QWidget>
#include <functional>

#include "platform/async/stream.h"
#include "vexo_calling_widget/vexo_calling_widget_style.h"
#include "vexo_ui/controls/vexo_text_controller.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

class VexoButton;
class VexoIconButton;
class VexoTextInput;

// The keys of both keypads, row by row.
inline constexpr const char16_t *kDialKeys[4][3] = {
    {u"1", u"2", u"3"}, {u"4", u"5", u"6"}, {u"7", u"8", u"9"}, {u"*", u"0", u"#"}};

// What the calling view does with a digit key: the digit replaces the selection, or goes in at the
// caret, or at the end when there is no valid selection; the caret ends up after it.
void appendDialDigit(VexoTextController &controller, const QString &digit);

class DigitButton : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString digit = {};
        std::function<void()> onPressed = {};
        QString key = {};
        int height = 32;
    };

    explicit DigitButton(Props props, QWidget *parent = nullptr);
    VexoButton *button() const { return button_; }

    QSize sizeHint() const override;

private:
    VexoButton *button_;
};

class DialPad : public QWidget {
    Q_OBJECT
public:
    struct Props {
        VexoTextController *controller = nullptr;  // required; the owner's, outliving the pad
        bool canCall = false;
        std::function<void(const QString &digit)> onDigit = {};
        std::function<void()> onClear = {};
        std::function<void()> onCall = {};
    };

    explicit DialPad(Props props, QWidget *parent = nullptr);
    ~DialPad() override;
    const Props &props() const { return props_; }
    void setProps(Props props);

    VexoTextInput *input() const { return input_; }
    VexoButton *callButton() const { return call_; }
    // True when a call may start from what the input holds.
    bool callable() const;

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void bindController();
    void refresh();
    void submit();

    Props props_;
    VexoDialPadStyle style_;
    VexoThemeCache theme_{this};
    QWidget *content_;
    VexoTextInput *input_;
    VexoIconButton *clear_;
    VexoButton *call_;
    async::StreamSubscription controllerSubscription_;
};

}  // namespace vexo
