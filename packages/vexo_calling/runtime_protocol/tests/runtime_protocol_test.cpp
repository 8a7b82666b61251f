#include "vexo_calling/runtime_protocol/runtime_protocol.h"

#include <gtest/gtest.h>

#include "platform/errors/errors.h"
#include "vexo_calling/contracts/call_signaling_event.h"
#include "vexo_calling/contracts/call_snapshot.h"
#include "vexo_calling/contracts/calling_diagnostic.h"
#include "vexo_calling/contracts/incoming_call_admission_policy.h"
#include "vexo_calling/contracts/registration_snapshot.h"
#include "vexo_calling/contracts/session_description.h"
#include "vexo_calling/contracts/signaling_connection_snapshot.h"
#include "vexo_calling/runtime_protocol/calling_access_token.h"
#include "vexo_calling/runtime_protocol/tests/runtime_test_support.h"

namespace vexo {
namespace {

using runtime_test::expectRaised;
using runtime_test::Raised;

template <class E>
QStringList namesOf() {
    QStringList names;
    for (E value : enumValues<E>()) names.append(wireName(value));
    return names;
}

template <class E>
void expectWireNames(const QStringList &expected) {
    SCOPED_TRACE(std::string(EnumNames<E>::type));
    EXPECT_EQ(namesOf<E>(), expected);
    for (const QString &name : expected) EXPECT_EQ(wireName(parseEnum<E>(name)), name);
    try {
        parseEnum<E>(QStringLiteral("Registered"));  // names are case-sensitive
        ADD_FAILURE() << "parsed";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.name(), "name");
        EXPECT_EQ(error.message(), "No enum value with that name");
    }
}

TEST(RuntimeProtocol, EnumerationsTravelByTheirWireNames) {
    expectWireNames<CallingFailureKind>({"invalidState", "notFound", "transport", "registration",
                                         "authentication", "protocol", "timeout", "media", "rejected",
                                         "canceled", "unsupported", "internal"});
    expectWireNames<SessionDescriptionType>({"offer", "answer"});
    expectWireNames<RegistrationState>({"stopped", "connecting", "registering", "registered", "refreshing",
                                        "recovering", "unregistering", "failed"});
    expectWireNames<SignalingConnectionState>(
        {"stopped", "connecting", "connected", "disconnected", "reconnecting", "failed"});
    expectWireNames<CallSignalingState>({"incoming", "answering", "inviting", "trying", "ringing",
                                         "earlyMedia", "confirmed", "remoteOffer", "remoteHeld",
                                         "remoteResumed", "remoteOfferFailed", "held", "resumed", "canceling",
                                         "terminating", "rejected", "terminated", "failed"});
    expectWireNames<CallEndReason>({"localHangup", "remoteHangup", "rejected", "canceled", "busy",
                                    "unavailable", "timeout", "transportFailure", "mediaFailure",
                                    "protocolFailure", "transferred", "replaced", "unknown"});
    expectWireNames<CallRejectReason>({"declined", "busy", "unavailable", "notAcceptable"});
    expectWireNames<IncomingCallRejectionReason>({"busy", "temporarilyUnavailable", "declined"});
    expectWireNames<CallingDiagnosticSeverity>({"trace", "info", "warning", "error"});
    expectWireNames<CallingDiagnosticCategory>(
        {"lifecycle", "runtime", "heartbeat", "transport", "sip", "registration", "call", "media"});
    expectWireNames<CallingSipAuthorizationDiagnosticMode>(
        {"fullyRedacted", "maskedDynamicRegisterBearerTokenEdges"});
    expectWireNames<CallingTokenRequestReason>({"registration", "call", "message"});
}

TEST(RuntimeProtocol, WorkerErrorsBecomeFailuresByKindFirstMatchWinning) {
    const CallingFailure own("call.not_found", CallingFailureKind::notFound, "Call c1 does not exist.", true,
                             TextMap{{"callId", "c1"}});
    const struct {
        const char *name;
        std::function<void()> raise;
        const char *code;
        CallingFailureKind kind;
        const char *message;
    } cases[]{
        {"a state error", [] { throw StateError("Call runtime is stopping."); }, "runtime.invalid_state",
         CallingFailureKind::invalidState, "Call runtime is stopping."},
        {"a format error", [] { throw FormatError("Runtime hold command is malformed."); },
         "runtime.invalid_command", CallingFailureKind::protocol, "The SIP runtime command is invalid."},
        {"an argument error", [] { throw ArgumentError("Call ID must not be empty.", "value"); },
         "runtime.invalid_command", CallingFailureKind::protocol, "The SIP runtime command is invalid."},
        {"a range error", [] { throw RangeError::range(7, 0, 5, "count"); }, "runtime.invalid_command",
         CallingFailureKind::protocol, "The SIP runtime command is invalid."},
        {"an index error", [] { throw IndexError(5, 3, "index"); }, "runtime.invalid_command",
         CallingFailureKind::protocol, "The SIP runtime command is invalid."},
        {"a type error", [] { throw TypeError("Expected string but found int."); }, "registration.failed",
         CallingFailureKind::registration, "SIP registration failed. See the registration snapshot."},
        {"a time-out", [] { throw TimeoutError("Slow."); }, "registration.failed",
         CallingFailureKind::registration, "SIP registration failed. See the registration snapshot."},
        {"a standard exception", [] { throw std::runtime_error("boom"); }, "registration.failed",
         CallingFailureKind::registration, "SIP registration failed. See the registration snapshot."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.raise();
        } catch (...) {
            const CallingFailure failure = runtimeCommandFailure(std::current_exception());
            EXPECT_EQ(failure.code(), c.code);
            EXPECT_EQ(failure.kind(), c.kind);
            EXPECT_EQ(failure.message(), c.message);
            EXPECT_FALSE(failure.recoverable());
            EXPECT_TRUE(failure.details().isEmpty());
        }
    }
    try {
        throw CallingException(own);
    } catch (...) {
        EXPECT_EQ(runtimeCommandFailure(std::current_exception()),
                  own);  // the same failure, flag and details kept
    }
}

TEST(RuntimeProtocol, RequestIdentifiersStartAtOneAndNeverRepeat) {
    RuntimeRequestCounter requests;
    EXPECT_EQ(requests.next(), 1);
    EXPECT_EQ(requests.next(), 2);
    EXPECT_EQ(requests.next(), 3);
    EXPECT_EQ(requests.last(), 3);
}

TEST(RuntimeProtocol, UnknownTokenFailureCodesReadAsUnknown) {
    for (const char *code :
         {"provider_missing", "provider_unavailable", "request_invalid", "request_expired"})
        EXPECT_EQ(knownTokenFailureCode(code), code);
    for (const char *code : {"", "PROVIDER_MISSING", "denied"})
        EXPECT_EQ(knownTokenFailureCode(code), "unknown");
}

TEST(CallingTokenRequest, TextFormNamesTheReasonAndTheFlag) {
    EXPECT_EQ(CallingTokenRequest(CallingTokenRequestReason::call, true).toString(),
              "CallingTokenRequest(reason: call, forceRefresh: true)");
    EXPECT_EQ(CallingTokenRequest(CallingTokenRequestReason::registration, false).toString(),
              "CallingTokenRequest(reason: registration, forceRefresh: false)");
}

TEST(CallingAccessToken, StoresTheSchemeAsBearerAndTheTokenUntrimmed) {
    const CallingAccessToken token(" abc ", " BeArEr\t", DateTime::fromMicrosecondsSinceEpoch(0));
    EXPECT_EQ(token.token(), " abc ");
    EXPECT_EQ(token.scheme(), "Bearer");
    EXPECT_EQ(token.expiresAt(), DateTime::fromMicrosecondsSinceEpoch(0, true));
}

TEST(CallingAccessToken, TextFormNeverShowsTheToken) {
    const CallingAccessToken token("s3cr3t-token", "Bearer", DateTime::utc(2024, 1, 2, 3, 4, 5));
    EXPECT_EQ(token.toString(),
              "CallingAccessToken(scheme: Bearer, token: <redacted>, expiresAt: 2024-01-02T03:04:05.000Z)");
    EXPECT_FALSE(token.toString().contains("s3cr3t"));
    EXPECT_EQ(CallingAccessToken("t", "bearer").toString(),
              "CallingAccessToken(scheme: Bearer, token: <redacted>, expiresAt: null)");
}

TEST(CallingAccessToken, RefusesMultiLineTokensAndOtherSchemesWithoutShowingTheToken) {
    const struct {
        const char *token;
        const char *scheme;
        const char *message;
    } cases[]{
        {"", "Bearer", "Token must be a non-empty single-line value."},
        {"abc\ndef", "Bearer", "Token must be a non-empty single-line value."},
        {"abc\rdef", "Basic", "Token must be a non-empty single-line value."},  // the token rule comes first
        {"abc", "Basic", "Dynamic SIP token scheme must be Bearer."},
        {"abc", "", "Dynamic SIP token scheme must be Bearer."},
        {"abc", "Bearer x", "Dynamic SIP token scheme must be Bearer."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.token);
        expectRaised([&] { CallingAccessToken(c.token, c.scheme); }, Raised::argument, c.message);
        try {
            CallingAccessToken(c.token, c.scheme);
        } catch (const ArgumentError &error) {
            EXPECT_EQ(error.name(), std::nullopt);
            EXPECT_EQ(error.value(), std::nullopt);
        }
    }
}

}  // namespace
}  // namespace vexo
