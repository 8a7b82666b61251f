#include "vexo_client_contracts/monitoring/presence_watch_selection.h"

#include "vexo_client_contracts/canonical_id.h"

namespace vexo {

namespace {

QHash<QString, qsizetype> indexOf(const QStringList &canonical) {
    QHash<QString, qsizetype> index;
    index.reserve(canonical.size());
    for (qsizetype i = 0; i < canonical.size(); ++i) index.insert(canonical.at(i), i);
    return index;
}

QStringList canonicalForms(const QStringList &ids) {
    QStringList forms;
    forms.reserve(ids.size());
    for (const QString &id : ids) forms.append(canonicalId(id));
    return forms;
}

std::optional<qsizetype> find(const QHash<QString, qsizetype> &index, const QString &canonical) {
    const auto found = index.constFind(canonical);
    if (found == index.cend()) return std::nullopt;
    return found.value();
}

}  // namespace

PresenceWatchSelection::PresenceWatchSelection() : PresenceWatchSelection(empty()) {}

PresenceWatchSelection::PresenceWatchSelection(PresenceWatchSelectionFields fields) {
    Data data;
    data.userIds = canonicalIdList(fields.userIds);
    data.queueIds = canonicalIdList(fields.queueIds);
    data.canonicalUserIds = canonicalForms(data.userIds);
    data.canonicalQueueIds = canonicalForms(data.queueIds);
    data.userIndex = indexOf(data.canonicalUserIds);
    data.queueIndex = indexOf(data.canonicalQueueIds);
    data_ = std::make_shared<const Data>(std::move(data));
}

const PresenceWatchSelection &PresenceWatchSelection::empty() {
    static const PresenceWatchSelection selection{PresenceWatchSelectionFields{}};
    return selection;
}

std::optional<qsizetype> PresenceWatchSelection::userIndexOf(const QString &id) const {
    return find(data_->userIndex, canonicalId(id));
}

std::optional<qsizetype> PresenceWatchSelection::queueIndexOf(const QString &id) const {
    return find(data_->queueIndex, canonicalId(id));
}

std::optional<qsizetype> PresenceWatchSelection::userIndexOfCanonical(const QString &canonical) const {
    return find(data_->userIndex, canonical);
}

std::optional<qsizetype> PresenceWatchSelection::queueIndexOfCanonical(const QString &canonical) const {
    return find(data_->queueIndex, canonical);
}

bool operator==(const PresenceWatchSelection &left, const PresenceWatchSelection &right) {
    if (left.data_ == right.data_) return true;
    return left.data_->canonicalUserIds == right.data_->canonicalUserIds &&
           left.data_->canonicalQueueIds == right.data_->canonicalQueueIds;
}

}  // namespace vexo
