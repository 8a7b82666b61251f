// The outbound campaigns repository on virtual time over the scripted transport: close against
// answers and calls in flight, the checks that make no call, the refused-stream retry of a change,
// the deadline and the mapping of failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "testing/support/qt_printers.h"
#include "vexo_api/connect/connect_exception.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_outbound_campaigns_repository.h"
#include "vexo_client_services/testing/scripted_transport.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using api::ConnectCode;
using api::ConnectException;
using testing::ScriptedTransport;
using Retry = VexoClientFailureRetryability;
namespace wire = ::vexo::v1alpha6;

const QString listCampaigns = QStringLiteral("/vexo.v1alpha6.OutboundService/ListCampaigns");
const QString addCustomers = QStringLiteral("/vexo.v1alpha6.OutboundService/AddCustomers");
const QString saveSettings = QStringLiteral("/vexo.v1alpha6.OutboundService/SaveSettings");
const QString setActivity = QStringLiteral("/vexo.v1alpha6.OutboundService/SetActivity");

class OutboundRepository : public ::testing::Test {
protected:
    template <class T>
    VexoClientResult<T> settled(async::Future<VexoClientResult<T>> &future) {
        scheduler.flushMicrotasks();
        EXPECT_TRUE(future.hasValue()) << "the result is pending or failed";
        return future.value();
    }

    static SupervisorOutboundAddCustomersRequest oneCustomer() {
        return SupervisorOutboundAddCustomersRequest(
            "c1", {SupervisorOutboundCustomerAdd({.customerId = "k1", .phone = "100"})},
            SupervisorOutboundCustomerConflictPolicy::replace);
    }

    static SupervisorOutboundSaveSettingsRequest someSettings() {
        return SupervisorOutboundSaveSettingsRequest(
            "c1", SupervisorOutboundSettings({.title = "T", .queueId = "q", .maxConcurrent = 1}));
    }

    async::FakeScheduler scheduler;
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>(scheduler);
    VexoApiSupervisorOutboundCampaignsRepository repository{scheduler, transport, 15s};
};

TEST_F(OutboundRepository, AnAnswerCompletedInTheTaskOfCloseReadsAsClosed) {
    auto campaigns = repository.loadCampaigns();
    scheduler.flushMicrotasks();
    transport->last(listCampaigns).answer(wire::OutboundServiceListCampaignsResponse());
    auto closed = repository.close();
    const auto result = settled(campaigns);
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.failure().code(), "supervisor.outbound.closed");
    EXPECT_EQ(result.failure().message(), "Supervisor outbound campaigns repository is closed.");
    EXPECT_EQ(result.failure().operation(), "supervisor.outbound.lifecycle");
    EXPECT_THAT(closed, async::testing::Completes());
}

TEST_F(OutboundRepository, ACallInFlightWhenClosedEndsCanceledWithTheCloseReason) {
    auto add = repository.addCustomers(oneCustomer());
    scheduler.flushMicrotasks();
    ASSERT_EQ(transport->count(addCustomers), 1);
    repository.close().ignore();
    const auto result = settled(add);
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.failure().code(), "supervisor.outbound.canceled");
    EXPECT_EQ(result.failure().message(), "Supervisor outbound campaigns repository closed.");
    EXPECT_EQ(result.failure().operation(), "supervisor.outbound.add_customers");
    EXPECT_EQ(result.failure().source(), "supervisor_outbound_campaigns");
    // Later calls meet the closed repository and make no call.
    auto later = repository.setActivity(SupervisorOutboundSetActivityRequest("c1", true));
    EXPECT_EQ(settled(later).failure().code(), "supervisor.outbound.closed");
    EXPECT_EQ(transport->count(setActivity), 0);
}

TEST_F(OutboundRepository, AnEmptyCustomerListSucceedsWithoutACallUnlessClosed) {
    const SupervisorOutboundAddCustomersRequest empty("c1", {}, SupervisorOutboundCustomerConflictPolicy::clear);
    auto added = repository.addCustomers(empty);
    EXPECT_TRUE(settled(added).isSuccess());
    EXPECT_EQ(transport->count(), 0);
    repository.close().ignore();
    auto afterClose = repository.addCustomers(empty);
    EXPECT_EQ(settled(afterClose).failure().code(), "supervisor.outbound.closed");
    EXPECT_EQ(transport->count(), 0);
}

