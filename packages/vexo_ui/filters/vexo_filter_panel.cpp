#include "vexo_ui/filters/vexo_filter_panel.h"

#include <QPainter>
#include <QVBoxLayout>

#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/filters/vexo_choice_filter_control.h"
#include "vexo_ui/filters/vexo_date_range_picker.h"
#include "vexo_ui/filters/vexo_day_time_range.h"
#include "vexo_ui/filters/vexo_filter_wrap_layout.h"
#include "vexo_ui/filters/vexo_text_filter_control.h"

namespace vexo {

namespace {

const QString scopeTypeId = QStringLiteral("callScopeType");
const QString scopeIdsId = QStringLiteral("callScopeIds");

template <class T>
std::optional<T> held(const std::optional<ClientFilterValue> &value) {
    if (!value) return std::nullopt;
    if (const T *typed = value->as<T>()) return *typed;
    return std::nullopt;
}

int fieldWidth(const ClientFilterField &field) {
    const VexoFilterPanelStyle style;
    return std::visit(
        [&style](const auto &kind) {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, ClientTextFilterField>) return style.textFieldWidth;
            if constexpr (std::is_same_v<Kind, ClientDateRangeFilterField>) return style.dateRangeFieldWidth;
            if constexpr (std::is_same_v<Kind, ClientDayTimeRangeFilterField>) return style.dayTimeFieldWidth;
            if constexpr (std::is_same_v<Kind, ClientFilterChoiceField>) return style.choiceFieldWidth;
            return style.otherFieldWidth;
        },
        field.kind());
}

}  // namespace

FilterFieldHost::FilterFieldHost(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    setObjectName(QStringLiteral("vexo-filter-") + props_.field.id());
    setFixedWidth(fieldWidth(props_.field));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    update(true);
}

void FilterFieldHost::setProps(Props props) {
    props_ = std::move(props);
    update(false);
}

void FilterFieldHost::update(bool create) {
    const auto report = [this](const std::optional<ClientFilterValue> &value) {
        if (props_.onChanged) props_.onChanged(value);
    };
    if (const auto *text = props_.field.as<ClientTextFilterField>()) {
        const auto value = held<ClientTextFilterValue>(props_.value);
        TextFilterControl::Props next{.field = *text,
                                      .text = value ? value->text() : QString(),
                                      // An emptied input is an empty text, not a removed field.
                                      .onChanged = [report](const QString &typed) {
                                          report(ClientFilterValue(ClientTextFilterValue(typed)));
                                      }};
        if (create)
            control_ = new TextFilterControl(std::move(next), this);
        else
            static_cast<TextFilterControl *>(control_)->setProps(std::move(next));
    } else if (const auto *range = props_.field.as<ClientDateRangeFilterField>()) {
        VexoDateRangePickerField::Props next{.label = range->label(),
                                             .value = held<ClientDateRangeFilterValue>(props_.value),
                                             .lastDate = range->latestDate(),
                                             .onChanged = [report](const ClientDateRangeFilterValue &value) {
                                                 report(ClientFilterValue(value));
                                             }};
        if (create)
            control_ = new VexoDateRangePickerField(std::move(next), this);
        else
            static_cast<VexoDateRangePickerField *>(control_)->setProps(std::move(next));
    } else if (const auto *window = props_.field.as<ClientDayTimeRangeFilterField>()) {
        DayTimeRangeControl::Props next{
            .label = window->label(),
            .allowEmpty = !window->required(),
            .allowEndOfDay = window->allowEndOfDay(),
            .value = held<ClientDayTimeRangeFilterValue>(props_.value),
            .onChanged = [report](const std::optional<ClientDayTimeRangeFilterValue> &value) {
                report(value ? std::optional<ClientFilterValue>(*value) : std::nullopt);
            }};
        if (create)
            control_ = new DayTimeRangeControl(std::move(next), this);
        else
            static_cast<DayTimeRangeControl *>(control_)->setProps(std::move(next));
    } else if (const auto *choice = props_.field.as<ClientFilterChoiceField>()) {
        ChoiceFilterControl::Props next{
            .field = *choice, .value = props_.value, .options = props_.options, .onChanged = report};
        if (create)
            control_ = new ChoiceFilterControl(std::move(next), this);
        else
            static_cast<ChoiceFilterControl *>(control_)->setProps(std::move(next));
    }
    if (create && control_ != nullptr) control_->show();
    updateGeometry();
}

QSize FilterFieldHost::sizeHint() const {
    const int height = control_ != nullptr ? control_->sizeHint().height() : 0;
    return {fieldWidth(props_.field), height};
}

void FilterFieldHost::resizeEvent(QResizeEvent *) {
    if (control_ != nullptr) control_->setGeometry(rect());
}

VexoFilterPanel::VexoFilterPanel(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(style_.panelInset, style_.panelInset, style_.panelInset, style_.panelInset);
    layout->setSpacing(0);
    build();
}

void VexoFilterPanel::setProps(Props props) {
    // Builders are functions and compare only by presence: an owner that swaps one builder for
    // another hands a new panel.
    const bool rebuild = !(props.schema == props_.schema) || props.options != props_.options ||
                         static_cast<bool>(props.layoutBuilder) != static_cast<bool>(props_.layoutBuilder);
    props_ = std::move(props);
    if (rebuild)
        build();
    else
        refresh();
}

