#include "client_supervisor/testing/supervisor_dependencies_fixture.h"

#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

class SupervisorDependenciesFixtureTest : public ::testing::Test {
protected:
    async::FakeScheduler scheduler;
    SupervisorDependenciesFixture fixture{7};
};

TEST_F(SupervisorDependenciesFixtureTest, TheBundleRefersToTheFakesAndMakesAServicePerCall) {
    const ClientSupervisorDependencies bundle = fixture.dependencies();
    EXPECT_EQ(bundle.sessionGeneration, 7);
    EXPECT_EQ(bundle.directory, fixture.directory);
    EXPECT_EQ(bundle.directoryRepository, fixture.directory);
    EXPECT_EQ(bundle.outboundCampaigns, fixture.outboundCampaigns);
    EXPECT_EQ(bundle.inboundCampaigns, fixture.inboundCampaigns);
    EXPECT_EQ(bundle.departments, fixture.departments);
    EXPECT_EQ(bundle.statusHistory, fixture.statusHistory);
    EXPECT_EQ(bundle.clientCalls, fixture.clientCalls);
    EXPECT_EQ(bundle.queueWaits, fixture.queueWaits);

    const auto first = bundle.callHistoryServiceFactory();
    const auto second = bundle.callHistoryServiceFactory();
    EXPECT_NE(first, second);
    ASSERT_EQ(fixture.callHistoryServices.size(), 2);
    EXPECT_EQ(fixture.callHistoryServices[1], second);

    const auto found = bundle.recordingResolver(QStringLiteral("42"));
    ASSERT_TRUE(found.isCompleted());
    EXPECT_EQ(found.value().value().id(), QStringLiteral("42"));
    EXPECT_TRUE(bundle.recordingResolver(QStringLiteral("042")).value().isFailure());
    EXPECT_EQ(fixture.resolvedRecordings, QStringList({QStringLiteral("42"), QStringLiteral("042")}));
}

TEST_F(SupervisorDependenciesFixtureTest, ACallIsHeldUntilTheTestAnswersIt) {
    auto loaded = fixture.outboundCampaigns->loadAgents(QStringLiteral("c1"));
    scheduler.runUntilIdle();
    EXPECT_FALSE(loaded.isCompleted());
    ASSERT_EQ(fixture.outboundCampaigns->agentLoads.size(), 1u);
    EXPECT_EQ(fixture.outboundCampaigns->agentLoads[0].request, QStringLiteral("c1"));

    fixture.outboundCampaigns->agentLoads[0].answer.complete(VexoClientFailureResult(VexoClientFailure(
        QStringLiteral("supervisor.outbound.unavailable"), QStringLiteral("down"),
        QStringLiteral("supervisor.outbound.list_agents"), QStringLiteral("supervisor_outbound_campaigns"))));
    scheduler.runUntilIdle();
    ASSERT_TRUE(loaded.isCompleted());
    EXPECT_EQ(loaded.value().failure().code(), QStringLiteral("supervisor.outbound.unavailable"));
}

TEST_F(SupervisorDependenciesFixtureTest, ANewLeaseClosesThePreviousOneAndAClosedMonitorRefuses) {
    const auto first = fixture.clientCalls->openLease();
    const auto second = fixture.clientCalls->openLease();
    EXPECT_TRUE(fixture.clientCalls->leases[0]->closed);
    EXPECT_FALSE(fixture.clientCalls->current()->closed);
    fixture.clientCalls->close().ignore();
    EXPECT_TRUE(fixture.clientCalls->current()->closed);
    EXPECT_THROW(fixture.clientCalls->openLease(), StateError);

    fixture.queueWaits->openLease();
    fixture.queueWaits->openLease();
    EXPECT_TRUE(fixture.queueWaits->leases[0]->closed);
    fixture.queueWaits->close().ignore();
    EXPECT_THROW(fixture.queueWaits->openLease(), StateError);
}

TEST_F(SupervisorDependenciesFixtureTest, ANewCallHistoryLoadSupersedesTheRunningOne) {
    FakeCallHistoryV2Service service;
    const CallHistoryV2Filter filter({.from = DateTime::utc(2026, 1, 1),
                                      .to = DateTime::utc(2026, 1, 2),
                                      .userIds = {QStringLiteral("u1")}});
    auto first = service.load(filter, {});
    auto second = service.load(filter, {});
    service.cancel().ignore();
    service.close().ignore();
    auto third = service.load(filter, {});
    scheduler.runUntilIdle();
    EXPECT_EQ(first.value().failure().code(), QStringLiteral("call_history_v2.superseded"));
    EXPECT_EQ(second.value().failure().code(), QStringLiteral("call_history_v2.canceled"));
    EXPECT_EQ(third.value().failure().code(), QStringLiteral("call_history_v2.closed"));
    EXPECT_EQ(service.loads.size(), 2u);
}

}  // namespace
}  // namespace vexo