TEST_F(OutboundRepository, ABlankCampaignIdIsRefusedWithoutACallByEveryOperationThatTakesOne) {
    std::vector<VexoClientFailure> failures;
    const auto collect = [&](auto future) {
        scheduler.flushMicrotasks();
        ASSERT_TRUE(future.hasValue());
        ASSERT_TRUE(future.value().isFailure());
        failures.push_back(future.value().failure());
    };
    collect(repository.loadAgents(" \t"));
    collect(repository.loadCustomers(" "));
    collect(repository.loadSettings(""));
    collect(repository.loadScheduler("  "));
    collect(repository.archive("   "));
    ASSERT_EQ(failures.size(), 5u);
    for (const VexoClientFailure &failure : failures) {
        EXPECT_EQ(failure.toString(), "VexoClientFailure(supervisor_outbound_campaigns, supervisor.outbound.validate, "
                                      "supervisor.outbound.invalid_outbound_id): The outbound campaign id must not be "
                                      "empty.");
        EXPECT_EQ(failure.retryability(), Retry::never);
    }
    EXPECT_EQ(transport->count(), 0);
}

TEST_F(OutboundRepository, AChangeOnARefusedStreamIsSentOnceMoreAndUnavailableIsSafe) {
    auto saved = repository.saveSettings(someSettings());
    scheduler.flushMicrotasks();
    transport->last(saveSettings).fail(
        ConnectException(ConnectCode::unknown, "This stream was not processed and can therefore be retried"));
    scheduler.advance(0ms);
    ASSERT_EQ(transport->count(saveSettings), 2);
    transport->last(saveSettings).fail(ConnectException(ConnectCode::unavailable, "Server restarting."));
    const auto result = settled(saved);
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.failure().code(), "supervisor.outbound.unavailable");
    EXPECT_EQ(result.failure().message(), "Server restarting.");
    EXPECT_EQ(result.failure().retryability(), Retry::safe);
    EXPECT_EQ(transport->count(saveSettings), 2);
}

TEST_F(OutboundRepository, ACallWithoutAnAnswerEndsAtTheRequestTimeout) {
    auto activity = repository.setActivity(SupervisorOutboundSetActivityRequest(" c1 ", false));
    scheduler.flushMicrotasks();
    EXPECT_EQ(transport->last(setActivity).requestAs<wire::OutboundServiceSetActivityRequest>().outbound_id(), "c1");
    scheduler.advance(15s - 1us);
    EXPECT_FALSE(activity.isCompleted());
    scheduler.advance(1us);
    const auto result = settled(activity);
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.failure().code(), "supervisor.outbound.deadline_exceeded");
    EXPECT_EQ(result.failure().message(), "Supervisor outbound campaign request timed out.");
    EXPECT_EQ(result.failure().retryability(), Retry::safe);
}

TEST_F(OutboundRepository, CampaignsAreStampedWithTheSchedulersTimeInUtcAndADuplicateIsUnexpected) {
    wire::OutboundServiceListCampaignsResponse response;
    for (const char *key : {"b", "A"}) {
        auto *entry = response.add_outbound();
        entry->set_key(key);
        entry->mutable_value()->set_queue_id("q");
    }
    transport->respond(listCampaigns, [&](ScriptedTransport::Call &call) { call.answer(response); });
    scheduler.advance(90s);
    auto campaigns = repository.loadCampaigns();
    const auto result = settled(campaigns);
    ASSERT_TRUE(result.isSuccess()) << result.failure().toString().toStdString();
    EXPECT_EQ(result.value().campaigns()[0].outboundId(), "A");
    EXPECT_EQ(result.value().fetchedAt(), scheduler.now().toUtc());
    EXPECT_TRUE(result.value().fetchedAt().isUtc());

    response.mutable_outbound(0)->set_key(" a");
    auto twins = repository.loadCampaigns();
    const auto refused = settled(twins);
    ASSERT_TRUE(refused.isFailure());
    EXPECT_EQ(refused.failure().code(), "supervisor.outbound.unexpected");
    EXPECT_EQ(refused.failure().operation(), "supervisor.outbound.list_campaigns");
    EXPECT_THAT(refused.failure().message().toStdString(), ::testing::HasSubstr("Duplicate outbound campaign id."));
    EXPECT_EQ(refused.failure().retryability(), Retry::never);
}

}  // namespace
}  // namespace vexo
