#pragma once

// VexoGroupedChoiceModel turns a flat list of options that carry a group path into a tree of groups,
// keeps the selection with a count in every group, and answers searches. Each group's subtree is one
// contiguous range of options() and of groups(), so the three-state boxes and the "Все" label read a
// count and never scan the tree; a toggle walks only an option's ancestors or a group's own ranges.
// Every operation that changes something tells the listeners of changes() once, before it returns;
// one that changes nothing tells nobody. Use on one scheduler's thread.
//
//     VexoGroupedChoiceModel model(options, {"u1"});
//     auto subscription = model.changes().listen([this](const auto &) { rebuild(); });
//     model.toggleGroup(*model.groupById("sales"));

#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "platform/async/stream.h"
#include "vexo_client_contracts/filters/client_filter_option.h"

namespace vexo {

struct VexoChoiceOption;

struct VexoChoiceGroup {
    QString id;
    QString label;
    VexoChoiceGroup *parent = nullptr;
    std::vector<VexoChoiceGroup *> children;
    std::vector<VexoChoiceOption *> options;  // its own options, not those of sub-groups
    int depth = 0;
    int optionStart = 0;
    int optionEnd = 0;
    int groupIndex = 0;
    int groupEnd = 0;
    int selectedCount = 0;

    int subtreeSize() const { return optionEnd - optionStart; }
};

struct VexoChoiceOption {
    ClientFilterOption source;
    VexoChoiceGroup *group = nullptr;
    QString pathLabel;
    // Label, value and search text, normalised; made by the model on its first search, since most
    // pickers open and close without one and lower-casing every option would be most of building.
    QString searchKey;

    const QString &value() const { return source.value(); }
    const QString &label() const { return source.label(); }
};

// The selected values in the order they were ticked.
class VexoChoiceSelection {
public:
    VexoChoiceSelection() = default;
    explicit VexoChoiceSelection(const QStringList &values);

    const QStringList &values() const { return values_; }
    bool contains(const QString &value) const { return index_.contains(value); }
    int size() const { return static_cast<int>(values_.size()); }
    bool isEmpty() const { return values_.isEmpty(); }
    bool insert(const QString &value);
    bool remove(const QString &value);
    // Removes every value the predicate accepts, in one pass.
    template <class Predicate>
    void removeIf(Predicate predicate) {
        const auto removed = values_.removeIf([&](const QString &value) {
            if (!predicate(value)) return false;
            index_.remove(value);
            return true;
        });
        (void)removed;
    }
    void clear() {
        values_.clear();
        index_.clear();
    }
    friend bool operator==(const VexoChoiceSelection &left, const VexoChoiceSelection &right) {
        return left.values_ == right.values_;
    }

private:
    QStringList values_;
    QSet<QString> index_;
};

struct VexoGroupedChoiceChange {};

class VexoGroupedChoiceModel {
public:
    VexoGroupedChoiceModel(const QList<ClientFilterOption> &options, const QStringList &selected);
    VexoGroupedChoiceModel(const VexoGroupedChoiceModel &) = delete;
    VexoGroupedChoiceModel &operator=(const VexoGroupedChoiceModel &) = delete;

    async::Stream<VexoGroupedChoiceChange> changes() const { return changes_.stream(); }

    const VexoChoiceSelection &selectedValues() const { return selected_; }
    const std::vector<VexoChoiceGroup *> &groups() const { return groups_; }
    const std::vector<VexoChoiceOption *> &options() const { return options_; }
    const std::vector<VexoChoiceGroup *> &topLevelGroups() const { return topLevel_; }
    const std::vector<VexoChoiceOption *> &visibleOptions() const { return visible_; }
    VexoChoiceGroup *ungroupedGroup() const { return ungrouped_; }
    VexoChoiceGroup *currentGroup() const { return current_; }
    int selectedCount() const { return selectedCount_; }
    bool searching() const { return searching_; }
    const QString &query() const { return query_; }

    void search(const QString &text);
    void setSearching(bool on);
    void setCurrentGroup(VexoChoiceGroup *group);
    VexoChoiceGroup *groupById(const QString &id) const;
    bool isSelected(const QString &value) const { return selected_.contains(value); }
    void toggleOption(const QString &value, bool on);
    void toggleGroup(VexoChoiceGroup &group);
    void toggleAll();
    void clear();

    Qt::CheckState allState() const;
    static Qt::CheckState groupState(const VexoChoiceGroup &group);

private:
    void tell() { changes_.add(VexoGroupedChoiceChange{}); }
    VexoChoiceGroup *makeGroup(const QString &id, const QString &label, VexoChoiceGroup *parent);
    void layOut();

    std::vector<std::unique_ptr<VexoChoiceGroup>> ownedGroups_;
    std::vector<std::unique_ptr<VexoChoiceOption>> ownedOptions_;
    QHash<QString, VexoChoiceOption *> optionsByValue_;
    QHash<QString, VexoChoiceGroup *> groupsById_;
    std::vector<VexoChoiceGroup *> topLevel_;
    std::vector<VexoChoiceGroup *> groups_;
    std::vector<VexoChoiceOption *> options_;
    std::vector<VexoChoiceOption *> visible_;
    bool searchKeysMade_ = false;
    VexoChoiceGroup *ungrouped_ = nullptr;
    VexoChoiceGroup *current_ = nullptr;
    VexoChoiceSelection selected_;
    int selectedCount_ = 0;
    bool searching_ = false;
    QString query_;
    async::StreamController<VexoGroupedChoiceChange> changes_{async::Delivery::synchronous};
};

}  // namespace vexo
