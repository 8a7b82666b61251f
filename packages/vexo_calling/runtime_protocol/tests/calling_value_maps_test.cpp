#include "vexo_calling/runtime_protocol/calling_value_maps.h"

#include <gtest/gtest.h>

#include "vexo_calling/runtime_protocol/tests/runtime_test_support.h"

namespace vexo {
namespace {

using runtime_test::expectRaised;
using runtime_test::kLocal;
using runtime_test::kMicros;
using runtime_test::kUtc;
using runtime_test::Raised;
using runtime_test::RoundTrip;
using runtime_test::sampleRequest;
using runtime_test::sampleRequestMap;
using runtime_test::with;
using runtime_test::without;
using value::Value;

CallingFailure sampleFailure() {
    return CallingFailure("call.invalid_transition", CallingFailureKind::invalidState, "Call cannot move.",
                          true, TextMap{{"from", "terminated"}, {"to", "active"}});
}

Value sampleFailureMap() {
    return Value::map({{"kind", "invalidState"},
                       {"code", "call.invalid_transition"},
                       {"message", "Call cannot move."},
                       {"recoverable", true},
                       {"details", Value::map({{"from", "terminated"}, {"to", "active"}})}});
}

Value sampleHeadersMap() {
    return Value::map({{"x-queue", Value::list({"7", "8"})}, {"x-empty", Value::list({})}});
}

SignalingHeaders sampleHeaders() {
    return SignalingHeaders({{"X-Queue", {"7", "8"}}, {"x-empty", {}}});
}

Value sampleEventMap() {
    return Value::map({
        {"sequence", 4},
        {"occurredAtMicros", kMicros},
        {"callId", "incoming-1"},
        {"state", "incoming"},
        {"remoteDescription", Value::map({{"type", "offer"}, {"sdp", "v=0\r\n"}})},
        {"statusCode", 180},
        {"reason", "Ringing"},
        {"endReason", "remoteHangup"},
        {"failure", sampleFailureMap()},
        {"signalingMetadata",
         Value::map({{"dialog", Value::map({{"callId", "abc"}, {"localTag", "l1"}, {"remoteTag", "r1"}})},
                     {"headers", sampleHeadersMap()}})},
        {"remoteTarget", Value::map({{"address", "sip:200@pbx"}, {"displayName", "Desk"}})},
        {"remoteOfferCSeq", 12},
        {"remotelyHeld", false},
    });
}

Value sampleIncomingMap() {
    return Value::map(
        {{"id", "m1"},
         {"sender", Value::map({{"value", "sip:100@pbx"}, {"displayName", nullptr}})},
         {"recipient", Value::map({{"value", "sip:200@pbx"}, {"displayName", "Desk"}})},
         {"body", "hello"},
         {"contentType", "text/plain"},
         {"receivedAtMicros", kMicros},
         {"receivedAtIsUtc", true},
         {"headers", Value::map({{"x-kind", Value::list({"note"})}})},
         {"relatedDialog", Value::map({{"callId", "m1"}, {"localTag", "to"}, {"remoteTag", "from"}})}});
}

Value sampleDiagnosticMap() {
    return Value::map({{"occurredAtMicros", kMicros},
                       {"severity", "error"},
                       {"category", "transport"},
                       {"message", "Connection lost."},
                       {"error", "Bad state: closed"},
                       {"stackTrace", "#0 main"}});
}

template <class T>
RoundTrip roundTrip(const char *name, const T &value, Value (*encode)(const T &), T (*decode)(const Value &),
                    Value expected) {
    return {name, encode(value), expected, encode(decode(expected))};
}

TEST(CallingValueMaps, EveryValueEncodesInKeyOrderAndDecodesBackToTheSameMap) {
    RegistrationSnapshot registration{.state = RegistrationState::registered,
                                      .sequence = 3,
                                      .occurredAt = kLocal,
                                      .cSeq = 7,
                                      .registeredAt = kLocal,
                                      .expiresAt = kLocal.add(std::chrono::seconds(300)),
                                      .failure = sampleFailure(),
                                      .recoveryAttempt = 1,
                                      .totalRecoveryAttempts = 2};
    SignalingConnectionSnapshot connection{.state = SignalingConnectionState::reconnecting,
                                           .sequence = 5,
                                           .occurredAt = kLocal,
                                           .recoveryAttempt = 2,
                                           .totalRecoveryAttempts = 4,
                                           .failure = sampleFailure()};
    CallSignalingEvent event{
        .sequence = 4,
        .occurredAt = kLocal,
        .callId = CallId("incoming-1"),
        .state = CallSignalingState::incoming,
        .remoteDescription = SessionDescription(SessionDescriptionType::offer, "v=0\r\n"),
        .statusCode = 180,
        .reason = QStringLiteral("Ringing"),
        .endReason = CallEndReason::remoteHangup,
        .failure = sampleFailure(),
        .signalingMetadata = CallSignalingMetadata(SignalingDialogId("abc", "l1", "r1"), sampleHeaders()),
        .remoteTarget = CallTarget("sip:200@pbx", "Desk"),
        .remoteOfferCSeq = 12,
        .remotelyHeld = false};
    const IncomingCallingMessage incoming(
        {.id = "m1",
         .sender = CallingMessageAddress("sip:100@pbx"),
         .recipient = CallingMessageAddress("sip:200@pbx", QStringLiteral("Desk")),
         .body = "hello",
         .contentType = "text/plain",
         .receivedAt = kUtc,
         .headers = SignalingHeaders({{"X-Kind", {"note"}}}),
         .relatedDialog = SignalingDialogId("m1", "to", "from")});
    const IncomingCallingMessage bareIncoming({.id = "m1",
                                               .sender = CallingMessageAddress("sip:100@pbx"),
                                               .body = "",
                                               .contentType = "text/plain",
                                               .receivedAt = kLocal});
    const CallingMessageReceipt receipt{.id = "m2",
                                        .request = sampleRequest(),
                                        .completedAt = kUtc,
                                        .statusCode = 202,
                                        .reason = QStringLiteral("Accepted")};
    const CallingDiagnostic diagnostic{.occurredAt = kLocal,
                                       .severity = CallingDiagnosticSeverity::error,
                                       .category = CallingDiagnosticCategory::transport,
                                       .message = "Connection lost.",
                                       .error = QStringLiteral("Bad state: closed"),
                                       .stackTrace = QStringLiteral("#0 main")};
    CallSignalingEvent bareEvent{
        .sequence = 1, .occurredAt = kLocal, .callId = CallId("c1"), .state = CallSignalingState::trying};

    const std::vector<RoundTrip> cases{
        roundTrip("failure", sampleFailure(), encodeCallingFailure, decodeCallingFailure, sampleFailureMap()),
        roundTrip("failure without details", CallingFailure("x.y", CallingFailureKind::internal, "M."),
                  encodeCallingFailure, decodeCallingFailure,
                  Value::map({{"kind", "internal"},
                              {"code", "x.y"},
                              {"message", "M."},
                              {"recoverable", false},
                              {"details", Value::map({})}})),
        roundTrip("session description", SessionDescription(SessionDescriptionType::answer, " v=0\r\n"),
                  encodeSessionDescription, decodeSessionDescription,
                  Value::map({{"type", "answer"}, {"sdp", " v=0\r\n"}})),
        roundTrip("call target", CallTarget("sip:100@pbx", "Desk"), encodeCallTarget, decodeCallTarget,
                  Value::map({{"address", "sip:100@pbx"}, {"displayName", "Desk"}})),
        roundTrip("call target without a name", CallTarget("sip:100@pbx"), encodeCallTarget, decodeCallTarget,
                  Value::map({{"address", "sip:100@pbx"}, {"displayName", nullptr}})),
        roundTrip("signaling headers", sampleHeaders(), encodeSignalingHeaders, decodeSignalingHeaders,
                  sampleHeadersMap()),
        roundTrip("dialog", SignalingDialogId("abc", "l1"), encodeSignalingDialogId, decodeSignalingDialogId,
                  Value::map({{"callId", "abc"}, {"localTag", "l1"}, {"remoteTag", nullptr}})),
        roundTrip(
            "metadata", CallSignalingMetadata(SignalingDialogId("abc", "l1", "r1"), sampleHeaders()),
            encodeCallSignalingMetadata, decodeCallSignalingMetadata,
            Value::map({{"dialog", Value::map({{"callId", "abc"}, {"localTag", "l1"}, {"remoteTag", "r1"}})},
                        {"headers", sampleHeadersMap()}})),
        roundTrip("metadata without a dialog", CallSignalingMetadata(std::nullopt, {}),
                  encodeCallSignalingMetadata, decodeCallSignalingMetadata,
                  Value::map({{"dialog", nullptr}, {"headers", Value::map({})}})),
        roundTrip("registration snapshot", registration, encodeRegistrationSnapshot,
                  decodeRegistrationSnapshot,
                  Value::map({{"state", "registered"},
                              {"sequence", 3},
                              {"occurredAtMicros", kMicros},
                              {"cSeq", 7},
                              {"registeredAtMicros", kMicros},
                              {"expiresAtMicros", kMicros + 300'000'000},
                              {"recoveryAttempt", 1},
                              {"totalRecoveryAttempts", 2},
                              {"failure", sampleFailureMap()}})),
        roundTrip("initial registration snapshot", RegistrationSnapshot{}, encodeRegistrationSnapshot,
                  decodeRegistrationSnapshot,
                  Value::map({{"state", "stopped"},
                              {"sequence", 0},
                              {"occurredAtMicros", nullptr},
                              {"cSeq", 0},
                              {"registeredAtMicros", nullptr},
                              {"expiresAtMicros", nullptr},
                              {"recoveryAttempt", 0},
                              {"totalRecoveryAttempts", 0},
                              {"failure", nullptr}})),
        roundTrip("connection snapshot", connection, encodeSignalingConnectionSnapshot,
                  decodeSignalingConnectionSnapshot,
                  Value::map({{"state", "reconnecting"},
                              {"sequence", 5},
                              {"occurredAtMicros", kMicros},
                              {"recoveryAttempt", 2},
                              {"totalRecoveryAttempts", 4},
                              {"failure", sampleFailureMap()}})),
        roundTrip("call event", event, encodeCallSignalingEvent, decodeCallSignalingEvent, sampleEventMap()),
        roundTrip("bare call event", bareEvent, encodeCallSignalingEvent, decodeCallSignalingEvent,
                  Value::map({{"sequence", 1},
                              {"occurredAtMicros", kMicros},
                              {"callId", "c1"},
                              {"state", "trying"},
                              {"remoteDescription", nullptr},
                              {"statusCode", nullptr},
                              {"reason", nullptr},
                              {"endReason", nullptr},
                              {"failure", nullptr},
                              {"signalingMetadata", nullptr},
                              {"remoteTarget", nullptr},
                              {"remoteOfferCSeq", nullptr},
                              {"remotelyHeld", nullptr}})),
        roundTrip("message address", CallingMessageAddress("sip:1@pbx", QStringLiteral("One")),
                  encodeCallingMessageAddress, decodeCallingMessageAddress,
                  Value::map({{"value", "sip:1@pbx"}, {"displayName", "One"}})),
        roundTrip("message request", sampleRequest(), encodeCallingMessageRequest,
                  decodeCallingMessageRequest, sampleRequestMap()),
        roundTrip("message receipt", receipt, encodeCallingMessageReceipt, decodeCallingMessageReceipt,
                  Value::map({{"id", "m2"},
                              {"request", sampleRequestMap()},
                              {"completedAtMicros", kMicros},
                              {"completedAtIsUtc", true},
                              {"statusCode", 202},
                              {"reason", "Accepted"}})),
        roundTrip("incoming message", incoming, encodeIncomingCallingMessage, decodeIncomingCallingMessage,
                  sampleIncomingMap()),
        roundTrip("bare incoming message", bareIncoming, encodeIncomingCallingMessage,
                  decodeIncomingCallingMessage,
                  Value::map({{"id", "m1"},
                              {"sender", Value::map({{"value", "sip:100@pbx"}, {"displayName", nullptr}})},
                              {"recipient", nullptr},
                              {"body", ""},
                              {"contentType", "text/plain"},
                              {"receivedAtMicros", kMicros},
                              {"receivedAtIsUtc", false},
                              {"headers", Value::map({})},
                              {"relatedDialog", nullptr}})),
        roundTrip("diagnostic", diagnostic, encodeCallingDiagnostic, decodeCallingDiagnostic,
                  sampleDiagnosticMap()),
        roundTrip("bare diagnostic", CallingDiagnostic{.occurredAt = kLocal, .message = "m"},
                  encodeCallingDiagnostic, decodeCallingDiagnostic,
                  Value::map({{"occurredAtMicros", kMicros},
                              {"severity", "info"},
                              {"category", "runtime"},
                              {"message", "m"},
                              {"error", nullptr},
                              {"stackTrace", nullptr}})),
    };
    runtime_test::expectRoundTrips(cases);
}

TEST(CallingValueMaps, DecodedValuesHoldTheFieldsOfTheMap) {
    const CallingFailure failure = decodeCallingFailure(sampleFailureMap());
    EXPECT_EQ(failure.kind(), CallingFailureKind::invalidState);
    EXPECT_EQ(failure.code(), "call.invalid_transition");
    EXPECT_TRUE(failure.recoverable());
    EXPECT_EQ(failure.details(), (TextMap{{"from", "terminated"}, {"to", "active"}}));

    const CallSignalingEvent event = decodeCallSignalingEvent(sampleEventMap());
    EXPECT_EQ(event.occurredAt, kLocal);  // local time unless the map says otherwise
    EXPECT_EQ(event.callId, CallId("incoming-1"));
    EXPECT_EQ(event.remoteTarget, CallTarget("sip:200@pbx", "Desk"));
    EXPECT_EQ(event.signalingMetadata->headers(), sampleHeaders());
    EXPECT_EQ(event.remotelyHeld, false);
}

TEST(CallingValueMaps, LenientKeysDecodeToTheirDefaults) {
    const Value failure = sampleFailureMap();
    EXPECT_FALSE(decodeCallingFailure(with(failure, "recoverable", "true")).recoverable());
    EXPECT_FALSE(decodeCallingFailure(with(failure, "recoverable", 1)).recoverable());
    EXPECT_TRUE(decodeCallingFailure(without(failure, "details")).details().isEmpty());
    EXPECT_TRUE(decodeCallingFailure(with(failure, "details", nullptr)).details().isEmpty());

    const Value registration = encodeRegistrationSnapshot(RegistrationSnapshot{.occurredAt = kLocal});
    EXPECT_EQ(decodeRegistrationSnapshot(with(registration, "occurredAtMicros", "soon")).occurredAt,
              std::nullopt);
    EXPECT_EQ(decodeRegistrationSnapshot(without(registration, "occurredAtMicros")).occurredAt, std::nullopt);
    EXPECT_EQ(decodeRegistrationSnapshot(with(registration, "expiresAtMicros", 1.5)).expiresAt, std::nullopt);

    const Value receipt = encodeCallingMessageReceipt(
        {.id = "m", .request = sampleRequest(), .completedAt = kUtc, .statusCode = 200});
    EXPECT_EQ(decodeCallingMessageReceipt(receipt).completedAt, kUtc);
    EXPECT_EQ(decodeCallingMessageReceipt(with(receipt, "completedAtIsUtc", "true")).completedAt, kLocal);
    EXPECT_EQ(decodeIncomingCallingMessage(without(sampleIncomingMap(), "receivedAtIsUtc")).receivedAt(),
              kLocal);

    const Value diagnostic = sampleDiagnosticMap();
    EXPECT_EQ(decodeCallingDiagnostic(without(diagnostic, "occurredAtMicros")).occurredAt,
              DateTime::fromMicrosecondsSinceEpoch(0));
    EXPECT_EQ(decodeCallingDiagnostic(with(diagnostic, "occurredAtMicros", "now")).occurredAt,
              DateTime::fromMicrosecondsSinceEpoch(0));
    EXPECT_EQ(decodeCallingDiagnostic(with(diagnostic, "stackTrace", nullptr)).stackTrace, std::nullopt);
    EXPECT_EQ(decodeCallingDiagnostic(diagnostic).runtimeState, std::nullopt);
    EXPECT_EQ(decodeCallingDiagnostic(diagnostic).ping, std::nullopt);

    const Value metadata = Value::map({{"headers", nullptr}});
    EXPECT_TRUE(decodeCallSignalingMetadata(metadata).headers().isEmpty());
    EXPECT_EQ(decodeCallSignalingMetadata(metadata).dialog(), std::nullopt);
}

TEST(CallingValueMaps, MalformedMapsFailWithTheProtocolsTexts) {
    struct Case {
        const char *name;
        std::function<void()> decode;
        Raised raised;
        const char *message;
    };
    const Value failure = sampleFailureMap();
    const Value event = sampleEventMap();
    const Value registration = encodeRegistrationSnapshot(RegistrationSnapshot{});
    const Value connection = encodeSignalingConnectionSnapshot(SignalingConnectionSnapshot{});
    const std::vector<Case> cases{
        {"failure without kind", [&] { decodeCallingFailure(without(failure, "kind")); }, Raised::format,
         "Runtime field kind must be a string."},
        {"failure of an unknown kind", [&] { decodeCallingFailure(with(failure, "kind", "fatal")); },
         Raised::argument, "No enum value with that name"},
        {"failure code of another kind", [&] { decodeCallingFailure(with(failure, "code", 5)); },
         Raised::format, "Runtime field code must be a string."},
        {"failure without message", [&] { decodeCallingFailure(without(failure, "message")); },
         Raised::format, "Runtime field message must be a string."},
        {"failure details not a map", [&] { decodeCallingFailure(with(failure, "details", "x")); },
         Raised::format, "Runtime field headers must be a map."},
        {"failure detail not a string",
         [&] {
             decodeCallingFailure(with(failure, "details", Value::map({{"from", 1}})));
         },
         Raised::format, "Runtime field header value must be a string."},
        {"description of an unknown type",
         [] {
             decodeSessionDescription(Value::map({{"type", "pranswer"}, {"sdp", "v=0"}}));
         },
         Raised::argument, "No enum value with that name"},
        {"blank SDP",
         [] {
             decodeSessionDescription(Value::map({{"type", "offer"}, {"sdp", "\r\n"}}));
         },
         Raised::argument, "SDP must not be empty."},
        {"SDP missing",
         [] {
             decodeSessionDescription(Value::map({{"type", "offer"}}));
         },
         Raised::format, "Runtime field sdp must be a string."},
        {"target without address",
         [] {
             decodeCallTarget(Value::map({{"displayName", "Desk"}}));
         },
         Raised::format, "Runtime field address must be a string."},
        {"blank target",
         [] {
             decodeCallTarget(Value::map({{"address", "  "}}));
         },
         Raised::argument, "Call target must not be empty."},
        {"display name of another kind",
         [] {
             decodeCallTarget(Value::map({{"address", "sip:1@pbx"}, {"displayName", 7}}));
         },
         Raised::type, ""},
        {"header values not a list",
         [] {
             decodeSignalingHeaders(Value::map({{"x-a", "1"}}));
         },
         Raised::format, "Runtime field header values must be a list."},
        {"header value not a string",
         [] {
             decodeSignalingHeaders(Value::map({{"x-a", Value::list({"1", 2})}}));
         },
         Raised::format, "Runtime field header values must be a string."},
        {"header name no token",
         [] {
             decodeSignalingHeaders(Value::map({{"x a", Value::list({})}}));
         },
         Raised::argument, "Header name is not a valid signaling token."},
        {"metadata headers not a map",
         [] {
             decodeCallSignalingMetadata(Value::map({{"headers", 1}}));
         },
         Raised::format, "Runtime field headers must be a map."},
        {"blank dialog Call-ID",
         [] {
             decodeSignalingDialogId(Value::map({{"callId", " "}}));
         },
         Raised::argument, "Signaling Call-ID must not be empty."},
        {"dialog tag of another kind",
         [] {
             decodeSignalingDialogId(Value::map({{"callId", "a"}, {"localTag", true}}));
         },
         Raised::type, ""},
        {"registration of an unknown state",
         [&] { decodeRegistrationSnapshot(with(registration, "state", "gone")); }, Raised::argument,
         "No enum value with that name"},
        {"registration without cSeq", [&] { decodeRegistrationSnapshot(without(registration, "cSeq")); },
         Raised::format, "Runtime field cSeq must be an integer."},
        {"registration failure not a map",
         [&] { decodeRegistrationSnapshot(with(registration, "failure", "x")); }, Raised::type, ""},
        {"connection sequence of another kind",
         [&] { decodeSignalingConnectionSnapshot(with(connection, "sequence", "1")); }, Raised::format,
         "Runtime field sequence must be an integer."},
        {"event without time", [&] { decodeCallSignalingEvent(without(event, "occurredAtMicros")); },
         Raised::format, "Runtime field occurredAtMicros must be an integer."},
        {"event with a blank call ID", [&] { decodeCallSignalingEvent(with(event, "callId", " ")); },
         Raised::argument, "Call ID must not be empty."},
        {"event of an unknown state", [&] { decodeCallSignalingEvent(with(event, "state", "parked")); },
         Raised::argument, "No enum value with that name"},
        {"event of an unknown end reason",
         [&] { decodeCallSignalingEvent(with(event, "endReason", "bored")); }, Raised::argument,
         "No enum value with that name"},
        {"remotelyHeld not a boolean", [&] { decodeCallSignalingEvent(with(event, "remotelyHeld", "yes")); },
         Raised::type, ""},
        {"blank message address",
         [] {
             decodeCallingMessageAddress(Value::map({{"value", " "}}));
         },
         Raised::argument, "Message address must not be empty."},
        {"request without recipient",
         [] { decodeCallingMessageRequest(without(sampleRequestMap(), "recipient")); }, Raised::format,
         "Runtime field recipient must be a map."},
        {"request with a blank content type",
         [] { decodeCallingMessageRequest(with(sampleRequestMap(), "contentType", "")); }, Raised::argument,
         "Message content type must not be empty."},
        {"receipt without status",
         [] {
             decodeCallingMessageReceipt(
                 Value::map({{"id", "m"}, {"request", sampleRequestMap()}, {"completedAtMicros", 1}}));
         },
         Raised::format, "Runtime field statusCode must be an integer."},
        {"incoming message with a blank id and content type",
         [] { decodeIncomingCallingMessage(with(with(sampleIncomingMap(), "id", " "), "contentType", " ")); },
         Raised::argument, "Message ID must not be empty."},
        {"incoming message without reception time",
         [] { decodeIncomingCallingMessage(without(sampleIncomingMap(), "receivedAtMicros")); },
         Raised::format, "Runtime field receivedAtMicros must be an integer."},
        {"diagnostic of an unknown severity",
         [] { decodeCallingDiagnostic(with(sampleDiagnosticMap(), "severity", "fatal")); }, Raised::argument,
         "No enum value with that name"},
        {"diagnostic without category",
         [] { decodeCallingDiagnostic(without(sampleDiagnosticMap(), "category")); }, Raised::format,
         "Runtime field category must be a string."},
        {"diagnostic stack trace of another kind",
         [] { decodeCallingDiagnostic(with(sampleDiagnosticMap(), "stackTrace", 3)); }, Raised::format,
         "Runtime field stackTrace must be a string."},
        {"diagnostic error of another kind",
         [] { decodeCallingDiagnostic(with(sampleDiagnosticMap(), "error", 3)); }, Raised::type, ""},
        {"event reason of another kind", [&] { decodeCallSignalingEvent(with(event, "reason", 3)); },
         Raised::type, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectRaised(c.decode, c.raised, QString::fromUtf8(c.message));
    }
}

}  // namespace
}  // namespace vexo
