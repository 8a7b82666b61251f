// The campaign agent read from AgentStatistics: key trimmed, counters as sent, durations only when
// sent and truncated to microseconds.
#include "vexo_client_services/supervisor/supervisor_agent_wire_mapping.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
namespace wire = ::vexo::v1alpha6;

TEST(SupervisorCampaignAgentFromWire, CopiesTheCountersAndOnlyTheDurationsThatWereSent) {
    wire::AgentStatistics statistics;
    statistics.set_status(wire::AGENT_STATUS_NOT_IN_TASK);
    statistics.set_calls_successful(1);
    statistics.set_calls_unsuccessful(2);
    statistics.set_calls_canceled(3);
    statistics.set_calls_short(4);
    statistics.set_calls_transfer_completed(5);
    statistics.set_calls_transfer_accepted(6);
    statistics.mutable_duration_total()->set_seconds(61);
    statistics.mutable_duration_total()->set_nanos(999'999);
    statistics.mutable_waiting_median();  // sent as zero: present, not absent
    statistics.mutable_last_call_at()->set_seconds(1'700'000'000);

    const SupervisorCampaignAgent agent = supervisorCampaignAgentFromWire(" u1 ", statistics);
    EXPECT_EQ(agent.userId(), "u1");
    EXPECT_EQ(agent.status(), SupervisorAgentStatus::notInTask);
    EXPECT_EQ(agent.fields(), (SupervisorCampaignAgentFields{.userId = "u1",
                                                             .status = SupervisorAgentStatus::notInTask,
                                                             .callsSuccessful = 1,
                                                             .callsUnsuccessful = 2,
                                                             .callsCanceled = 3,
                                                             .callsShort = 4,
                                                             .callsTransferCompleted = 5,
                                                             .callsTransferAccepted = 6,
                                                             .durationTotal = 61'000'999us,
                                                             .durationP90 = std::nullopt,
                                                             .waitingMedian = 0us}));
}

TEST(SupervisorCampaignAgentFromWire, AnUnknownStatusIsUnspecifiedAndABlankKeyIsRefused) {
    wire::AgentStatistics statistics;
    statistics.set_status(static_cast<wire::AgentStatus>(9));
    EXPECT_EQ(supervisorCampaignAgentFromWire("a", statistics).status(), SupervisorAgentStatus::unspecified);
    EXPECT_EQ(supervisorCampaignAgentFromWire("a", wire::AgentStatistics()).fields(),
              SupervisorCampaignAgentFields{.userId = "a"});
    EXPECT_THROW(supervisorCampaignAgentFromWire("  ", statistics), ArgumentError);
}

}  // namespace
}  // namespace vexo
