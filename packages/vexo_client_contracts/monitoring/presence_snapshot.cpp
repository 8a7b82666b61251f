#include "vexo_client_contracts/monitoring/presence_snapshot.h"

#include "platform/errors/errors.h"

namespace vexo {

namespace {

qsizetype countOf(const PresenceWatchSelection &selection, PresenceMap::Kind kind) {
    return kind == PresenceMap::Kind::users ? selection.userIds().size() : selection.queueIds().size();
}

QByteArray valuesOrUnspecified(QByteArray values, const PresenceWatchSelection &selection,
                               PresenceMap::Kind kind, const char *field) {
    const qsizetype count = countOf(selection, kind);
    if (values.isEmpty()) return QByteArray(count, static_cast<char>(VexoPresenceValue::unspecified));
    if (values.size() != count)
        throw ArgumentError(QStringLiteral("Presence values do not match the selection."),
                            QString::fromLatin1(field));
    return values;
}

}  // namespace

PresenceMap::PresenceMap(PresenceWatchSelection selection, Kind kind)
    : PresenceMap(selection, kind,
                  QByteArray(countOf(selection, kind), static_cast<char>(VexoPresenceValue::unspecified))) {}

PresenceMap::PresenceMap(PresenceWatchSelection selection, Kind kind, QByteArray values)
    : selection_(std::move(selection)), kind_(kind), values_(std::move(values)) {
    if (values_.size() != countOf(selection_, kind_))
        throw ArgumentError(QStringLiteral("Presence values do not match the selection."),
                            QStringLiteral("values"));
}

std::optional<qsizetype> PresenceMap::indexOf(const QString &id) const {
    return kind_ == Kind::users ? selection_.userIndexOf(id) : selection_.queueIndexOf(id);
}

bool PresenceMap::contains(const QString &id) const {
    return indexOf(id).has_value();
}

VexoPresenceValue PresenceMap::value(const QString &id) const {
    const auto index = indexOf(id);
    return index ? valueAt(*index) : VexoPresenceValue::unspecified;
}

const QStringList &PresenceMap::keys() const {
    return kind_ == Kind::users ? selection_.canonicalUserIds() : selection_.canonicalQueueIds();
}

bool operator==(const PresenceMap &left, const PresenceMap &right) {
    return left.keys() == right.keys() && left.values_ == right.values_;
}

PresenceSnapshot::PresenceSnapshot() : PresenceSnapshot(PresenceSnapshotFields{}) {}

PresenceSnapshot::PresenceSnapshot(PresenceSnapshotFields fields)
    : selection_(fields.selection),
      users_(fields.selection, PresenceMap::Kind::users,
             valuesOrUnspecified(std::move(fields.userValues), fields.selection, PresenceMap::Kind::users,
                                 "userValues")),
      queues_(fields.selection, PresenceMap::Kind::queues,
              valuesOrUnspecified(std::move(fields.queueValues), fields.selection, PresenceMap::Kind::queues,
                                  "queueValues")),
      live_(fields.live),
      revision_(fields.revision),
      failure_(std::move(fields.failure)),
      changedUserId_(std::move(fields.changedUserId)),
      changedQueueId_(std::move(fields.changedQueueId)) {}

}  // namespace vexo
