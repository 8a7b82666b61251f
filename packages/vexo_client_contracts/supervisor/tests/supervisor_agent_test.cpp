// The campaign agent and its status: the wire table, the text forms and the user id rule.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/supervisor/supervisor_campaign_agent.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

TEST(SupervisorAgentStatus, AgentWireNumbersReadByTheTableAndEveryOtherNumberIsUnspecified) {
    struct Case {
        int wire;
        SupervisorAgentStatus status;
        const char *text;
    };
    for (const Case &c : std::initializer_list<Case>{
             {0, SupervisorAgentStatus::unspecified, "SupervisorAgentStatus.unspecified"},
             {1, SupervisorAgentStatus::active, "SupervisorAgentStatus.active"},
             {2, SupervisorAgentStatus::paused, "SupervisorAgentStatus.paused"},
             {3, SupervisorAgentStatus::offline, "SupervisorAgentStatus.offline"},
             {4, SupervisorAgentStatus::notInTask, "SupervisorAgentStatus.notInTask"},
             {5, SupervisorAgentStatus::unspecified, "SupervisorAgentStatus.unspecified"},
             {-1, SupervisorAgentStatus::unspecified, "SupervisorAgentStatus.unspecified"},
         }) {
        SCOPED_TRACE(c.wire);
        EXPECT_EQ(supervisorAgentStatusFromAgentWire(c.wire), c.status);
        EXPECT_EQ(clientEnumText(c.status), c.text);
    }
}

TEST(SupervisorAgentStatus, NotInTaskIsDeclaredBeforeOffline) {
    EXPECT_LT(static_cast<int>(SupervisorAgentStatus::notInTask),
              static_cast<int>(SupervisorAgentStatus::offline));
    EXPECT_EQ(static_cast<int>(SupervisorAgentStatus::unspecified), 0);
}

TEST(SupervisorCampaignAgent, TheUserIdIsTrimmedAndABlankOneIsRefused) {
    const SupervisorCampaignAgent agent({.userId = " \tu1 ", .callsShort = 2, .durationP90 = 1500ms});
    EXPECT_EQ(agent.userId(), "u1");
    EXPECT_EQ(agent.callsShort(), 2);
    EXPECT_EQ(agent.durationP90(), std::optional<Duration>(1500ms));
    EXPECT_EQ(agent.durationTotal(), std::nullopt);
    try {
        SupervisorCampaignAgent({.userId = " \n "});
        ADD_FAILURE() << "a blank user id was accepted";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.toString(), "Invalid argument(s) (userId): Must not be empty.");
    }
}

}  // namespace
}  // namespace vexo
