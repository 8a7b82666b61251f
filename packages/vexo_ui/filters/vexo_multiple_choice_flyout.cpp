#include "vexo_ui/filters/vexo_multiple_choice_flyout.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "vexo_client_contracts/operator/operator_work_status.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_status_indicators.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/filters/vexo_check_box.h"
#include "vexo_ui/filters/vexo_choice_list.h"
#include "vexo_ui/filters/vexo_choice_text.h"
#include "vexo_ui/filters/vexo_search_key.h"
#include "vexo_ui/foundation/vexo_flyout_panel.h"

namespace vexo {

namespace {

std::optional<OperatorWorkStatus> statusByName(const QString &name) {
    static const QHash<QString, OperatorWorkStatus> byName = [] {
        QHash<QString, OperatorWorkStatus> names;
        const auto &values = ClientEnumNames<OperatorWorkStatus>::values;
        for (std::size_t i = 0; i < values.size(); ++i)
            names.insert(QString::fromLatin1(values[i].data(), static_cast<qsizetype>(values[i].size())),
                         static_cast<OperatorWorkStatus>(i));
        return names;
    }();
    const auto found = byName.constFind(name);
    if (found == byName.constEnd()) return std::nullopt;
    return *found;
}

constexpr int maxPlainOptions = 8;

}  // namespace

MultipleChoiceFlyout::MultipleChoiceFlyout(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)), selected_(props_.selected) {
    const VexoChoicePickerStyle style;
    QSet<QString> seen;
    for (const ClientFilterOption &option : props_.options) {
        if (seen.contains(option.value())) continue;
        seen.insert(option.value());
        const int index = static_cast<int>(options_.size());
        options_.push_back(&option);
        const QString group = option.groupLabel().value_or(QString());
        if (!optionsByGroup_.contains(group)) groupOrder_.append(group);
        optionsByGroup_[group].push_back(index);
        searchKeys_.push_back(vexoSearchKey(option.label() + u'\n' + option.value() + u'\n' + group + u'\n' +
                                            option.searchText().value_or(QString())));
        if (option.searchText()) showSearch_ = true;
        if (selected_.contains(option.value())) {
            ++selectedByGroup_[group];
            ++selectedCount_;
        }
    }
    if (props_.options.size() > maxPlainOptions) showSearch_ = true;
    if (std::any_of(groupOrder_.begin(), groupOrder_.end(),
                    [](const QString &group) { return !group.isEmpty(); }))
        showSearch_ = true;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (showSearch_) {
        auto *input = new VexoTextInput({.controller = &search_,
                                         .placeholder = QStringLiteral("Поиск"),
                                         .onChanged = [this](const QString &text) { filter(text); },
                                         .key = QStringLiteral("vexo-filter-multiple-search")},
                                        this);
        layout->addWidget(input);
        layout->addSpacing(style.smallGap);
        all_ = new VexoCheckBox({.text = QStringLiteral("Все"),
                                 .onPressed = [this] { toggleAll(); },
                                 .key = QStringLiteral("vexo-filter-multiple-all")},
                                this);
        all_->setFixedHeight(style.flatRowHeight - 10);
        layout->addWidget(all_);
        layout->addSpacing(style.smallGap);
    }
    list_ = new VexoChoiceList({.rowHeight = style.flatRowHeight,
                                .buildRow = [this](int index) { return buildRow(index); },
                                .key = QStringLiteral("vexo-filter-multiple-list")},
                               this);
    auto *message = new VexoChoiceText(
        {.text = QStringLiteral("Нет совпадений"), .muted = true, .alignment = Qt::AlignCenter}, this);
    message->setFixedHeight(style.flatRowHeight);
    layout->addWidget(list_);
    layout->addWidget(message);
    empty_ = message;
    layout->addSpacing(style.sectionGap);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(style.buttonGap);
    auto *clearButton =
        new VexoButton({.text = props_.allowEmpty ? QStringLiteral("Не выбрано") : QStringLiteral("Сбросить"),
                        .onPressed = [this] { clear(); },
                        .variant = VexoButtonVariant::secondary,
                        .expand = true,
                        .key = QStringLiteral("vexo-filter-multiple-clear")},
                       this);
    auto *apply = new VexoButton({.text = QStringLiteral("Применить"),
                                  .onPressed =
                                      [this] {
                                          if (props_.onApply) props_.onApply(selected_.values());
                                      },
                                  .variant = VexoButtonVariant::primary,
                                  .expand = true,
                                  .key = QStringLiteral("vexo-filter-multiple-apply")},
                                 this);
    buttons->addWidget(clearButton, 1);
    buttons->addWidget(apply, 1);
    layout->addLayout(buttons);

    filter(QString());
}

QWidget *MultipleChoiceFlyout::inPanel(Props props) {
    const VexoChoicePickerStyle style;
    int width = style.flatWidth;
    int maxHeight = style.flatMaxHeight;
    if (props.available.isValid()) {
        width = std::min(width, std::max(0, props.available.width() - style.flyoutMargin));
        maxHeight = std::min(maxHeight, std::max(0, props.available.height() - style.flyoutMargin));
    }
    const QString title = props.label;
    return new VexoFlyoutPanel({.title = title,
                                .content = new MultipleChoiceFlyout(std::move(props)),
                                .width = width,
                                .maxHeight = maxHeight,
                                .key = QStringLiteral("vexo-filter-multiple-flyout")});
}

