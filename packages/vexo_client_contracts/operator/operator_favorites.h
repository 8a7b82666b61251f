#pragma once

// The operator's favourites: the users and group numbers marked as favourite
// (OperatorFavoriteIds), and those favourites at one revision of the server's store
// (OperatorFavoritesSnapshot). Both id lists are canonical (canonicalIdList): trimmed, blank ids
// dropped, of ids equal in lower case the first spelling kept, sorted by the lower-cased form.
// Ids compare element by element, snapshots by favourites and revision.
//
//     OperatorFavoriteIds ids({" B ", "a", "b", ""}, {});
//     ids.userIds();                           // {"a", "B"}
//     OperatorFavoritesSnapshot(ids, 3).toString();
//     // "OperatorFavoritesSnapshot(favorites: OperatorFavoriteIds(userIds: [a, B], groupNumberIds: []),
//     //  revision: 3)"
//
// Values are immutable and may be copied to any thread.

#include <QString>
#include <QStringList>

namespace vexo {

class OperatorFavoriteIds {
public:
    OperatorFavoriteIds() = default;
    OperatorFavoriteIds(const QStringList &userIds, const QStringList &groupNumberIds);

    const QStringList &userIds() const { return userIds_; }
    const QStringList &groupNumberIds() const { return groupNumberIds_; }

    // "OperatorFavoriteIds(userIds: [<ids>], groupNumberIds: [<ids>])", ids joined by ", ".
    QString toString() const;

    friend bool operator==(const OperatorFavoriteIds &, const OperatorFavoriteIds &) = default;

private:
    QStringList userIds_;
    QStringList groupNumberIds_;
};

class OperatorFavoritesSnapshot {
public:
    // The empty snapshot: no favourites, revision 0.
    OperatorFavoritesSnapshot() = default;
    // ArgumentError("Must not be negative.", "revision") on a negative revision.
    OperatorFavoritesSnapshot(OperatorFavoriteIds favorites, qint64 revision);

    const OperatorFavoriteIds &favorites() const { return favorites_; }
    qint64 revision() const { return revision_; }

    // "OperatorFavoritesSnapshot(favorites: <favorites>, revision: <revision>)"
    QString toString() const;

    friend bool operator==(const OperatorFavoritesSnapshot &, const OperatorFavoritesSnapshot &) = default;

private:
    OperatorFavoriteIds favorites_;
    qint64 revision_ = 0;
};

}  // namespace vexo
