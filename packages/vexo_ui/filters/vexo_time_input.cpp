#include "vexo_ui/filters/vexo_time_input.h"

#include <QApplication>
#include <QPointer>

#include "vexo_ui/filters/vexo_time_text.h"

namespace vexo {

VexoTimeInput::VexoTimeInput(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    setObjectName(props_.key);
    input_ = new VexoTextInput(inputProps(), this);
    setFocusProxy(input_->editor());
    setSizePolicy(input_->sizePolicy());
}

void VexoTimeInput::setProps(Props props) {
    props_ = std::move(props);
    setObjectName(props_.key);
    input_->setProps(inputProps());
}

VexoTextInput::Props VexoTimeInput::inputProps() {
    return {
        .controller = props_.controller,
        .placeholder = props_.placeholder,
        .semanticLabel = props_.semanticLabel,
        .enabled = true,
        .autofocus = false,
        .obscureText = false,
        .autocorrect = true,
        .enableSuggestions = true,
        .keyboardType = VexoKeyboardType::number,
        .inputFormatters = {VexoTimeInputFormatter{props_.allowEndOfDay}},
        .maxLength = 5,
        .maxLines = 1,
        .onEditingComplete = [this] { complete(); },
        .onTapOutside = [this] { completeAndLeave(); },
        .height = 34,
    };
}

void VexoTimeInput::complete() {
    VexoTimeText::normalizeController(input_->controller(), props_.allowEndOfDay);
}

void VexoTimeInput::completeAndLeave() {
    QPointer<VexoTimeInput> self(this);
    complete();
    if (!self) return;
    if (QWidget *focused = QApplication::focusWidget()) focused->clearFocus();
}

void VexoTimeInput::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    input_->setGeometry(rect());
}

}  // namespace vexo
