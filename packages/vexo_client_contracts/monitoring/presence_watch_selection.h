#pragma once

// PresenceWatchSelection: the users and queues a presence lease watches. Each list is in the form
// the server is asked for (canonicalIdList: trimmed, blanks dropped, the first spelling of ids equal
// in canonical form kept, sorted by canonical form). Two selections are equal when their lists are
// equal id by id in canonical form, so {"Ab"} equals {"ab"}.
//
//     PresenceWatchSelection selection({.userIds = {" U2", "u1", "U2"}, .queueIds = {"Q"}});
//     selection.userIds();             // {"u1", "U2"}
//     selection.userIndexOf(" u2 ");   // 1
//
// The selection also carries the index from canonical id to position that every snapshot of it
// shares: a snapshot keeps only one value per position, so publishing one never copies a map.
// Immutable; copies share the lists and the index and may be read from any thread.

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace vexo {

struct PresenceWatchSelectionFields {
    QStringList userIds = {};
    QStringList queueIds = {};
};

class PresenceWatchSelection {
public:
    // The empty selection.
    PresenceWatchSelection();
    explicit PresenceWatchSelection(PresenceWatchSelectionFields fields);

    static const PresenceWatchSelection &empty();

    const QStringList &userIds() const { return data_->userIds; }
    const QStringList &queueIds() const { return data_->queueIds; }
    // The canonical forms, position by position with the lists above.
    const QStringList &canonicalUserIds() const { return data_->canonicalUserIds; }
    const QStringList &canonicalQueueIds() const { return data_->canonicalQueueIds; }
    bool isEmpty() const { return data_->userIds.isEmpty() && data_->queueIds.isEmpty(); }

    // The position of an id in its list, compared in canonical form; nothing when not selected.
    std::optional<qsizetype> userIndexOf(const QString &id) const;
    std::optional<qsizetype> queueIndexOf(const QString &id) const;
    // The same for an id already in canonical form (no trimming or lower-casing).
    std::optional<qsizetype> userIndexOfCanonical(const QString &canonical) const;
    std::optional<qsizetype> queueIndexOfCanonical(const QString &canonical) const;

    // Whether both selections share one index (a snapshot's values line up with it).
    bool sharesIndexWith(const PresenceWatchSelection &other) const { return data_ == other.data_; }

    friend bool operator==(const PresenceWatchSelection &left, const PresenceWatchSelection &right);

private:
    struct Data {
        QStringList userIds;
        QStringList queueIds;
        QStringList canonicalUserIds;
        QStringList canonicalQueueIds;
        QHash<QString, qsizetype> userIndex;
        QHash<QString, qsizetype> queueIndex;
    };
    std::shared_ptr<const Data> data_;
};

}  // namespace vexo
