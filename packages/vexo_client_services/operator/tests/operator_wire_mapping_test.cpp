// The operator service's answers read into the operator models.
#include "vexo_client_services/operator/operator_wire_mapping.h"

#include <gtest/gtest.h>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using ::vexo::v1alpha6::OperatorServiceGetStatusResponse;
using ::vexo::v1alpha6::OperatorServiceListQueuesResponse;

TEST(OperatorWireMapping, GetStatusReadsUnknownNumbersAbsentTimesAndBlankComments) {
    OperatorServiceGetStatusResponse response;
    response.set_status(static_cast<::vexo::v1alpha6::OperatorStatus>(9));
    response.set_comment("   ");
    const OperatorStatusSnapshot bare = operatorStatusFromGetStatus(response);
    EXPECT_EQ(bare, OperatorStatusSnapshot({}));

    response.set_status(::vexo::v1alpha6::OPERATOR_STATUS_BLOCKED);
    response.set_comment(" Meeting ");
    response.mutable_changed()->set_seconds(1'700'000'000);
    response.mutable_changed()->set_nanos(5'000);
    const OperatorStatusSnapshot full = operatorStatusFromGetStatus(response);
    EXPECT_EQ(full.status(), OperatorWorkStatus::blocked);
    ASSERT_TRUE(full.since());
    EXPECT_TRUE(full.since()->isUtc());
    EXPECT_EQ(full.since()->microsecondsSinceEpoch(), 1'700'000'000'000'005);
    EXPECT_EQ(full.comment(), std::optional<QString>("Meeting"));
}

TEST(OperatorWireMapping, ListQueuesGivesAssignmentsInServerOrderAndThePolicyOfTimedQueues) {
    OperatorServiceListQueuesResponse response;
    auto add = [&response](const char *key, std::optional<std::int64_t> seconds) {
        auto *entry = response.add_queues();
        entry->set_key(key);
        entry->mutable_value()->add_inbound_ids(" in ");
        if (seconds) entry->mutable_value()->mutable_post_processing()->set_seconds(*seconds);
    };
    add(" b ", 30);
    add("A", std::nullopt);
    add("c", 0);
    const auto assignments = operatorQueueAssignmentsFromListQueues(response);
    ASSERT_EQ(assignments.size(), 3);
    EXPECT_EQ(assignments[0].queueId(), "b");
    EXPECT_EQ(assignments[0].postProcessing(), std::optional<Duration>(30s));
    EXPECT_EQ(assignments[1].postProcessing(), std::nullopt);
    EXPECT_EQ(assignments[0].inboundIds(), QStringList{" in "});  // as received
    const auto policy = operatorPostProcessingPolicyFromListQueues(response);
    EXPECT_EQ(policy.durations(), (QList<OperatorQueuePostProcessingPolicy::Entry>{{"b", 30s}}));

    add("  ", 5);
    EXPECT_THROW(operatorQueueAssignmentsFromListQueues(response), ArgumentError);
    // The policy skips a blank key instead.
    EXPECT_EQ(operatorPostProcessingPolicyFromListQueues(response).durations().size(), 1);
}

}  // namespace
}  // namespace vexo
