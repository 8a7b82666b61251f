#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "vexo/report/v1beta2/log_calls2_request.pb.h"
#include "vexo/report/v1beta2/log_statuses_request.pb.h"
#include "vexo/v1alpha6/group_service.pb.h"
#include "vexo/v1alpha6/inbound_service.pb.h"
#include "vexo/v1alpha6/outbound_service.pb.h"
#include "vexo_api/proto/api_procedures.h"
#include "vexo_api/proto/tests/hex_fixture.h"
#include "vexo_api/proto/wire_codec.h"

namespace vexo::api {
namespace {

using google::protobuf::Message;
using testing::bytesFromHex;
using testing::hexFromBytes;

struct BytesCase {
    const char *name;
    std::function<std::unique_ptr<Message>()> build;
    const char *hex;
};

std::unique_ptr<Message> saveLimits() {
    auto m = std::make_unique<v1alpha6::GroupServiceSaveLimitsRequest>();
    (*m->mutable_agents())["u1"].set_limit_calls(5);
    return m;
}

std::unique_ptr<Message> coefficient(float value) {
    auto m = std::make_unique<v1alpha6::OutboundSettings>();
    m->set_concurrent_coefficient(value);
    return m;
}

std::unique_ptr<Message> callsLimit() {
    auto m = std::make_unique<report::v1beta2::LogCalls2Request>();
    m->set_limit(5000);
    return m;
}

std::unique_ptr<Message> statusesLimit() {
    auto m = std::make_unique<report::v1beta2::LogStatusesRequest>();
    m->set_limit(5000);
    return m;
}

std::unique_ptr<Message> hangups() {
    auto m = std::make_unique<report::v1beta2::LogCalls2Request>();
    m->add_hangups(report::v1beta2::CALL_HANGUP_ME);
    m->add_hangups(report::v1beta2::CALL_HANGUP_OTHER);
    return m;
}

std::unique_ptr<Message> statuses() {
    auto m = std::make_unique<report::v1beta2::LogStatusesRequest>();
    m->add_statuses(report::v1beta2::OPERATOR_STATUS_ON_BREAK);
    m->add_statuses(report::v1beta2::OPERATOR_STATUS_NOT_DISTURB);
    return m;
}

std::unique_ptr<Message> emptySettings() {
    auto m = std::make_unique<v1alpha6::InboundServiceGetSettingsResponse>();
    m->mutable_settings();
    return m;
}

TEST(WireBytes, EncodesAsGivenAndDecodesBack) {
    for (const BytesCase &c : std::initializer_list<BytesCase>{
             {"SaveLimits {u1: 5}", saveLimits, "0A 08 0A 02 75 31 12 02 08 05"},
             {"concurrentCoefficient 0.5", [] { return coefficient(0.5f); }, "45 00 00 00 3F"},
             {"concurrentCoefficient 0.1", [] { return coefficient(0.1f); }, "45 CD CC CC 3D"},
             {"LogCalls2Request limit 5000", callsLimit, "60 88 27"},
             {"LogStatusesRequest limit 5000", statusesLimit, "20 88 27"},
             {"hangups packed", hangups, "5A 02 01 02"},
             {"statuses packed", statuses, "2A 02 03 04"},
             {"GetSettings with empty settings", emptySettings, "0A 00"},
             {"GetSettings without settings",
              [] { return std::make_unique<v1alpha6::InboundServiceGetSettingsResponse>(); }, ""},
         }) {
        SCOPED_TRACE(c.name);
        const auto message = c.build();
        EXPECT_EQ(hexFromBytes(encodeRequest(*message)), c.hex);
        std::unique_ptr<Message> decoded(message->New());
        decodeMessage(*decoded, bytesFromHex(c.hex));
        EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(*decoded, *message))
            << decoded->ShortDebugString();
    }
}

TEST(WireBytes, AFloatCoefficientComesBackAsItsSinglePrecisionValue) {
    v1alpha6::OutboundSettings read;
    decodeMessage(read, encodeRequest(*coefficient(0.1f)));
    EXPECT_EQ(static_cast<double>(read.concurrent_coefficient()), 0.10000000149011612);
}

TEST(WireBytes, SettingsPresenceFollowsTheBytes) {
    v1alpha6::InboundServiceGetSettingsResponse response;
    decodeMessage(response, bytesFromHex("0A 00"));
    EXPECT_TRUE(response.has_settings());
    EXPECT_EQ(response.settings().title(), "");
    EXPECT_EQ(response.settings().meta_size(), 0);
    decodeMessage(response, "");
    EXPECT_FALSE(response.has_settings());
}

TEST(WireBytes, EveryMessageOfEveryProcedureIsZeroBytesWhenEmpty) {
    int checked = 0;
    for (const ApiProcedure &p : apiProcedures()) {
        for (const auto *type : {p.request, p.response}) {
            SCOPED_TRACE(type->full_name());
            std::unique_ptr<Message> message(
                google::protobuf::MessageFactory::generated_factory()->GetPrototype(type)->New());
            EXPECT_EQ(encodeRequest(*message), "");
            decodeMessage(*message, "");
            ++checked;
        }
    }
    EXPECT_EQ(checked, 100);
}

TEST(WireBytes, RequestMapsAreWrittenInKeyOrderWhateverTheInsertionOrder) {
    v1alpha6::GroupServiceSaveLimitsRequest a;
    v1alpha6::GroupServiceSaveLimitsRequest b;
    for (const char *key : {"u3", "u1", "u2", "u10"}) (*a.mutable_agents())[key].set_limit_calls(1);
    for (const char *key : {"u10", "u2", "u1", "u3"}) (*b.mutable_agents())[key].set_limit_calls(1);
    EXPECT_EQ(encodeRequest(a), encodeRequest(b));
    EXPECT_EQ(hexFromBytes(encodeRequest(a)).substr(0, 20), "0A 08 0A 02 75 31 12");
}

}  // namespace
}  // namespace vexo::api
