// The directory's favourites and presence controllers over the real repositories, against the node
// Connect test server (h2c): presence moving the rows' holders, a failing watch told once, and a
// favourite saved through a revision conflict.
#include <gtest/gtest.h>

#include "client_operator/directory/client_operator_favorites_controller.h"
#include "client_operator/directory/client_operator_presence_controller.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_services/monitoring/vexo_api_presence_gateway.h"
#include "vexo_client_services/monitoring/vexo_managed_presence_monitor.h"
#include "vexo_client_services/operator/vexo_api_operator_favorites_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;
using Presence = VexoPresenceValue;

const QString watchPresences = QStringLiteral("/vexo.v1alpha6.MonitorService/WatchPresences");
const QString listData = QStringLiteral("/vexo.v1alpha6.OperatorService/ListData");
const QString saveData = QStringLiteral("/vexo.v1alpha6.OperatorService/SaveData");

ClientOperatorDirectoryEntryPointer user(const QString &id) {
    return std::make_shared<const ClientOperatorDirectoryEntry>(
        ClientOperatorDirectoryEntry{.kind = ClientOperatorDirectoryTargetKind::user, .id = id, .title = id});
}

// The wire's numbers of the presences the test sends.
int wire(Presence presence) {
    switch (presence) {
        case Presence::available:
            return 2;
        case Presence::busy:
            return 3;
        case Presence::away:
            return 4;
        default:
            return 0;
    }
}

Json update(const char *userId, Presence presence) {
    return {{"message", {{"userId", userId}, {"presence", wire(presence)}}}};
}

class DirectoryControllersIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ApiTestBench::startServer(); }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    ApiTestBench bench;
    std::shared_ptr<VexoManagedPresenceMonitor> monitor = std::make_shared<VexoManagedPresenceMonitor>(
        std::make_shared<VexoApiPresenceGateway>(bench.transport()), bench.scheduler(),
        VexoManagedPresenceMonitorOptions{
            .policy = PresenceRecoveryPolicy({.initialDelay = 10ms, .maxDelay = 200ms, .jitterRatio = 0.0})});
    QStringList reported;
};

TEST_F(DirectoryControllersIntegration, AWatchOfThreeUsersMovesTheirDotsAndEachFailureIsToldOnce) {
    const Json unavailable = {{"end", {{"error", {{"code", "unavailable"}, {"message", "Restarting."}}}}}};
    Json first = {{"stream", Json::array({update("alice", Presence::available),
                                          update("bob", Presence::away),
                                          update("carol", Presence::busy),
                                          {{"pauseMs", 100}}})}};
    first["end"] = unavailable["end"];
    Json refused = {{"stream", Json::array()}};
    refused["end"] = unavailable["end"];
    const Json held = {{"stream", Json::array({{{"pauseMs", 100}}, update("bob", Presence::available)})},
                       {"end", "hold"}};
    bench.setSteps(watchPresences, Json::array({first, refused, held}));

    ClientOperatorPresenceController presence(
        monitor, [this](const VexoClientFailure &f) { reported.append(f.code()); });
    const auto alice = user("alice"), bob = user("bob"), carol = user("carol");
    presence.watchEntries({alice, bob, carol});
    const auto aliceDot = presence.notifierFor(*alice);
    const auto bobDot = presence.notifierFor(*bob);
    const auto carolDot = presence.notifierFor(*carol);
    ASSERT_TRUE(bench.runUntil([&] { return carolDot->value() == Presence::busy; }));
    EXPECT_EQ(aliceDot->value(), Presence::available);
    EXPECT_EQ(bobDot->value(), Presence::away);
    const Json request = bench.requests(watchPresences).at(0);
    EXPECT_EQ(request["request"]["userIds"], Json::array({"alice", "bob", "carol"}));

    // The first stream fails after delivering, the second without delivering, the third delivers.
    ASSERT_TRUE(bench.runUntil([&] { return bobDot->value() == Presence::available; }));
    EXPECT_EQ(bench.requests(watchPresences).size(), 3u);
    // Each refused stream had its headers, so the watch was delivering again before each failure:
    // one report per failure, none for the snapshots a failure publishes while it is retried.
    EXPECT_EQ(reported, (QStringList{"monitor.presence_stream_failed", "monitor.presence_stream_failed"}));
    presence.dispose();
    EXPECT_TRUE(bench.wait(monitor->close()).hasValue());
}

TEST_F(DirectoryControllersIntegration, AFavouriteSavedThroughARevisionConflictEndsWithTheStoredList) {
    const auto entry = [](Json value, int revision) {
        return Json{{"response",
                     {{"store", {{"favoriteIds", {{"value", std::move(value)}, {"revision", revision}}}}}}}};
    };
    bench.setSteps(listData, Json::array({entry({{"favoriteUserIds", {"a"}}}, 1),
                                          entry({{"favoriteUserIds", {"a", "c"}}}, 2)}));
    bench.setSteps(saveData,
                   Json::array({{{"error", {{"code", "aborted"}, {"message", "Revision mismatch."}}}},
                                {{"response", {{"revision", 3}}}}}));
    auto repository =
        std::make_shared<VexoApiOperatorFavoritesRepository>(bench.scheduler(), bench.transport(), 15s);
    ClientOperatorFavoritesController favorites(
        repository, [this](const VexoClientFailure &f) { reported.append(f.code()); });
    favorites.start();
    ASSERT_TRUE(bench.runUntil([&] { return favorites.state().snapshot.revision() == 1; }));

    auto saving = favorites.setUserFavorite(QStringLiteral("b"), true);
    EXPECT_TRUE(favorites.state().isUserPending(QStringLiteral("b")));
    ASSERT_TRUE(bench.wait(std::move(saving)).hasValue());
    EXPECT_FALSE(favorites.state().isUserPending(QStringLiteral("b")));
    EXPECT_EQ(favorites.state().snapshot,
              OperatorFavoritesSnapshot(OperatorFavoriteIds({"a", "b", "c"}, {}), 3));
    const Json saves = bench.requests(saveData);
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves[1]["fields"]["value"]["favoriteUserIds"], Json::array({"a", "b", "c"}));
    EXPECT_TRUE(reported.isEmpty()) << reported.join(", ").toStdString();
    favorites.dispose();
}

}  // namespace
}  // namespace vexo
