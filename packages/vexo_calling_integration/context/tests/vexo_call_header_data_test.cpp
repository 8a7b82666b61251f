#include "vexo_calling_integration/context/vexo_call_header_data.h"

#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using std::chrono::seconds;

struct AnswerAfterCase {
    const char *callInfo;
    std::optional<seconds> expected;
};

TEST(VexoCallHeaderDataTest, ReadsTheAnswerAfterParameterOfCallInfo) {
    const AnswerAfterCase cases[] = {
        {"<sip:ivr@x>;answer-after=5", seconds(5)},
        {"<sip:ivr@x> ; Answer-After = \"0\"", seconds(0)},
        {"answer-after=30", seconds(30)},
        {"<sip:ivr@x>;answer-after=31", std::nullopt},
        {"<sip:ivr@x>;xanswer-after=5", std::nullopt},
        {"<sip:ivr@x>;foo=answer-after=5", std::nullopt},
        {"<sip:ivr@x>;answer-after=-1", std::nullopt},
        {"<sip:ivr@x>;answer-after=5s", std::nullopt},
        {"<sip:ivr@x>;answer-after=99999999999999999999", std::nullopt},
        {"<sip:ivr@x>;answer-after=", std::nullopt},
        {"<sip:ivr@x>;purpose=info", std::nullopt},
    };
    for (const auto &c : cases) {
        const SignalingHeaders headers({{"Call-Info", {QString::fromUtf8(c.callInfo)}}});
        EXPECT_EQ(VexoCallHeaderData::fromHeaders(headers).answerAfter, c.expected) << c.callInfo;
    }
}

TEST(VexoCallHeaderDataTest, OutboundCrmIsFalseOnlyForAbsentEmptyAndTheNegativeWords) {
    const std::pair<const char *, bool> cases[] = {
        {"No", false}, {" FALSE ", false}, {"0", false},   {"", false},
        {"yes", true}, {"1", true},        {"true", true}, {"maybe", true},
    };
    for (const auto &[value, expected] : cases) {
        const SignalingHeaders headers({{"X-Direction-OutboundCrm", {QString::fromUtf8(value)}}});
        EXPECT_EQ(VexoCallHeaderData::fromHeaders(headers).outboundCrm, expected) << value;
    }
    EXPECT_FALSE(VexoCallHeaderData::fromHeaders(SignalingHeaders()).outboundCrm);
}

TEST(VexoCallHeaderDataTest, TextsAreTheFirstValueTrimmedAndBlankIsAbsent) {
    const SignalingHeaders headers({{"X-Queue", {" q1 ", "q2"}},
                                    {"x-campaign-id", {"  "}},
                                    {"X-VEXO-Interaction-Id", {"i-9"}},
                                    {"Remote-Party-ID", {"\"Anna\" <sip:2001@pbx>"}}});
    const auto data = VexoCallHeaderData::fromHeaders(headers);
    EXPECT_EQ(data.queueId, "q1");
    EXPECT_EQ(data.campaignId, std::nullopt);
    EXPECT_EQ(data.interactionId, "i-9");
    EXPECT_EQ(data.remotePartyId, "\"Anna\" <sip:2001@pbx>");
    EXPECT_EQ(data.customerId, std::nullopt);
}

}  // namespace
}  // namespace vexo
