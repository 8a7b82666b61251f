#include "vexo_ui/filters/vexo_call_scope_filter.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/filters/vexo_check_box.h"
#include "vexo_ui/filters/vexo_choice_list.h"
#include "vexo_ui/filters/vexo_choice_text.h"
#include "vexo_ui/filters/vexo_combo_box.h"
#include "vexo_ui/filters/vexo_filter_field.h"
#include "vexo_ui/filters/vexo_filter_panel_style.h"
#include "vexo_ui/filters/vexo_search_key.h"
#include "vexo_ui/foundation/vexo_flyout_panel.h"

namespace vexo {

namespace {

// The combo box's item for "no kind"; it never reaches the filter data.
const QString unselectedKind = QStringLiteral("__vexo_filter_unselected__");

QWidget *gap(int height, QWidget *parent) {
    auto *spacer = new QWidget(parent);
    spacer->setFixedHeight(height);
    return spacer;
}

}  // namespace

QList<ClientFilterOption> callScopeEntries(const VexoFilterOptions &options,
                                           const std::optional<QString> &type) {
    if (!type) return {};
    static const QHash<QString, QString> lists = {
        {QStringLiteral("queue"), QStringLiteral("queues")},
        {QStringLiteral("inboundCampaign"), QStringLiteral("inboundCampaigns")},
        {QStringLiteral("outboundCampaign"), QStringLiteral("outboundCampaigns")}};
    const auto list = lists.constFind(*type);
    if (list == lists.constEnd()) return {};
    return options.value(*list);
}

CallScopeFlyout::CallScopeFlyout(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)), type_(props_.selectedType), selected_(props_.selectedIds) {
    const VexoFilterPanelStyle style;
    QList<VexoComboBox::Item> items{{unselectedKind, QStringLiteral("Не выбрано")}};
    for (const ClientFilterOption &option : props_.typeOptions)
        items.append({option.value(), option.label()});
    kinds_ = new VexoComboBox({.items = items,
                               .selected = type_.value_or(unselectedKind),
                               .onChanged = [this](const QString &value) { chooseKind(value); },
                               .key = QStringLiteral("vexo-filter-scope-kind")},
                              this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(kinds_);
    searchGap_ = gap(style.scopeGap, this);
    layout->addWidget(searchGap_);
    search_ = new VexoTextInput({.controller = &searchController_,
                                 .placeholder = QStringLiteral("Поиск"),
                                 .semanticLabel = QStringLiteral("Поиск значений фильтра"),
                                 .onChanged = [this](const QString &text) { filter(text); },
                                 .height = style.scopeInputHeight,
                                 .key = QStringLiteral("vexo-filter-scope-search")},
                                this);
    layout->addWidget(search_);
    listGap_ = gap(style.scopeGap, this);
    layout->addWidget(listGap_);
    list_ = new VexoChoiceList({.rowHeight = style.scopeRowHeight,
                                .buildRow = [this](int index) { return buildRow(index); },
                                .key = QStringLiteral("vexo-filter-scope-list")},
                               this);
    layout->addWidget(list_);
    empty_ = new VexoChoiceText(
        {.text = QStringLiteral("Ничего не найдено"), .muted = true, .alignment = Qt::AlignCenter}, this);
    empty_->setFixedHeight(style.scopeRowHeight);
    layout->addWidget(empty_);
    layout->addWidget(gap(style.scopeGap, this));

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(style.scopeGap);
    auto *none = new VexoButton({.text = QStringLiteral("Не выбрано"),
                                 .onPressed =
                                     [this] {
                                         if (props_.onClose) props_.onClose({});
                                     },
                                 .variant = VexoButtonVariant::secondary,
                                 .expand = true,
                                 .key = QStringLiteral("vexo-filter-scope-clear")},
                                this);
    auto *apply = new VexoButton({.text = QStringLiteral("Применить"),
                                  .onPressed =
                                      [this] {
                                          if (props_.onClose)
                                              props_.onClose({.ids = selected_.values(), .type = type_});
                                      },
                                  .variant = VexoButtonVariant::primary,
                                  .expand = true,
                                  .key = QStringLiteral("vexo-filter-scope-apply")},
                                 this);
    buttons->addWidget(none, 1);
    buttons->addWidget(apply, 1);
    layout->addLayout(buttons);

    entries_ = callScopeEntries(props_.options, type_);
    filter(QString());
}

QWidget *CallScopeFlyout::inPanel(Props props, QSize available) {
    const VexoFilterPanelStyle style;
    int width = style.scopeFlyoutWidth;
    int maxHeight = style.scopeFlyoutMaxHeight;
    if (available.isValid()) {
        width = std::clamp(available.width() - style.flyoutMargin, 0, style.scopeFlyoutWidth);
        maxHeight = std::clamp(available.height() - style.flyoutMargin, 0, style.scopeFlyoutMaxHeight);
    }
    return new VexoFlyoutPanel({.content = new CallScopeFlyout(std::move(props)),
                                .width = width,
                                .maxHeight = maxHeight,
                                .key = QStringLiteral("vexo-filter-scope-flyout")});
}

QStringList CallScopeFlyout::visibleEntries() const {
    QStringList values;
    for (int entry : shown_) values.append(entries_[entry].value());
    return values;
}

void CallScopeFlyout::chooseKind(const QString &value) {
    type_ = value == unselectedKind ? std::nullopt : std::optional<QString>(value);
    selected_.clear();
    entries_ = callScopeEntries(props_.options, type_);
    // The input tells its listener of the cleared text as of any other change; filter() runs either way.
    searchController_.clear();
    filter(QString());
}

void CallScopeFlyout::filter(const QString &query) {
    query_ = query;
    // Both sides go through the pickers' search key, so that "семёнов" finds "Семенов" here as in
    // every other picker.
    const QString key = vexoSearchKey(query);
    shown_.clear();
    for (int i = 0; i < entries_.size(); ++i) {
        const ClientFilterOption &entry = entries_[i];
        if (key.isEmpty() || vexoSearchKey(entry.label()).contains(key) ||
            vexoSearchKey(entry.value()).contains(key))
            shown_.push_back(i);
    }
    refresh();
}

void CallScopeFlyout::refresh() {
    const VexoFilterPanelStyle style;
    const bool kind = type_.has_value();
    const int rows = static_cast<int>(shown_.size());
    searchGap_->setVisible(kind);
    search_->setVisible(kind);
    listGap_->setVisible(kind);
    list_->setVisible(kind && rows > 0);
    empty_->setVisible(kind && rows == 0);
    // As high as its rows; the panel's height limit shrinks it, never below one row.
    list_->setMinimumHeight(std::min(rows, 1) * style.scopeRowHeight);
    list_->setMaximumHeight(std::max(rows * style.scopeRowHeight, style.scopeRowHeight));
    list_->updateGeometry();
    list_->reset(rows);
}

QWidget *CallScopeFlyout::buildRow(int index) {
    const VexoFilterPanelStyle style;
    const ClientFilterOption &entry = entries_[shown_[static_cast<std::size_t>(index)]];
    return new VexoCheckBox({.state = selected_.contains(entry.value()) ? Qt::Checked : Qt::Unchecked,
                             .text = entry.label(),
                             .horizontalPadding = style.scopeRowPadding,
                             .onPressed = [this, value = entry.value()] { toggle(value); },
                             .key = QStringLiteral("vexo-filter-scope-option-") + entry.value()});
}

void CallScopeFlyout::toggle(const QString &value) {
    if (!selected_.remove(value)) selected_.insert(value);
    list_->reset(static_cast<int>(shown_.size()));
}

CallScopeFilterControl::CallScopeFilterControl(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    picker_ = new PickerButton(
        {.label = QStringLiteral("Поиск по"), .valueText = valueText(), .onPressed = [this] { open(); }},
        this);
    setFixedWidth(VexoFilterPanelStyle().scopeWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CallScopeFilterControl::setProps(Props props) {
    props_ = std::move(props);
    picker_->setProps(
        {.label = QStringLiteral("Поиск по"), .valueText = valueText(), .onPressed = [this] { open(); }});
}

std::optional<QString> CallScopeFilterControl::valueText() const {
    if (!props_.selectedType) return std::nullopt;
    const auto type = std::find_if(
        props_.typeOptions.begin(), props_.typeOptions.end(),
        [this](const ClientFilterOption &option) { return option.value() == *props_.selectedType; });
    if (type == props_.typeOptions.end()) return std::nullopt;
    return QStringLiteral("%1 %2/%3")
        .arg(type->label())
        .arg(props_.selectedIds.size())
        .arg(callScopeEntries(props_.options, props_.selectedType).size());
}

void CallScopeFilterControl::open() {
    flyout_.open(
        picker_->button(),
        [this] {
            const QSize available = window() != nullptr ? window()->size() : QSize();
            return CallScopeFlyout::inPanel(
                {.typeOptions = props_.typeOptions,
                 .selectedType = props_.selectedType,
                 .selectedIds = props_.selectedIds,
                 .options = props_.options,
                 .onClose = [this](const CallScopeSelection &result) { flyout_.close(result); }},
                available);
        },
        [this](const CallScopeSelection &result) {
            if (props_.onChanged) props_.onChanged(result.type, result.ids);
        });
}

QSize CallScopeFilterControl::sizeHint() const {
    return {VexoFilterPanelStyle().scopeWidth, picker_->sizeHint().height()};
}

void CallScopeFilterControl::resizeEvent(QResizeEvent *) {
    picker_->setGeometry(rect());
}

}  // namespace vexo
