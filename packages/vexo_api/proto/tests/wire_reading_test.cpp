// Decoding rules that the generated code must keep, each shown on a fixture of tests/data/.
#include <gtest/gtest.h>

#include "platform/errors/errors.h"
#include "vexo/report/v1beta2/log_call2.pb.h"
#include "vexo/report/v1beta2/log_status.pb.h"
#include "vexo/v1alpha6/directory_service.pb.h"
#include "vexo/v1alpha6/group_service.pb.h"
#include "vexo/v1alpha6/outbound_service.pb.h"
#include "vexo/v1alpha6/queue_service.pb.h"
#include "vexo_api/proto/tests/hex_fixture.h"
#include "vexo_api/proto/wire_codec.h"
#include "vexo_api/proto/wire_entries.h"

namespace vexo::api {
namespace {

using testing::fixture;
namespace r = report::v1beta2;
namespace v = v1alpha6;

TEST(WireReading, AKnownFieldWithTheWrongWireTypeIsSkipped) {
    v::GroupLimitStat limit;
    decodeMessage(limit, fixture("wrong_wire_type_limit.hex"));
    EXPECT_EQ(limit.limit_calls(), 0);
    EXPECT_EQ(limit.group_calls(), 7);

    v::DirectoryUser user;
    decodeMessage(user, fixture("wrong_wire_type_user.hex"));
    EXPECT_EQ(user.name(), "");
    EXPECT_EQ(user.extension(), "101");
}

TEST(WireReading, BrokenBytesFailTheWholeMessage) {
    for (const char *name : {"zero_tag.hex", "length_past_end.hex", "negative_length.hex"}) {
        SCOPED_TRACE(name);
        v::GroupLimitStat limit;
        v::DirectoryUser user;
        google::protobuf::Message &message =
            std::string(name) == "zero_tag.hex" ? static_cast<google::protobuf::Message &>(limit) : user;
        EXPECT_FALSE(tryDecodeMessage(message, fixture(name)));
        EXPECT_THROW(decodeMessage(message, fixture(name)), FormatError);
    }
}

TEST(WireReading, DecodeFailureNamesTheMessage) {
    v::DirectoryUser user;
    try {
        decodeMessage(user, fixture("length_past_end.hex"));
        FAIL() << "decoded";
    } catch (const FormatError &e) {
        EXPECT_EQ(e.message().toStdString(), "Could not decode vexo.v1alpha6.DirectoryUser.");
    }
}

TEST(WireReading, TheTwoOptionalTextsTellAbsentFromEmpty) {
    v::QueueSettings settings;
    decodeMessage(settings, fixture("next_queue_absent.hex"));
    EXPECT_EQ(settings.title(), "T");
    EXPECT_FALSE(settings.has_next_queue_id());
    decodeMessage(settings, fixture("next_queue_empty.hex"));
    EXPECT_TRUE(settings.has_next_queue_id());
    EXPECT_EQ(settings.next_queue_id(), "");

    r::LogStatus status;
    decodeMessage(status, fixture("comment_absent.hex"));
    EXPECT_EQ(status.user_id(), "u1");
    EXPECT_FALSE(status.has_comment());
    decodeMessage(status, fixture("comment_empty.hex"));
    EXPECT_TRUE(status.has_comment());
    EXPECT_EQ(status.comment(), "");
}

TEST(WireReading, TheLastMemberOfAOneofWins) {
    r::LogCall2 call;
    decodeMessage(call, fixture("oneof_last_wins.hex"));
    EXPECT_EQ(call.local_case(), r::LogCall2::kExternal);
    EXPECT_EQ(call.external(), "+79");
    EXPECT_EQ(call.user_id(), "");
    EXPECT_EQ(call.campaign_case(), r::LogCall2::kInboundId);
    EXPECT_EQ(call.inbound_id(), "i1");
    EXPECT_EQ(call.peer_case(), r::LogCall2::PEER_NOT_SET);
}

TEST(WireReading, UnsortedCustomerKeysReadInWireOrder) {
    v::OutboundServiceListCustomersResponse response;
    decodeMessage(response, fixture("unsorted_customers.hex"));
    const auto customers = takeEntries(response.mutable_customers());
    ASSERT_EQ(customers.size(), 3u);
    EXPECT_EQ(customers[0].first, "c3");
    EXPECT_EQ(customers[1].first, "c1");
    EXPECT_EQ(customers[2].first, "c2");
    EXPECT_EQ(customers[0].second.phone(), "3");
    EXPECT_EQ(customers[2].second.phone(), "2");
}

TEST(WireReading, UnknownFieldsAreSkippedAndTheMessageStaysUsable) {
    v::OutboundCampaign campaign;
    // field 4 (not used) as a varint, field 99 as a length-delimited field, then queueId "q"
    decodeMessage(campaign, testing::bytesFromHex("20 05 9A 06 02 78 79 32 01 71"));
    EXPECT_EQ(campaign.customers_completed(), 0);
    EXPECT_EQ(campaign.queue_id(), "q");
}

}  // namespace
}  // namespace vexo::api
