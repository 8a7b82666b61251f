#include "vexo_client_contracts/operator/operator_favorites.h"

#include "platform/errors/errors.h"
#include "vexo_client_contracts/canonical_id.h"

namespace vexo {

OperatorFavoriteIds::OperatorFavoriteIds(const QStringList &userIds, const QStringList &groupNumberIds)
    : userIds_(canonicalIdList(userIds)), groupNumberIds_(canonicalIdList(groupNumberIds)) {}

QString OperatorFavoriteIds::toString() const {
    return QStringLiteral("OperatorFavoriteIds(userIds: [%1], groupNumberIds: [%2])")
        .arg(userIds_.join(QStringLiteral(", ")), groupNumberIds_.join(QStringLiteral(", ")));
}

OperatorFavoritesSnapshot::OperatorFavoritesSnapshot(OperatorFavoriteIds favorites, qint64 revision)
    : favorites_(std::move(favorites)), revision_(revision) {
    if (revision_ < 0)
        throw ArgumentError(QStringLiteral("Must not be negative."), QStringLiteral("revision"));
}

QString OperatorFavoritesSnapshot::toString() const {
    return QStringLiteral("OperatorFavoritesSnapshot(favorites: %1, revision: %2)")
        .arg(favorites_.toString(), QString::number(revision_));
}

}  // namespace vexo
