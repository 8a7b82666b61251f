#include "client_application/page_state/client_page_snapshot_cache.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

ClientPageSnapshotKey key(const char *page, int generation = 1, const char *workspace = "supervisor") {
    return {QString::fromUtf8(workspace), QString::fromUtf8(page), QStringLiteral("all"), generation};
}

class ClientPageSnapshotCacheTest : public ::testing::Test {
protected:
    ClientPageSnapshot<QString> snapshot(const char *value, qint64 weight = 1,
                                         std::optional<DateTime> expiresAt = {}) {
        return {QString::fromUtf8(value), scheduler.now(), weight, expiresAt};
    }
    std::optional<QString> valueAt(const ClientPageSnapshotKey &at) {
        const auto read = cache.read<QString>(at);
        return read ? std::optional(read->value()) : std::nullopt;
    }

    async::FakeScheduler scheduler;
    ClientPageSnapshotCache cache{scheduler};
};

TEST_F(ClientPageSnapshotCacheTest, ARefusedWeightStillRemovesTheEarlierSnapshot) {
    for (const qint64 weight : {qint64(0), qint64(-1), qint64(10'001)}) {
        SCOPED_TRACE(weight);
        ASSERT_TRUE(cache.write(key("tasks"), snapshot("old", 10)));
        EXPECT_FALSE(cache.write(key("tasks"), snapshot("new", weight)));
        EXPECT_EQ(valueAt(key("tasks")), std::nullopt);
        EXPECT_EQ(cache.totalWeight(), 0);
    }
    EXPECT_TRUE(cache.write(key("tasks"), snapshot("max", 10'000)));
}

TEST_F(ClientPageSnapshotCacheTest, TheThirtyThirdSnapshotEvictsTheLeastRecentlyUsed) {
    for (int n = 0; n < 32; ++n) cache.write(key("tasks", n), snapshot("x"));
    ASSERT_TRUE(valueAt(key("tasks", 0)));
    EXPECT_TRUE(cache.write(key("tasks", 32), snapshot("x")));

    EXPECT_EQ(cache.length(), 32u);
    EXPECT_TRUE(valueAt(key("tasks", 0)));
    EXPECT_FALSE(valueAt(key("tasks", 1)));
    EXPECT_TRUE(valueAt(key("tasks", 2)));
}

TEST_F(ClientPageSnapshotCacheTest, WeightOverTheMaximumEvictsOlderSnapshotsAndKeepsTheNewOne) {
    cache.write(key("departments"), snapshot("five", 5'000));
    EXPECT_TRUE(cache.write(key("tasks"), snapshot("six", 6'000)));

    EXPECT_EQ(cache.totalWeight(), 6'000);
    EXPECT_EQ(cache.length(), 1u);
    EXPECT_EQ(valueAt(key("tasks")), QStringLiteral("six"));
}

TEST_F(ClientPageSnapshotCacheTest, RewritingAKeyCountsOnlyTheNewWeight) {
    cache.write(key("tasks"), snapshot("a", 4'000));
    cache.write(key("tasks"), snapshot("b", 7'000));
    EXPECT_EQ(cache.totalWeight(), 7'000);
    EXPECT_TRUE(cache.remove(key("tasks")));
    EXPECT_FALSE(cache.remove(key("tasks")));
    EXPECT_EQ(cache.totalWeight(), 0);
}

TEST_F(ClientPageSnapshotCacheTest, ASnapshotIsNotServedFromItsExpiryOn) {
    cache.write(key("tasks"), snapshot("fresh", 3, scheduler.now().add(10s)));
    scheduler.advance(9s);
    EXPECT_EQ(valueAt(key("tasks")), QStringLiteral("fresh"));

    scheduler.advance(1s);
    EXPECT_EQ(valueAt(key("tasks")), std::nullopt);
    EXPECT_EQ(cache.length(), 0u);
    EXPECT_EQ(cache.totalWeight(), 0);
}

TEST_F(ClientPageSnapshotCacheTest, KeysDifferingOnlyInWorkspaceAreOneEntry) {
    cache.write(key("call-history", 1, "supervisor"), snapshot("first"));
    cache.write(key("call-history", 1, "operator"), snapshot("second"));

    EXPECT_EQ(cache.length(), 1u);
    EXPECT_EQ(valueAt(key("call-history", 1, "reports")), QStringLiteral("second"));
    EXPECT_FALSE(
        ClientPageSnapshotKey(QStringLiteral("w"), QStringLiteral("p"), QStringLiteral("all"), 1) ==
        ClientPageSnapshotKey(QStringLiteral("w"), QStringLiteral("p"), QStringLiteral("permitted"), 1));
}

TEST_F(ClientPageSnapshotCacheTest, InvalidatingAPageTakesItsDetailPagesOfThatGenerationOnly) {
    for (const char *page : {"tasks", "tasks/17", "tasks-archive"}) cache.write(key(page, 3), snapshot(page));
    cache.write(key("tasks", 4), snapshot("later"));

    cache.invalidatePage(3, QStringLiteral("tasks/"));

    EXPECT_FALSE(valueAt(key("tasks", 3)));
    EXPECT_FALSE(valueAt(key("tasks/17", 3)));
    EXPECT_TRUE(valueAt(key("tasks-archive", 3)));
    EXPECT_TRUE(valueAt(key("tasks", 4)));
    EXPECT_EQ(cache.totalWeight(), 2);
}

TEST_F(ClientPageSnapshotCacheTest, RetainingAGenerationDropsTheOthersAndClearEmpties) {
    cache.write(key("tasks", 1), snapshot("old", 5));
    cache.write(key("tasks", 2), snapshot("new", 7));
    cache.retainGeneration(2);
    EXPECT_EQ(cache.length(), 1u);
    EXPECT_EQ(cache.totalWeight(), 7);
    cache.retainGeneration(2);
    EXPECT_EQ(cache.length(), 1u);

    cache.clear();
    EXPECT_EQ(cache.length(), 0u);
    EXPECT_EQ(cache.totalWeight(), 0);
}

TEST(ClientPageSnapshotCache, ASmallCacheKeepsItsOwnBounds) {
    async::FakeScheduler scheduler;
    ClientPageSnapshotCache history(scheduler, 2, 10'002);
    for (int n = 0; n < 3; ++n)
        history.write(key("call-history-v2", n), ClientPageSnapshot<int>(n, scheduler.now(), 1));
    EXPECT_EQ(history.length(), 2u);
    EXPECT_FALSE(history.read<int>(key("call-history-v2", 0)));
    EXPECT_TRUE(history.write(key("status-history"), ClientPageSnapshot<int>(0, scheduler.now(), 10'002)));
    EXPECT_EQ(history.length(), 1u);
}

}  // namespace
}  // namespace vexo