QStringList MultipleChoiceFlyout::visibleRows() const {
    QStringList rows;
    for (const Row &row : rows_) rows.append(row.header ? row.group : options_[row.option]->value());
    return rows;
}

void MultipleChoiceFlyout::filter(const QString &text) {
    const QString query = vexoSearchKey(text);
    rows_.clear();
    for (const QString &group : groupOrder_) {
        std::vector<int> taken;
        for (int option : optionsByGroup_.value(group))
            if (query.isEmpty() || searchKeys_[option].contains(query)) taken.push_back(option);
        if (taken.empty()) continue;
        if (!group.isEmpty()) rows_.push_back({.header = true, .group = group});
        for (int option : taken) rows_.push_back({.group = group, .option = option});
    }
    refresh();
}

void MultipleChoiceFlyout::refresh() {
    const VexoChoicePickerStyle style;
    const int rows = static_cast<int>(rows_.size());
    list_->setVisible(rows > 0);
    empty_->setVisible(rows == 0);
    // As high as its rows; the panel's height limit shrinks it, never below one row.
    list_->setMinimumHeight(std::min(rows, 1) * style.flatRowHeight);
    list_->setMaximumHeight(std::max(rows * style.flatRowHeight, style.flatRowHeight));
    list_->updateGeometry();
    list_->reset(rows);
    if (all_ != nullptr) {
        const int total = static_cast<int>(options_.size());
        all_->setState(selectedCount_ == 0       ? Qt::Unchecked
                       : selectedCount_ == total ? Qt::Checked
                                                 : Qt::PartiallyChecked);
    }
}

Qt::CheckState MultipleChoiceFlyout::groupState(const QString &group) const {
    const int count = selectedByGroup_.value(group);
    if (count == 0) return Qt::Unchecked;
    return count == static_cast<int>(optionsByGroup_.value(group).size()) ? Qt::Checked
                                                                          : Qt::PartiallyChecked;
}

QWidget *MultipleChoiceFlyout::buildRow(int index) {
    const VexoChoicePickerStyle style;
    const Row row = rows_[index];
    if (row.header) {
        return new VexoCheckBox({.state = groupState(row.group),
                                 .text = row.group,
                                 .background = VexoCheckBoxBackground::sunken,
                                 .horizontalPadding = style.rowPadding,
                                 .onPressed = [this, group = row.group] { toggleGroup(group); },
                                 .key = QStringLiteral("vexo-filter-group-") + row.group});
    }
    const ClientFilterOption &option = *options_[row.option];
    QWidget *mark = nullptr;
    if (props_.showOperatorStatus) {
        if (const auto status = statusByName(option.value()))
            mark = new VexoOperatorStatusIndicator(
                {.status = *status, .size = static_cast<qreal>(style.statusMarkSize), .withTooltip = true});
    }
    const bool ticked = selected_.contains(option.value());
    return new VexoCheckBox(
        {.state = ticked ? Qt::Checked : Qt::Unchecked,
         .text = option.label(),
         .textLines = style.flatOptionLines,
         .leading = mark,
         .leadingWidth = mark != nullptr ? style.statusMarkSize : 0,
         .horizontalPadding = style.rowPadding,
         .onPressed = [this, option = row.option, ticked] { toggleOption(option, !ticked); },
         .key = QStringLiteral("vexo-filter-option-") + option.value()});
}

void MultipleChoiceFlyout::toggleOption(int option, bool on) {
    const QString &value = options_[option]->value();
    if (!(on ? selected_.insert(value) : selected_.remove(value))) return;
    const int step = on ? 1 : -1;
    selectedByGroup_[options_[option]->groupLabel().value_or(QString())] += step;
    selectedCount_ += step;
    refresh();
}

void MultipleChoiceFlyout::toggleGroup(const QString &group) {
    const std::vector<int> members = optionsByGroup_.value(group);
    const bool untick = groupState(group) == Qt::Checked;
    int count = 0;
    for (int option : members) {
        const QString &value = options_[option]->value();
        if (untick) {
            selected_.remove(value);
        } else {
            selected_.insert(value);
            ++count;
        }
    }
    selectedCount_ += count - selectedByGroup_.value(group);
    selectedByGroup_[group] = count;
    refresh();
}

void MultipleChoiceFlyout::toggleAll() {
    if (selectedCount_ == static_cast<int>(options_.size())) {
        clear();
        return;
    }
    for (const ClientFilterOption *option : options_) selected_.insert(option->value());
    for (const QString &group : groupOrder_)
        selectedByGroup_[group] = static_cast<int>(optionsByGroup_.value(group).size());
    selectedCount_ = static_cast<int>(options_.size());
    refresh();
}

void MultipleChoiceFlyout::clear() {
    selected_.clear();
    selectedByGroup_.clear();
    selectedCount_ = 0;
    refresh();
}

}  // namespace vexo
