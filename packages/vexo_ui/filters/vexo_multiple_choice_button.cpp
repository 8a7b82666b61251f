#include "vexo_ui/filters/vexo_multiple_choice_button.h"

#include <algorithm>

#include "vexo_ui/filters/vexo_filter_field.h"
#include "vexo_ui/filters/vexo_grouped_choice_picker.h"
#include "vexo_ui/filters/vexo_multiple_choice_flyout.h"

namespace vexo {

MultipleChoiceButton::MultipleChoiceButton(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    picker_ = new PickerButton(
        {.label = props_.label, .valueText = valueText(), .onPressed = [this] { open(); }}, this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MultipleChoiceButton::setProps(Props props) {
    props_ = std::move(props);
    picker_->setProps({.label = props_.label, .valueText = valueText(), .onPressed = [this] { open(); }});
}

QString MultipleChoiceButton::valueText() const {
    return QStringLiteral("%1/%2").arg(props_.selected.size()).arg(props_.options.size());
}

bool MultipleChoiceButton::opensGrouped() const {
    return std::any_of(props_.options.begin(), props_.options.end(),
                       [](const ClientFilterOption &option) { return !option.groupPath().isEmpty(); });
}

void MultipleChoiceButton::open() {
    flyout_.open(
        picker_->button(), [this] { return buildFlyout(); },
        [this](const QStringList &values) {
            if (props_.onChanged) props_.onChanged(values);
        });
}

QWidget *MultipleChoiceButton::buildFlyout() {
    const QSize available = window() != nullptr ? window()->size() : QSize();
    const auto apply = [this](const QStringList &values) { flyout_.close(values); };
    if (opensGrouped()) {
        return VexoGroupedChoicePicker::inPanel({.options = props_.options,
                                                 .selected = props_.selected,
                                                 .onApply = apply,
                                                 .title = props_.label,
                                                 .groupsLabel = props_.groupsLabel,
                                                 .optionsLabel = props_.label,
                                                 .searchHint = props_.searchHint,
                                                 .available = available});
    }
    return MultipleChoiceFlyout::inPanel({.label = props_.label,
                                          .allowEmpty = props_.allowEmpty,
                                          .options = props_.options,
                                          .selected = props_.selected,
                                          .onApply = apply,
                                          .showOperatorStatus = props_.showOperatorStatus,
                                          .available = available});
}

QSize MultipleChoiceButton::sizeHint() const {
    return picker_->sizeHint();
}

void MultipleChoiceButton::resizeEvent(QResizeEvent *) {
    picker_->setGeometry(rect());
}

}  // namespace vexo
