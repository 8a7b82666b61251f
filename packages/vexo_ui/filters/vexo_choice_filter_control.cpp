#include "vexo_ui/filters/vexo_choice_filter_control.h"

#include "vexo_ui/filters/vexo_multiple_choice_button.h"
#include "vexo_ui/filters/vexo_single_choice_button.h"

namespace vexo {

namespace {

MultipleChoiceButton::Props multipleProps(const ChoiceFilterControl::Props &props,
                                          std::function<void(const QStringList &)> onChanged) {
    const ClientFilterChoiceField &field = props.field;
    const bool users = field.optionSource() == ClientFilterOptionSource::users;
    const auto *held = props.value ? props.value->as<ClientMultipleChoiceFilterValue>() : nullptr;
    return {.label = field.label(),
            .groupsLabel = users ? QStringLiteral("Подразделения") : QStringLiteral("Группы"),
            .searchHint = users ? QStringLiteral("Поиск по имени или номеру") : QStringLiteral("Поиск"),
            .allowEmpty = !field.required(),
            .options = props.options,
            .selected = held != nullptr ? held->values() : QStringList(),
            .onChanged = std::move(onChanged),
            .showOperatorStatus = field.id() == QStringLiteral("operatorStatuses") ||
                                  field.optionSource() == ClientFilterOptionSource::operatorStatuses};
}

SingleChoiceButton::Props singleProps(const ChoiceFilterControl::Props &props,
                                      std::function<void(const std::optional<QString> &)> onChanged) {
    const auto *held = props.value ? props.value->as<ClientSingleChoiceFilterValue>() : nullptr;
    return {.label = props.field.label(),
            .allowEmpty = !props.field.required(),
            .options = props.options,
            .selected = held != nullptr ? std::optional<QString>(held->value()) : std::nullopt,
            .onChanged = std::move(onChanged)};
}

}  // namespace

ChoiceFilterControl::ChoiceFilterControl(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    build();
}

void ChoiceFilterControl::build() {
    if (props_.field.multiple()) {
        multiple_ = new MultipleChoiceButton(
            multipleProps(props_,
                          [this](const QStringList &values) {
                              if (!props_.onChanged) return;
                              if (values.isEmpty())
                                  props_.onChanged(std::nullopt);
                              else
                                  props_.onChanged(
                                      ClientFilterValue(ClientMultipleChoiceFilterValue(values)));
                          }),
            this);
    } else {
        single_ = new SingleChoiceButton(
            singleProps(props_,
                        [this](const std::optional<QString> &value) {
                            if (!props_.onChanged) return;
                            if (!value)
                                props_.onChanged(std::nullopt);
                            else
                                props_.onChanged(
                                    ClientFilterValue(ClientSingleChoiceFilterValue(value->trimmed())));
                        }),
            this);
    }
    child()->setGeometry(rect());
    child()->show();
}

QWidget *ChoiceFilterControl::child() const {
    return multiple_ != nullptr ? static_cast<QWidget *>(multiple_) : static_cast<QWidget *>(single_);
}

void ChoiceFilterControl::setProps(Props props) {
    const bool kindChanged = props.field.multiple() != props_.field.multiple();
    props_ = std::move(props);
    if (kindChanged) {
        delete child();
        multiple_ = nullptr;
        single_ = nullptr;
        build();
        return;
    }
    if (multiple_ != nullptr)
        multiple_->setProps(multipleProps(props_, multiple_->props().onChanged));
    else
        single_->setProps(singleProps(props_, single_->props().onChanged));
}

QSize ChoiceFilterControl::sizeHint() const {
    return child()->sizeHint();
}

void ChoiceFilterControl::resizeEvent(QResizeEvent *) {
    child()->setGeometry(rect());
}

}  // namespace vexo
