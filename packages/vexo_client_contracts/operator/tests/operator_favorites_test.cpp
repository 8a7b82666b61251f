// The favourites values: canonical lists, equality and text forms.
#include "vexo_client_contracts/operator/operator_favorites.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

TEST(OperatorFavoriteIds, ListsAreCanonicalAndCompareElementByElement) {
    const OperatorFavoriteIds ids({" B ", "a", "b", ""}, {"g2", " G1"});
    EXPECT_EQ(ids.userIds(), (QStringList{"a", "B"}));
    EXPECT_EQ(ids.groupNumberIds(), (QStringList{"G1", "g2"}));
    EXPECT_EQ(ids, OperatorFavoriteIds({"a", "B"}, {"G1", "g2"}));
    EXPECT_NE(ids, OperatorFavoriteIds({"a", "b"}, {"G1", "g2"}));
    EXPECT_NE(ids, OperatorFavoriteIds({"G1", "g2"}, {"a", "B"}));
    EXPECT_EQ(ids.toString(), "OperatorFavoriteIds(userIds: [a, B], groupNumberIds: [G1, g2])");
}

TEST(OperatorFavoritesSnapshot, TheEmptyOneHasNoFavouritesAndRevisionZero) {
    const OperatorFavoritesSnapshot empty;
    EXPECT_EQ(empty, OperatorFavoritesSnapshot(OperatorFavoriteIds({" "}, {}), 0));
    EXPECT_NE(empty, OperatorFavoritesSnapshot(OperatorFavoriteIds(), 1));
    EXPECT_EQ(empty.toString(),
              "OperatorFavoritesSnapshot(favorites: OperatorFavoriteIds(userIds: [], groupNumberIds: []), "
              "revision: 0)");
    EXPECT_THROW(OperatorFavoritesSnapshot(OperatorFavoriteIds(), -1), ArgumentError);
}

}  // namespace
}  // namespace vexo
