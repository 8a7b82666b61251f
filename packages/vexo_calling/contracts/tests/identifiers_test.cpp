#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

#include "testing/support/thrown_errors.h"
#include "vexo_calling/contracts/call_id.h"
#include "vexo_calling/contracts/call_target.h"
#include "vexo_calling/contracts/calling_failure.h"
#include "vexo_calling/contracts/dtmf.h"
#include "vexo_calling/contracts/microphone_level.h"
#include "vexo_calling/contracts/session_description.h"
#include "vexo_calling/contracts/testing/expect_calling_exception.h"

namespace vexo {
namespace {

using testing::expectArgumentError;
using testing::expectCallingException;

TEST(CallId, IsTrimmedAndEqualsTheBareTextWithTheSameHash) {
    const CallId padded(" \t call-1 \n");
    EXPECT_EQ(padded.value(), "call-1");
    EXPECT_EQ(padded, CallId("call-1"));
    EXPECT_EQ(qHash(padded), qHash(CallId("call-1")));
    EXPECT_EQ(CallId(QString::fromUtf8("\u3000\uFEFFcall-1\u00A0")), padded);  // all Unicode white space
    std::unordered_set<CallId> set{padded};
    EXPECT_TRUE(set.contains(CallId("call-1")));
}

TEST(CallId, RefusesBlankText) {
    for (const char *text : {"", "   ", "\t\n"}) {
        SCOPED_TRACE(text);
        expectArgumentError([&] { CallId{QString::fromUtf8(text)}; }, "value", "Call ID must not be empty.");
    }
}

TEST(CallTarget, BlankDisplayNameCountsAsNone) {
    const CallTarget blank(" sip:100@pbx ", QStringLiteral("   "));
    EXPECT_EQ(blank.address(), "sip:100@pbx");
    EXPECT_EQ(blank.displayName(), std::nullopt);
    EXPECT_EQ(blank, CallTarget("sip:100@pbx"));
    EXPECT_EQ(qHash(blank), qHash(CallTarget("sip:100@pbx")));
    EXPECT_NE(blank, CallTarget("sip:100@pbx", QStringLiteral("Desk")));
    EXPECT_EQ(CallTarget("a", QStringLiteral(" Desk ")).displayName(), "Desk");
}

TEST(CallTarget, RefusesBlankAddress) {
    expectArgumentError([] { CallTarget{QStringLiteral(" ")}; }, "address", "Call target must not be empty.");
}

TEST(SessionDescription, KeepsTheSdpUntrimmedAndRefusesABlankOne) {
    EXPECT_EQ(SessionDescription(SessionDescriptionType::offer, "  v=0\r\n").sdp(), "  v=0\r\n");
    for (const char *sdp : {"", "\n", "\r\n \t"}) {
        SCOPED_TRACE(sdp);
        expectArgumentError(
            [&] { SessionDescription(SessionDescriptionType::answer, QString::fromUtf8(sdp)); }, "sdp",
            "SDP must not be empty.");
    }
}

TEST(SessionDescription, RequireTypeNamesTheExpectedType) {
    const SessionDescription offer(SessionDescriptionType::offer, "v=0");
    const SessionDescription answer(SessionDescriptionType::answer, "v=0");
    requireSessionDescriptionType(offer, SessionDescriptionType::offer);
    requireSessionDescriptionType(answer, SessionDescriptionType::answer);

    struct Case {
        const SessionDescription *given;
        SessionDescriptionType expected;
        const char *code;
        const char *message;
    };
    for (const Case &c : {Case{&answer, SessionDescriptionType::offer, "media.remote_offer_required",
                               "An SDP offer is required."},
                          Case{&offer, SessionDescriptionType::answer, "media.remote_answer_required",
                               "An SDP answer is required."}}) {
        SCOPED_TRACE(c.code);
        const CallingFailure failure =
            expectCallingException([&] { requireSessionDescriptionType(*c.given, c.expected); });
        EXPECT_EQ(failure.code(), c.code);
        EXPECT_EQ(failure.kind(), CallingFailureKind::protocol);
        EXPECT_EQ(failure.message(), c.message);
        EXPECT_FALSE(failure.recoverable());
    }
}

TEST(Dtmf, TonesAndSequencesUseTheSixteenCharacterAlphabet) {
    struct Case {
        const char *text;
        bool tone;
        bool sequence;
    };
    for (const Case &c : std::initializer_list<Case>{{"5", true, true},
                                                     {"*", true, true},
                                                     {"#", true, true},
                                                     {"D", true, true},
                                                     {"d", false, false},
                                                     {"12", false, true},
                                                     {"", false, false},
                                                     {"*#5D", false, true},
                                                     {"E", false, false},
                                                     {"1 2", false, false},
                                                     {"٣", false, false}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isDtmfTone(QString::fromUtf8(c.text)), c.tone);
        EXPECT_EQ(isDtmfSequence(QString::fromUtf8(c.text)), c.sequence);
    }
}

TEST(MicrophoneMeterLevel, MapsSixtyDecibelsOntoZeroToOne) {
    struct Case {
        double amplitude;
        double level;
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case &c : std::initializer_list<Case>{{1.0, 1.0},
                                                     {0.1, 2.0 / 3.0},
                                                     {0.5, 0.8997},
                                                     {0.001, 0.0},
                                                     {0.0011, 0.0138},
                                                     {2.0, 1.0},
                                                     {-0.5, 0.0},
                                                     {std::nan(""), 0.0},
                                                     {inf, 0.0},
                                                     {-inf, 0.0}}) {
        SCOPED_TRACE(c.amplitude);
        EXPECT_NEAR(microphoneMeterLevel(c.amplitude), c.level, 1e-4);
    }
}

// The codes themselves are a table in the code; here each near miss sits beside the code it
// misses, so that a match on a prefix, without case or on another spelling shows.
TEST(MediaFailureKindForCode, ComparesTheWholeCode) {
    struct Case {
        const char *code;
        CallingFailureKind kind;
    };
    for (const Case &c : std::initializer_list<Case>{{"cancelled", CallingFailureKind::canceled},
                                                     {"canceled", CallingFailureKind::media},
                                                     {"unsupported", CallingFailureKind::unsupported},
                                                     {"Unsupported", CallingFailureKind::media},
                                                     {"call_not_found", CallingFailureKind::notFound},
                                                     {"call_not_found ", CallingFailureKind::media},
                                                     {"call_not", CallingFailureKind::media},
                                                     {"deadline_exceeded", CallingFailureKind::timeout},
                                                     {"timeout", CallingFailureKind::media},
                                                     {"", CallingFailureKind::media}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(mediaFailureKindForCode(QString::fromUtf8(c.code)), c.kind);
    }
}

TEST(CallingFailure, KeepsItsOwnCopyOfTheDetailsAndComparesByIdentity) {
    TextMap details{{"from", "terminated"}};
    const CallingFailure failure("call.invalid_transition", CallingFailureKind::invalidState, "No.", false,
                                 details);
    details.insert("to", "active");
    EXPECT_EQ(failure.details(), (TextMap{{"from", "terminated"}}));

    const CallingFailure copy = failure;
    EXPECT_EQ(copy, failure);
    EXPECT_NE(failure, CallingFailure("call.invalid_transition", CallingFailureKind::invalidState, "No.",
                                      false, TextMap{{"from", "terminated"}}));
    EXPECT_TRUE(CallingFailure("a.b", CallingFailureKind::media, "m").details().isEmpty());
}

TEST(CallingException, OfBuildsAPlainFailureAndShowsItsText) {
    const CallingException exception =
        CallingException::of("call.not_found", CallingFailureKind::notFound, "Call x does not exist.");
    EXPECT_EQ(exception.failure().kind(), CallingFailureKind::notFound);
    EXPECT_FALSE(exception.failure().recoverable());
    EXPECT_TRUE(exception.failure().details().isEmpty());
    EXPECT_EQ(exception.toString(), "CallingFailure(call.not_found, Call x does not exist.)");
    EXPECT_STREQ(exception.what(), "CallingFailure(call.not_found, Call x does not exist.)");
}

TEST(EnumNames, GiveTheNameTheTextFormAndParseBack) {
    EXPECT_EQ(wireName(CallingFailureKind::invalidState), "invalidState");
    EXPECT_EQ(enumText(CallingFailureKind::internal), "CallingFailureKind.internal");
    for (CallingFailureKind kind : enumValues<CallingFailureKind>()) {
        EXPECT_EQ(parseEnum<CallingFailureKind>(wireName(kind)), kind);
    }
    expectArgumentError([] { parseEnum<CallingFailureKind>("InvalidState"); }, "name",
                        "No enum value with that name");
}

}  // namespace
}  // namespace vexo
