#include "vexo_api/proto/wire_enum.h"

#include <gtest/gtest.h>

#include "vexo/report/v1beta2/log_call2.pb.h"
#include "vexo/report/v1beta2/log_calls2_request.pb.h"
#include "vexo/report/v1beta2/log_statuses_request.pb.h"
#include "vexo/v1alpha6/operator_service.pb.h"
#include "vexo/v1alpha6/outbound_service.pb.h"
#include "vexo/v1alpha6/queue_service.pb.h"
#include "vexo_api/proto/tests/hex_fixture.h"
#include "vexo_api/proto/wire_codec.h"

namespace vexo::api {
namespace {

using testing::fixture;
namespace r = report::v1beta2;
namespace v = v1alpha6;

TEST(ClosedEnums, UnpackedListsReadLikePackedOnes) {
    r::LogCalls2Request calls;
    decodeMessage(calls, fixture("unpacked_hangups.hex"));
    EXPECT_EQ(readEnumList<r::CallHangup>(calls.hangups()),
              (std::vector<r::CallHangup>{r::CALL_HANGUP_ME, r::CALL_HANGUP_OTHER}));

    r::LogStatusesRequest statuses;
    decodeMessage(statuses, fixture("unpacked_statuses.hex"));
    EXPECT_EQ(readEnumList<r::OperatorStatus>(statuses.statuses()),
              (std::vector<r::OperatorStatus>{r::OPERATOR_STATUS_ON_BREAK, r::OPERATOR_STATUS_NOT_DISTURB}));

    v::OperatorServiceListCallsRequest history;
    decodeMessage(history, fixture("unpacked_call_statuses.hex"));
    EXPECT_EQ(readEnumList<v::CallStatus>(history.statuses()),
              (std::vector<v::CallStatus>{v::CALL_STATUS_HANGUP_ME, v::CALL_STATUS_SYSTEM}));
}

TEST(ClosedEnums, AnUnknownNumberReadsAsZero) {
    v::OutboundCustomer customer;
    decodeMessage(customer, fixture("unknown_customer_status.hex"));
    EXPECT_EQ(customer.phone(), "+7");
    EXPECT_EQ(readEnum(customer.status()), v::OUTBOUND_CUSTOMER_STATUS_UNSPECIFIED);

    r::LogCall2 call;
    decodeMessage(call, fixture("unknown_call_numbers.hex"));
    EXPECT_EQ(readEnum(call.gateway()), r::CALL_GATEWAY_UNSPECIFIED);
    EXPECT_TRUE(call.has_queue());
    EXPECT_EQ(readEnum(call.queue().status()), r::QUEUE_CALL_STATUS_UNSPECIFIED);
    EXPECT_EQ(readEnum(call.hangup()), r::CALL_HANGUP_UNSPECIFIED);
}

TEST(ClosedEnums, AnUnknownNumberIsLeftOutOfAList) {
    r::LogCalls2Request calls;
    decodeMessage(calls, fixture("unknown_hangups_packed.hex"));
    EXPECT_EQ(calls.hangups_size(), 3);  // the generated field keeps what came
    EXPECT_EQ(readEnumList<r::CallHangup>(calls.hangups()),
              (std::vector<r::CallHangup>{r::CALL_HANGUP_ME, r::CALL_HANGUP_OTHER}));
}

TEST(ClosedEnums, EveryKnownNumberReadsAsItself) {
    for (int n = 0; n <= 8; ++n) {
        const auto raw = static_cast<v::QueueStrategy>(n);
        EXPECT_EQ(readEnum(raw), raw);
    }
    EXPECT_EQ(readEnum(static_cast<v::QueueStrategy>(9)), v::QUEUE_STRATEGY_UNSPECIFIED);
    EXPECT_EQ(readEnum(static_cast<v::QueueStrategy>(-1)), v::QUEUE_STRATEGY_UNSPECIFIED);
    EXPECT_EQ(readEnum(static_cast<v::OperatorStatus>(7)), v::OPERATOR_STATUS_ON_CALL);
    EXPECT_EQ(readEnum(static_cast<v::OperatorStatus>(8)), v::OPERATOR_STATUS_UNSPECIFIED);
}

}  // namespace
}  // namespace vexo::api