CallScopeFilterControl::Props VexoFilterPanel::scopeProps(const ClientFilterField &field) const {
    const auto *choice = field.as<ClientFilterChoiceField>();
    const auto type = props_.data.valueOf<ClientSingleChoiceFilterValue>(scopeTypeId);
    const auto ids = props_.data.valueOf<ClientMultipleChoiceFilterValue>(scopeIdsId);
    return {
        .typeOptions = choice != nullptr ? choice->options() : QList<ClientFilterOption>(),
        .selectedType = type ? std::optional<QString>(type->value()) : std::nullopt,
        .selectedIds = ids ? ids->values() : QStringList(),
        .options = props_.options,
        .onChanged = [this](const std::optional<QString> &kind, const QStringList &chosen) {
            // The kind and its ids always change together: one copy, one report.
            const QString trimmed = kind ? kind->trimmed() : QString();
            const ClientFilterData next =
                props_.data
                    .withValue(scopeTypeId,
                               kind ? std::optional<ClientFilterValue>(ClientSingleChoiceFilterValue(trimmed))
                                    : std::nullopt)
                    .withValue(scopeIdsId, chosen.isEmpty() ? std::nullopt
                                                            : std::optional<ClientFilterValue>(
                                                                  ClientMultipleChoiceFilterValue(chosen)));
            if (props_.onChanged) props_.onChanged(next);
        }};
}

FilterFieldHost::Props VexoFilterPanel::hostProps(const ClientFilterField &field) const {
    const ClientFilterValue *value = props_.data.find(field.id());
    QList<ClientFilterOption> options;
    if (const auto *choice = field.as<ClientFilterChoiceField>()) {
        const auto given = props_.options.constFind(field.id());
        options = given != props_.options.constEnd() ? *given : choice->options();
    }
    return {.field = field,
            .value = value != nullptr ? std::optional<ClientFilterValue>(*value) : std::nullopt,
            .options = std::move(options),
            .onChanged = [this, id = field.id()](const std::optional<ClientFilterValue> &next) {
                if (props_.onChanged) props_.onChanged(props_.data.withValue(id, next));
            }};
}

void VexoFilterPanel::build() {
    if (content_ != nullptr) {
        // The old controls may be inside one of their own handlers: they go after it returns.
        content_->hide();
        content_->deleteLater();
        content_ = nullptr;
    }
    auto *holder = new QWidget(this);
    fields_.clear();
    for (const ClientFilterField &field : props_.schema.fields()) {
        if (field.placement() == ClientFilterPlacement::internal) continue;
        if (field.id() == scopeIdsId) continue;  // edited through the call-scope control only
        if (field.id() == scopeTypeId) {
            auto *scope = new CallScopeFilterControl(scopeProps(field), holder);
            scope->setObjectName(QStringLiteral("vexo-filter-callScope"));
            fields_.append(scope);
            continue;
        }
        fields_.append(new FilterFieldHost(hostProps(field), holder));
    }
    reset_ = new VexoButton({.text = QStringLiteral("Сбросить"),
                             .onPressed =
                                 [this] {
                                     if (props_.onReset) props_.onReset();
                                 },
                             .variant = VexoButtonVariant::secondary},
                            holder);
    apply_ =
        new VexoButton({.text = QStringLiteral("Найти"), .key = QStringLiteral("vexo-filter-apply")}, holder);
    updateButtons();

    QWidget *arranged =
        props_.layoutBuilder ? props_.layoutBuilder(this, fields_, {reset_, apply_}) : nullptr;
    if (arranged != nullptr) {
        arranged->setParent(this);
        // What the builder left out is not shown, and goes with the holder.
        holder->deleteLater();
        content_ = arranged;
    } else {
        auto *wrap = new FilterWrapLayout(style_.panelGap, holder);
        wrap->setContentsMargins(0, 0, 0, 0);
        for (QWidget *field : fields_) wrap->addWidget(field);
        wrap->addWidget(reset_);
        wrap->addWidget(apply_);
        content_ = holder;
    }
    layout()->addWidget(content_);
    content_->show();
}

void VexoFilterPanel::refresh() {
    int index = 0;
    for (const ClientFilterField &field : props_.schema.fields()) {
        if (field.placement() == ClientFilterPlacement::internal || field.id() == scopeIdsId) continue;
        QWidget *control = fields_.value(index++);
        if (auto *scope = qobject_cast<CallScopeFilterControl *>(control))
            scope->setProps(scopeProps(field));
        else if (auto *host = qobject_cast<FilterFieldHost *>(control))
            host->setProps(hostProps(field));
    }
    updateButtons();
}

void VexoFilterPanel::updateButtons() {
    // A button without a handler shows disabled and ignores presses.
    apply_->setProps({.text = QStringLiteral("Найти"),
                      .onPressed = props_.canApply ? std::function<void()>([this] {
                          if (props_.onApply) props_.onApply();
                      })
                                                   : std::function<void()>(),
                      .variant = VexoButtonVariant::primary,
                      .key = QStringLiteral("vexo-filter-apply")});
}

bool VexoFilterPanel::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    return QWidget::event(event);
}

void VexoFilterPanel::paintEvent(QPaintEvent *) {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal half = style_.panelBorder / 2.0;
    painter.setPen(QPen(colors.border, style_.panelBorder));
    painter.setBrush(colors.surfaceSunken);
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), style_.panelRadius,
                            style_.panelRadius);
}

}  // namespace vexo
