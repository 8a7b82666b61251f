#include "vexo_ui/filters/vexo_text_filter_control.h"

#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/filters/vexo_filter_field.h"
#include "vexo_ui/filters/vexo_filter_field_style.h"
#include "vexo_ui/foundation/vexo_callback.h"

namespace vexo {

TextFilterControl::TextFilterControl(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)), controller_(props_.text) {
    build();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TextFilterControl::build() {
    const VexoFilterFieldStyle style;
    const QString &label = props_.field.label();
    input_ = new VexoTextInput(
        {.controller = &controller_,
         .placeholder = {},
         .semanticLabel = label,
         .enabled = true,
         .maxLength = props_.field.maximumLength(),
         .maxLines = 1,
         .onChanged = [this](const QString &text) { invokeCallback(props_.onChanged, text); },
         .height = style.fieldHeight,
         .key = QStringLiteral("vexo-filter-field-frame-") + label});
    frame_ = new FilterFieldFrame(label, input_, this);
    frame_->setGeometry(rect());
    frame_->show();
}

void TextFilterControl::setProps(Props props) {
    const bool relabel = props.field.label() != props_.field.label() ||
                         props.field.maximumLength() != props_.field.maximumLength();
    props_ = std::move(props);
    if (relabel) {
        delete frame_;
        build();
    }
    if (props_.text != controller_.text()) controller_.setText(props_.text);
}

QSize TextFilterControl::sizeHint() const {
    return frame_->sizeHint();
}

void TextFilterControl::resizeEvent(QResizeEvent *) {
    frame_->setGeometry(rect());
}

}  // namespace vexo
