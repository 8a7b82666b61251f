#include "vexo_ui/filters/vexo_grouped_choice_model.h"

#include <utility>

#include "vexo_ui/filters/vexo_search_key.h"

namespace vexo {

VexoChoiceSelection::VexoChoiceSelection(const QStringList &values) {
    for (const QString &value : values) insert(value);
}

bool VexoChoiceSelection::insert(const QString &value) {
    if (index_.contains(value)) return false;
    index_.insert(value);
    values_.append(value);
    return true;
}

bool VexoChoiceSelection::remove(const QString &value) {
    if (!index_.remove(value)) return false;
    values_.removeOne(value);
    return true;
}

namespace {

QString pathLabelOf(const ClientFilterOption &option) {
    if (option.groupLabel()) return *option.groupLabel();
    QStringList labels;
    labels.reserve(option.groupPath().size());
    for (const ClientFilterOptionGroup &entry : option.groupPath()) labels.append(entry.label());
    return labels.join(QStringLiteral(" / "));
}

QString searchKeyOf(const ClientFilterOption &option) {
    return vexoSearchKey(option.label() + u'\n' + option.value() + u'\n' +
                         option.searchText().value_or(QString()));
}

bool sameLabels(const QList<ClientFilterOptionGroup> &left, const QList<ClientFilterOptionGroup> &right) {
    if (left.size() != right.size()) return false;
    for (qsizetype i = 0; i < left.size(); ++i)
        if (left[i].label() != right[i].label()) return false;
    return true;
}

}  // namespace

VexoGroupedChoiceModel::VexoGroupedChoiceModel(const QList<ClientFilterOption> &options,
                                               const QStringList &selected)
    : selected_(selected) {
    optionsByValue_.reserve(options.size());
    ownedOptions_.reserve(std::size_t(options.size()));
    // Options come in runs that share a group path, so each one's groups and path label are taken
    // from the option before as far as its path agrees with that one's, which spares a lookup per
    // level and a joined label per option. A group depends only on the ids up to its level, so
    // reusing the previous resolution for an equal prefix of ids gives the same tree.
    const ClientFilterOption *previous = nullptr;
    std::vector<VexoChoiceGroup *> previousGroups;
    QString previousPathLabel;
    for (const ClientFilterOption &source : options) {
        if (optionsByValue_.contains(source.value())) continue;
        const QList<ClientFilterOptionGroup> &path = source.groupPath();
        const QList<ClientFilterOptionGroup> *previousPath =
            previous != nullptr ? &previous->groupPath() : nullptr;
        VexoChoiceGroup *parent = nullptr;
        qsizetype level = 0;
        for (; level < path.size(); ++level) {
            const QString &id = path[level].id();
            if (previousPath == nullptr || level >= qsizetype(previousGroups.size()) ||
                (*previousPath)[level].id() != id)
                break;
            parent = previousGroups[std::size_t(level)];
        }
        previousGroups.resize(std::size_t(level));
        for (; level < path.size(); ++level) {
            const QString &id = path[level].id();
            // A path that comes back to an id it has passed ends before the repetition.
            bool repeated = false;
            for (qsizetype before = 0; before < level && !repeated; ++before)
                repeated = path[before].id() == id;
            if (repeated) break;
            VexoChoiceGroup *group = groupsById_.value(id);
            if (group == nullptr) group = makeGroup(id, path[level].label(), parent);
            previousGroups.push_back(group);
            parent = group;
        }
        if (parent == nullptr) {
            if (ungrouped_ == nullptr)
                ungrouped_ = makeGroup(QString(), QStringLiteral("Без группы"), nullptr);
            parent = ungrouped_;
        }
        QString pathLabel = !source.groupLabel() && previous != nullptr && !previous->groupLabel() &&
                                    sameLabels(path, *previousPath)
                                ? previousPathLabel
                                : pathLabelOf(source);
        auto option = std::make_unique<VexoChoiceOption>(
            VexoChoiceOption{.source = source, .group = parent, .pathLabel = pathLabel, .searchKey = {}});
        optionsByValue_.insert(source.value(), option.get());
        parent->options.push_back(option.get());
        ownedOptions_.push_back(std::move(option));
        previous = &source;
        previousPathLabel = std::move(pathLabel);
    }
    layOut();
    selected_.removeIf([this](const QString &value) { return !optionsByValue_.contains(value); });
    // Counted up from the selected options, which are few more often than not.
    for (const QString &value : selected_.values()) {
        for (VexoChoiceGroup *group = optionsByValue_.value(value)->group; group != nullptr;
             group = group->parent)
            ++group->selectedCount;
    }
    selectedCount_ = selected_.size();
    visible_ = options_;
}

VexoChoiceGroup *VexoGroupedChoiceModel::makeGroup(const QString &id, const QString &label,
                                                   VexoChoiceGroup *parent) {
    auto group = std::make_unique<VexoChoiceGroup>();
    group->id = id;
    group->label = label;
    group->parent = parent;
    VexoChoiceGroup *made = group.get();
    // The ungrouped group has no id in the index: groupById answers "" from ungrouped_.
    if (!id.isEmpty()) groupsById_.insert(id, made);
    (parent != nullptr ? parent->children : topLevel_).push_back(made);
    ownedGroups_.push_back(std::move(group));
    return made;
}

void VexoGroupedChoiceModel::layOut() {
    groups_.reserve(ownedGroups_.size());
    options_.reserve(ownedOptions_.size());
    std::vector<std::pair<VexoChoiceGroup *, bool>> stack;
    for (auto it = topLevel_.rbegin(); it != topLevel_.rend(); ++it) stack.emplace_back(*it, false);
    while (!stack.empty()) {
        auto [group, leaving] = stack.back();
        stack.pop_back();
        if (leaving) {
            group->optionEnd = static_cast<int>(options_.size());
            group->groupEnd = static_cast<int>(groups_.size());
            continue;
        }
        group->depth = group->parent != nullptr ? group->parent->depth + 1 : 0;
        group->optionStart = static_cast<int>(options_.size());
        group->groupIndex = static_cast<int>(groups_.size());
        groups_.push_back(group);
        options_.insert(options_.end(), group->options.begin(), group->options.end());
        stack.emplace_back(group, true);
        for (auto it = group->children.rbegin(); it != group->children.rend(); ++it)
            stack.emplace_back(*it, false);
    }
}

void VexoGroupedChoiceModel::search(const QString &text) {
    const QString query = vexoSearchKey(text);
    if (query == query_) return;
    query_ = query;
    if (query_.isEmpty()) {
        visible_ = options_;
    } else {
        if (!searchKeysMade_) {
            for (VexoChoiceOption *option : options_) option->searchKey = searchKeyOf(option->source);
            searchKeysMade_ = true;
        }
        visible_.clear();
        for (VexoChoiceOption *option : options_)
            if (option->searchKey.contains(query_)) visible_.push_back(option);
    }
    tell();
}

void VexoGroupedChoiceModel::setSearching(bool on) {
    if (on == searching_) return;
    searching_ = on;
    if (!on) {
        query_.clear();
        visible_ = options_;
    }
    tell();
}

void VexoGroupedChoiceModel::setCurrentGroup(VexoChoiceGroup *group) {
    if (group == current_) return;
    current_ = group;
    tell();
}

VexoChoiceGroup *VexoGroupedChoiceModel::groupById(const QString &id) const {
    if (id.isEmpty()) return ungrouped_;
    return groupsById_.value(id);
}

void VexoGroupedChoiceModel::toggleOption(const QString &value, bool on) {
    VexoChoiceOption *option = optionsByValue_.value(value);
    if (option == nullptr) return;
    if (!(on ? selected_.insert(value) : selected_.remove(value))) return;
    const int step = on ? 1 : -1;
    selectedCount_ += step;
    for (VexoChoiceGroup *group = option->group; group != nullptr; group = group->parent)
        group->selectedCount += step;
    tell();
}

void VexoGroupedChoiceModel::toggleGroup(VexoChoiceGroup &group) {
    const int before = group.selectedCount;
    const bool selecting = before == 0;
    if (selecting) {
        for (int i = group.optionStart; i < group.optionEnd; ++i) selected_.insert(options_[i]->value());
    } else {
        QSet<QString> subtree;
        subtree.reserve(group.subtreeSize());
        for (int i = group.optionStart; i < group.optionEnd; ++i) subtree.insert(options_[i]->value());
        selected_.removeIf([&subtree](const QString &value) { return subtree.contains(value); });
    }
    for (int i = group.groupIndex; i < group.groupEnd; ++i)
        groups_[i]->selectedCount = selecting ? groups_[i]->subtreeSize() : 0;
    const int delta = group.selectedCount - before;
    for (VexoChoiceGroup *ancestor = group.parent; ancestor != nullptr; ancestor = ancestor->parent)
        ancestor->selectedCount += delta;
    selectedCount_ += delta;
    // An empty group's box selects nothing: there is nothing to tell then.
    if (delta != 0) tell();
}

void VexoGroupedChoiceModel::toggleAll() {
    if (selectedCount_ > 0) {
        clear();
        return;
    }
    if (options_.empty()) return;
    for (VexoChoiceOption *option : options_) selected_.insert(option->value());
    selectedCount_ = static_cast<int>(options_.size());
    for (VexoChoiceGroup *group : groups_) group->selectedCount = group->subtreeSize();
    tell();
}

void VexoGroupedChoiceModel::clear() {
    if (selected_.isEmpty() && selectedCount_ == 0) return;
    selected_.clear();
    selectedCount_ = 0;
    for (VexoChoiceGroup *group : groups_) group->selectedCount = 0;
    tell();
}

Qt::CheckState VexoGroupedChoiceModel::allState() const {
    if (selectedCount_ == 0) return Qt::Unchecked;
    return selectedCount_ == static_cast<int>(options_.size()) ? Qt::Checked : Qt::PartiallyChecked;
}

Qt::CheckState VexoGroupedChoiceModel::groupState(const VexoChoiceGroup &group) {
    if (group.selectedCount == 0) return Qt::Unchecked;
    return group.selectedCount == group.subtreeSize() ? Qt::Checked : Qt::PartiallyChecked;
}

}  // namespace vexo
