#include "vexo_ui/filters/vexo_single_choice_button.h"

#include "vexo_ui/controls/vexo_menu_flyout.h"
#include "vexo_ui/filters/vexo_choice_picker_style.h"
#include "vexo_ui/filters/vexo_filter_field.h"

namespace vexo {

SingleChoiceButton::SingleChoiceButton(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    picker_ = new PickerButton(
        {.label = props_.label, .valueText = valueText(), .onPressed = [this] { open(); }}, this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SingleChoiceButton::setProps(Props props) {
    props_ = std::move(props);
    picker_->setProps({.label = props_.label, .valueText = valueText(), .onPressed = [this] { open(); }});
}

std::optional<QString> SingleChoiceButton::valueText() const {
    if (!props_.selected) return std::nullopt;
    for (const ClientFilterOption &option : props_.options)
        if (option.value() == *props_.selected) return option.label();
    return std::nullopt;
}

void SingleChoiceButton::open() {
    flyout_.open(
        picker_->button(), [this] { return buildMenu(); },
        [this](const QString &result) {
            if (!props_.onChanged) return;
            props_.onChanged(result == vexoFilterUnselected ? std::nullopt : std::optional<QString>(result));
        });
}

QWidget *SingleChoiceButton::buildMenu() {
    const VexoChoicePickerStyle style;
    std::vector<VexoMenuItem> items;
    if (props_.allowEmpty) {
        items.push_back(VexoMenuEntry{.text = QStringLiteral("Не выбрано"),
                                      .selected = !props_.selected.has_value(),
                                      .key = QStringLiteral("vexo-filter-single-unselected"),
                                      .onChosen = [this] { flyout_.close(vexoFilterUnselected); }});
    }
    for (const ClientFilterOption &option : props_.options) {
        const QString value = option.value();
        items.push_back(VexoMenuEntry{.text = option.label(),
                                      .selected = props_.selected == value,
                                      .key = QStringLiteral("vexo-filter-single-option-") + value,
                                      .onChosen = [this, value] { flyout_.close(value); }});
    }
    return new VexoMenuFlyout({.items = std::move(items),
                               .padding = QMargins(style.menuPaddingHorizontal, style.menuPaddingVertical,
                                                   style.menuPaddingHorizontal, style.menuPaddingVertical),
                               .key = QStringLiteral("vexo-filter-single-menu")});
}

QSize SingleChoiceButton::sizeHint() const {
    return picker_->sizeHint();
}

void SingleChoiceButton::resizeEvent(QResizeEvent *) {
    picker_->setGeometry(rect());
}

}  // namespace vexo
