#include "vexo_calling_widget/dial_pad.h"

#include <QGridLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {

void appendDialDigit(VexoTextController &controller, const QString &digit) {
    const QString &text = controller.text();
    const VexoTextSelection selection = controller.selection();
    const int start = std::min(selection.base, selection.extent);
    const int end = std::max(selection.base, selection.extent);
    if (start < 0 || end > text.size()) {
        controller.setText(text + digit);
        return;
    }
    const QString next = text.left(start) + digit + text.mid(end);
    const int caret = start + static_cast<int>(digit.size());
    controller.setValue({.text = next, .selection = {caret, caret}});
}

DigitButton::DigitButton(Props props, QWidget *parent) : QWidget(parent) {
    button_ = new VexoButton({.text = props.digit,
                              .onPressed = std::move(props.onPressed),
                              .variant = VexoButtonVariant::secondary,
                              .expand = true,
                              .height = props.height,
                              .key = std::move(props.key)},
                             this);
    // A click must leave the focus, and with it the selection the digit replaces, in the number
    // field; the keys stay reachable with Tab.
    button_->setFocusPolicy(Qt::TabFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button_);
}

QSize DigitButton::sizeHint() const {
    return button_->sizeHint();
}

DialPad::DialPad(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    setObjectName(QStringLiteral("vexo-calling-dial-pad"));
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("vexo-calling-dial-pad-content"));
    auto *column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(style_.sectionGap);

    clear_ = new VexoIconButton({.glyph = VexoIcon::backspace,
                                 .iconSize = style_.clearIconSize,
                                 .tooltip = QStringLiteral("Очистить"),
                                 .onPressed = [this] { invokeCallback(props_.onClear); },
                                 .size = style_.clearButtonSize,
                                 .key = QStringLiteral("vexo-calling-backspace")});
    input_ = new VexoTextInput({.controller = props_.controller,
                                .placeholder = QStringLiteral("Введите номер"),
                                .suffix = clear_,
                                .keyboardType = VexoKeyboardType::phone,
                                .onSubmitted = [this](const QString &) { submit(); },
                                .key = QStringLiteral("vexo-calling-dial-input")},
                               content_);
    column->addWidget(input_);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(style_.digitGap);
    grid->setVerticalSpacing(style_.digitGap);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QString digit = QString::fromUtf16(kDialKeys[row][column]);
            grid->addWidget(
                new DigitButton({.digit = digit,
                                 .onPressed = [this, digit] { invokeCallback(props_.onDigit, digit); },
                                 .key = QStringLiteral("vexo-calling-digit-") + digit,
                                 .height = style_.digitHeight}),
                row, column);
        }
    }
    column->addLayout(grid);

    call_ = new VexoButton({.text = QStringLiteral("Позвонить"),
                            .variant = VexoButtonVariant::success,
                            .leadingGlyph = VexoIcon::call,
                            .expand = true,
                            .height = style_.callHeight,
                            .key = QStringLiteral("vexo-calling-call-button")},
                           content_);
    column->addWidget(call_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bindController();
    refresh();
}

DialPad::~DialPad() = default;

void DialPad::setProps(Props props) {
    const bool controllerChanged = props.controller != props_.controller;
    props_ = std::move(props);
    if (controllerChanged) {
        auto next = input_->props();
        next.controller = props_.controller;
        input_->setProps(std::move(next));
        bindController();
    }
    refresh();
}

void DialPad::bindController() {
    controllerSubscription_ = {};
    if (props_.controller == nullptr) return;
    controllerSubscription_ =
        props_.controller->changes().listen([this](const VexoTextValue &) { refresh(); });
}

bool DialPad::callable() const {
    return props_.canCall && props_.controller != nullptr && !props_.controller->text().trimmed().isEmpty();
}

void DialPad::refresh() {
    const bool hasText = props_.controller != nullptr && !props_.controller->text().isEmpty();
    clear_->setVisible(hasText);
    auto next = call_->props();
    next.onPressed = callable() ? std::function<void()>([this] { submit(); }) : std::function<void()>();
    call_->setProps(std::move(next));
}

void DialPad::submit() {
    if (callable()) invokeCallback(props_.onCall);
}

QSize DialPad::sizeHint() const {
    const QSize content = content_->sizeHint();
    return {std::min(content.width(), style_.maxContentWidth) + 2 * style_.padding,
            content.height() + 2 * style_.padding};
}

bool DialPad::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    return QWidget::event(event);
}

void DialPad::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), style_.lineWidth), theme_.data().colorScheme().divider);
}

void DialPad::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const int width = std::max(0, std::min(this->width() - 2 * style_.padding, style_.maxContentWidth));
    const int height = std::max(0, this->height() - 2 * style_.padding);
    content_->setGeometry((this->width() - width) / 2, style_.padding, width, height);
}

}  // namespace vexo
