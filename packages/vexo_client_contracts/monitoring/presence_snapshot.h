#pragma once

// PresenceSnapshot: what a presence lease knows at one moment. It holds the selection, the presence
// of every selected user and queue (keyed by canonical id), whether the stream is confirmed and
// current (live), the revision (one higher on every publication of the lease), and optionally the
// failure that stopped the stream and the canonical id whose presence just changed.
//
//     snapshot.userPresence(" U1 ");    // the value of "u1"; unspecified when it is not selected
//     snapshot.users().size();          // how many users are selected
//     for (qsizetype i = 0; i < snapshot.users().size(); ++i)
//         show(snapshot.users().keyAt(i), snapshot.users().valueAt(i));
//
// The maps are views over the selection's shared id index and one byte per id, so a publication
// copies no map entry by entry; look-ups stay O(1). Immutable; copies may be read from any thread.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "vexo_client_contracts/monitoring/presence_watch_selection.h"
#include "vexo_client_contracts/monitoring/vexo_presence_value.h"
#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

// One of a snapshot's two unmodifiable maps from canonical id to presence.
class PresenceMap {
public:
    enum class Kind { users, queues };

    // Every selected id of the kind mapped to unspecified.
    PresenceMap(PresenceWatchSelection selection, Kind kind);
    // ArgumentError("Presence values do not match the selection.", "values") unless there is one
    // value per selected id of the kind.
    PresenceMap(PresenceWatchSelection selection, Kind kind, QByteArray values);

    qsizetype size() const { return values_.size(); }
    bool isEmpty() const { return values_.isEmpty(); }
    // Canonicalises the id.
    bool contains(const QString &id) const;
    // Canonicalises the id; unspecified when it is not a key.
    VexoPresenceValue value(const QString &id) const;
    // Position by position in the selection's order.
    const QString &keyAt(qsizetype index) const { return keys().at(index); }
    VexoPresenceValue valueAt(qsizetype index) const {
        return static_cast<VexoPresenceValue>(values_.at(index));
    }
    // The canonical ids, in the selection's order.
    const QStringList &keys() const;
    // One byte per key; shared, never copied by a snapshot.
    const QByteArray &values() const { return values_; }

    friend bool operator==(const PresenceMap &left, const PresenceMap &right);

private:
    std::optional<qsizetype> indexOf(const QString &id) const;

    PresenceWatchSelection selection_;
    Kind kind_;
    QByteArray values_;
};

struct PresenceSnapshotFields {
    PresenceWatchSelection selection = {};
    // One byte per selected user / queue, in the selection's order; empty means all unspecified.
    QByteArray userValues = {};
    QByteArray queueValues = {};
    bool live = false;
    qint64 revision = 0;
    std::optional<VexoClientFailure> failure = {};
    std::optional<QString> changedUserId = {};
    std::optional<QString> changedQueueId = {};
};

class PresenceSnapshot {
public:
    // The initial snapshot: empty selection, empty maps, not live, revision 0.
    PresenceSnapshot();
    // ArgumentError (userValues / queueValues) when non-empty values do not match the selection.
    explicit PresenceSnapshot(PresenceSnapshotFields fields);

    const PresenceWatchSelection &selection() const { return selection_; }
    const PresenceMap &users() const { return users_; }
    const PresenceMap &queues() const { return queues_; }
    bool live() const { return live_; }
    qint64 revision() const { return revision_; }
    const std::optional<VexoClientFailure> &failure() const { return failure_; }
    const std::optional<QString> &changedUserId() const { return changedUserId_; }
    const std::optional<QString> &changedQueueId() const { return changedQueueId_; }

    VexoPresenceValue userPresence(const QString &id) const { return users_.value(id); }
    VexoPresenceValue queuePresence(const QString &id) const { return queues_.value(id); }

private:
    PresenceWatchSelection selection_;
    PresenceMap users_;
    PresenceMap queues_;
    bool live_;
    qint64 revision_;
    std::optional<VexoClientFailure> failure_;
    std::optional<QString> changedUserId_;
    std::optional<QString> changedQueueId_;
};

}  // namespace vexo
