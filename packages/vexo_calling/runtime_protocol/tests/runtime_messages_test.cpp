#include "vexo_calling/runtime_protocol/runtime_messages.h"

#include <gtest/gtest.h>

#include <limits>

#include "vexo_calling/contracts/testing/sample_calling_configuration.h"
#include "vexo_calling/runtime_protocol/calling_value_maps.h"
#include "vexo_calling/runtime_protocol/runtime_message_fields.h"
#include "vexo_calling/runtime_protocol/runtime_protocol.h"
#include "vexo_calling/runtime_protocol/tests/runtime_test_support.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using runtime_test::kLocal;
using runtime_test::kMicros;
using runtime_test::kUtc;
using runtime_test::RoundTrip;
using runtime_test::sampleRequest;
using runtime_test::sampleRequestMap;
using runtime_test::with;
using runtime_test::without;
using testing::sampleCallingConfiguration;
using value::Value;

class DiscardingEndpoint : public value::PortEndpoint {
public:
    void deliver(Value) override {}
};

SessionDescription offer() {
    return SessionDescription(SessionDescriptionType::offer, "v=0\r\n");
}
Value offerMap() {
    return Value::map({{"type", "offer"}, {"sdp", "v=0\r\n"}});
}

const IncomingCallAdmissionPolicy kPolicy(false, IncomingCallRejectionReason::declined, 2, true);

RuntimeCommandMessage command(qint64 requestId, RuntimeCommand command) {
    return {requestId, std::move(command)};
}

RoundTrip fromApplication(const char *name, const ApplicationToWorkerMessage &message, Value expected) {
    const auto decoded = decodeApplicationToWorkerMessage(expected);
    return {name, encodeRuntimeMessage(message), expected,
            decoded ? encodeRuntimeMessage(*decoded) : Value("ignored")};
}

RoundTrip fromWorker(const char *name, const WorkerToApplicationMessage &message, Value expected) {
    const auto decoded = decodeWorkerToApplicationMessage(expected);
    return {name, encodeRuntimeMessage(message), expected,
            decoded ? encodeRuntimeMessage(*decoded) : Value("ignored")};
}

TEST(RuntimeMessages, EveryApplicationMessageEncodesInKeyOrderAndDecodesOnTheWorker) {
    const CallingAccessToken token("abc.def", "bearer", kUtc);
    const std::vector<RoundTrip> cases{
        fromApplication(
            "register", command(1, RegisterCommand{sampleCallingConfiguration()}),
            Value::map({{"type", "register"},
                        {"requestId", 1},
                        {"configuration", encodeCallingConfiguration(sampleCallingConfiguration())},
                        {"sipAuthorizationDiagnosticMode", "fullyRedacted"}})),
        fromApplication(
            "register, masked",
            command(1,
                    RegisterCommand{
                        sampleCallingConfiguration(),
                        CallingSipAuthorizationDiagnosticMode::maskedDynamicRegisterBearerTokenEdges}),
            Value::map({{"type", "register"},
                        {"requestId", 1},
                        {"configuration", encodeCallingConfiguration(sampleCallingConfiguration())},
                        {"sipAuthorizationDiagnosticMode", "maskedDynamicRegisterBearerTokenEdges"}})),
        fromApplication("stopRegistration", command(2, StopRegistrationCommand{}),
                        Value::map({{"type", "stopRegistration"}, {"requestId", 2}})),
        fromApplication("setIncomingCallAdmissionPolicy",
                        command(3, SetIncomingCallAdmissionPolicyCommand{kPolicy}),
                        Value::map({{"type", "setIncomingCallAdmissionPolicy"},
                                    {"requestId", 3},
                                    {"policy", Value::map({{"enabled", false},
                                                           {"disabledReason", "declined"},
                                                           {"maxConcurrentIncomingCalls", 2},
                                                           {"rejectWhenAnyLiveCallExists", true}})}})),
        fromApplication(
            "startOutgoingCall",
            command(4, StartOutgoingCallCommand{CallId("c1"), CallTarget("sip:200@pbx", "Desk"), offer(),
                                                OutgoingCallOptions(SignalingHeaders({{"X-Queue", {"7"}}}))}),
            Value::map({{"type", "startOutgoingCall"},
                        {"requestId", 4},
                        {"callId", "c1"},
                        {"target", Value::map({{"address", "sip:200@pbx"}, {"displayName", "Desk"}})},
                        {"description", offerMap()},
                        {"headers", Value::map({{"x-queue", Value::list({"7"})}})}})),
        fromApplication("answerIncomingCall", command(5, AnswerIncomingCallCommand{CallId("c1"), offer()}),
                        Value::map({{"type", "answerIncomingCall"},
                                    {"requestId", 5},
                                    {"callId", "c1"},
                                    {"description", offerMap()}})),
        fromApplication("rejectIncomingCall",
                        command(6, RejectIncomingCallCommand{CallId("c1"), CallRejectReason::notAcceptable}),
                        Value::map({{"type", "rejectIncomingCall"},
                                    {"requestId", 6},
                                    {"callId", "c1"},
                                    {"rejectReason", "notAcceptable"}})),
        fromApplication("cancelCall", command(7, CancelCallCommand{CallId("c1")}),
                        Value::map({{"type", "cancelCall"}, {"requestId", 7}, {"callId", "c1"}})),
        fromApplication("hangupCall", command(8, HangupCallCommand{CallId("c1")}),
                        Value::map({{"type", "hangupCall"}, {"requestId", 8}, {"callId", "c1"}})),
        fromApplication("setCallHeld",
                        command(9, SetCallHeldCommand{CallId("c1"), offer(), true, false, kUtc}),
                        Value::map({{"type", "setCallHeld"},
                                    {"requestId", 9},
                                    {"callId", "c1"},
                                    {"description", offerMap()},
                                    {"held", true},
                                    {"refresh", false},
                                    {"operationDeadlineMicros", kMicros}})),
        fromApplication("cancelCallHeld", command(9, CancelCallHeldCommand{CallId("c1")}),
                        Value::map({{"type", "cancelCallHeld"}, {"requestId", 9}, {"callId", "c1"}})),
        fromApplication("sendDtmf", command(10, SendDtmfCommand{CallId("c1"), "#"}),
                        Value::map(
                            {{"type", "sendDtmf"}, {"requestId", 10}, {"callId", "c1"}, {"tone", "#"}})),
        fromApplication("answerRemoteOffer", command(11, AnswerRemoteOfferCommand{CallId("c1"), 3, offer()}),
                        Value::map({{"type", "answerRemoteOffer"},
                                    {"requestId", 11},
                                    {"callId", "c1"},
                                    {"remoteOfferCSeq", 3},
                                    {"description", offerMap()}})),
        fromApplication("rejectRemoteOffer",
                        command(12, RejectRemoteOfferCommand{CallId("c1"), 3, 488, "Not Acceptable Here"}),
                        Value::map({{"type", "rejectRemoteOffer"},
                                    {"requestId", 12},
                                    {"callId", "c1"},
                                    {"remoteOfferCSeq", 3},
                                    {"statusCode", 488},
                                    {"reason", "Not Acceptable Here"}})),
        fromApplication("attendedTransfer", command(13, AttendedTransferCommand{CallId("c1"), CallId("c2")}),
                        Value::map({{"type", "attendedTransfer"},
                                    {"requestId", 13},
                                    {"primaryCallId", "c1"},
                                    {"consultationCallId", "c2"}})),
        fromApplication(
            "sendMessage", command(14, SendMessageCommand{sampleRequest()}),
            Value::map(
                {{"type", "sendMessage"}, {"requestId", 14}, {"applicationMessage", sampleRequestMap()}})),
        fromApplication("ping", PingMessage{14, kLocal},
                        Value::map({{"type", "ping"}, {"sequence", 14}, {"sentAtMicros", kMicros}})),
        fromApplication("stop", StopMessage{}, Value::map({{"type", "stop"}})),
        fromApplication("tokenResponse", TokenResponseMessage{1, 2, token},
                        Value::map({{"type", "tokenResponse"},
                                    {"requestId", 1},
                                    {"tokenGeneration", 2},
                                    {"tokenValue", "abc.def"},
                                    {"tokenScheme", "Bearer"},
                                    {"tokenExpiresAtMicros", kMicros}})),
        fromApplication("tokenResponse without expiry",
                        TokenResponseMessage{1, 2, CallingAccessToken("t", "Bearer")},
                        Value::map({{"type", "tokenResponse"},
                                    {"requestId", 1},
                                    {"tokenGeneration", 2},
                                    {"tokenValue", "t"},
                                    {"tokenScheme", "Bearer"},
                                    {"tokenExpiresAtMicros", nullptr}})),
        fromApplication("tokenFailure", TokenFailureMessage{1, 2, "provider_missing"},
                        Value::map({{"type", "tokenFailure"},
                                    {"requestId", 1},
                                    {"tokenGeneration", 2},
                                    {"tokenFailureCode", "provider_missing"}})),
    };
    runtime_test::expectRoundTrips(cases);
}

TEST(RuntimeMessages, EveryWorkerMessageEncodesInKeyOrderAndDecodesOnTheApplicationSide) {
    const value::PortHandle port(std::make_shared<DiscardingEndpoint>());
    const CallingFailure failure("call.not_found", CallingFailureKind::notFound, "Call c1 does not exist.");
    const RegistrationSnapshot registration{
        .state = RegistrationState::registered, .sequence = 2, .occurredAt = kLocal};
    const SignalingConnectionSnapshot connection{.state = SignalingConnectionState::connected, .sequence = 1};
    const CallSignalingEvent event{
        .sequence = 1, .occurredAt = kLocal, .callId = CallId("c1"), .state = CallSignalingState::ringing};
    const IncomingCallingMessage incoming({.id = "m1",
                                           .sender = CallingMessageAddress("sip:200@pbx"),
                                           .body = "hi",
                                           .contentType = "text/plain",
                                           .receivedAt = kUtc});
    const CallingMessageReceipt receipt{
        .id = "m2", .request = sampleRequest(), .completedAt = kLocal, .statusCode = 202};
    const CallingDiagnostic diagnostic{.occurredAt = kLocal,
                                       .severity = CallingDiagnosticSeverity::warning,
                                       .category = CallingDiagnosticCategory::sip,
                                       .message = "OUTGOING REGISTER"};
    const std::vector<RoundTrip> cases{
        fromWorker("ready", ReadyMessage{3, port},
                   Value::map({{"type", "ready"}, {"protocolVersion", 3}, {"commandPort", port}})),
        fromWorker("pong", PongMessage{14, kLocal, kLocal.add(1ms), kLocal.add(2ms)},
                   Value::map({{"type", "pong"},
                               {"sequence", 14},
                               {"sentAtMicros", kMicros},
                               {"receivedAtMicros", kMicros + 1000},
                               {"respondedAtMicros", kMicros + 2000}})),
        fromWorker("registrationSnapshot", RegistrationSnapshotMessage{registration},
                   Value::map({{"type", "registrationSnapshot"},
                               {"snapshot", encodeRegistrationSnapshot(registration)}})),
        fromWorker("signalingConnectionSnapshot", SignalingConnectionSnapshotMessage{connection},
                   Value::map({{"type", "signalingConnectionSnapshot"},
                               {"snapshot", encodeSignalingConnectionSnapshot(connection)}})),
        fromWorker("callEvent", CallEventMessage{event},
                   Value::map({{"type", "callEvent"}, {"snapshot", encodeCallSignalingEvent(event)}})),
        fromWorker("incomingMessage", IncomingApplicationMessage{incoming},
                   Value::map({{"type", "incomingMessage"},
                               {"applicationMessage", encodeIncomingCallingMessage(incoming)}})),
        fromWorker("messageReceipt", MessageReceiptMessage{14, receipt},
                   Value::map({{"type", "messageReceipt"},
                               {"requestId", 14},
                               {"receipt", encodeCallingMessageReceipt(receipt)}})),
        fromWorker("diagnostic", DiagnosticMessage{diagnostic},
                   Value::map({{"type", "diagnostic"}, {"diagnostic", encodeCallingDiagnostic(diagnostic)}})),
        fromWorker("diagnostics", DiagnosticsMessage{{diagnostic, diagnostic}},
                   Value::map({{"type", "diagnostics"},
                               {"diagnostics", Value::list({encodeCallingDiagnostic(diagnostic),
                                                            encodeCallingDiagnostic(diagnostic)})}})),
        fromWorker("commandCompleted", CommandCompletedMessage{7},
                   Value::map({{"type", "commandCompleted"}, {"requestId", 7}})),
        fromWorker(
            "commandFailed", CommandFailedMessage{7, failure},
            Value::map(
                {{"type", "commandFailed"}, {"requestId", 7}, {"failure", encodeCallingFailure(failure)}})),
        fromWorker(
            "tokenRequest",
            TokenRequestMessage{1, 1, kUtc, CallingTokenRequest(CallingTokenRequestReason::call, true)},
            Value::map({{"type", "tokenRequest"},
                        {"requestId", 1},
                        {"tokenGeneration", 1},
                        {"tokenDeadlineMicros", kMicros},
                        {"tokenReason", "call"},
                        {"tokenForceRefresh", true}})),
        fromWorker("stopped", StoppedMessage{}, Value::map({{"type", "stopped"}})),
    };
    runtime_test::expectRoundTrips(cases);
}

TEST(RuntimeMessages, TimesAreReadInUtcWhereTheProtocolSaysSo) {
    const auto hold = decodeApplicationToWorkerMessage(
        encodeRuntimeMessage(command(9, SetCallHeldCommand{CallId("c1"), offer(), true, false, kUtc})));
    const auto &held = std::get<SetCallHeldCommand>(std::get<RuntimeCommandMessage>(*hold).command);
    EXPECT_EQ(held.operationDeadline, kUtc);

    const auto request =
        decodeWorkerToApplicationMessage(encodeRuntimeMessage(TokenRequestMessage{1, 1, kUtc, std::nullopt}));
    EXPECT_EQ(std::get<TokenRequestMessage>(*request).tokenDeadline, kUtc);

    const auto pong =
        decodeWorkerToApplicationMessage(encodeRuntimeMessage(PongMessage{1, kLocal, kLocal, kLocal}));
    EXPECT_EQ(std::get<PongMessage>(*pong).receivedAt, kLocal);
}

TEST(RuntimeMessages, StartOutgoingCallRebuildsTheOptionsFromTheHeaders) {
    const auto decoded = decodeApplicationToWorkerMessage(encodeRuntimeMessage(command(
        4, StartOutgoingCallCommand{CallId("c1"), CallTarget("sip:200@pbx"), offer(),
                                    OutgoingCallOptions(SignalingHeaders({{"X-Queue", {"7"}}}), true)})));
    const auto &start = std::get<StartOutgoingCallCommand>(std::get<RuntimeCommandMessage>(*decoded).command);
    EXPECT_EQ(start.options.headers(), SignalingHeaders({{"x-queue", {"7"}}}));
    EXPECT_FALSE(start.options.deferOutboundAudioRecoveryUntilApplicationReady());
}

struct Malformed {
    const char *name;
    Value message;
    const char *text;  // message() of the RuntimeMessageFormatError
};

void expectMalformedCommand(const Malformed &c) {
    SCOPED_TRACE(c.name);
    try {
        decodeApplicationToWorkerMessage(c.message);
        ADD_FAILURE() << "decoded";
    } catch (const RuntimeMessageFormatError &error) {
        EXPECT_EQ(error.message(), QString::fromUtf8(c.text));
        EXPECT_EQ(error.messageType(), c.message.find("type")->asString());
        EXPECT_EQ(error.requestId(), c.message.find("requestId")->asInt());
        EXPECT_TRUE(error.toString().endsWith(" (runtime message " + error.messageType() + ")"))
            << error.toString().toStdString();
        const CallingFailure failure = runtimeCommandFailure(std::current_exception());
        EXPECT_EQ(failure.code(), "runtime.invalid_command");
        EXPECT_EQ(failure.kind(), CallingFailureKind::protocol);
        EXPECT_EQ(failure.message(), "The SIP runtime command is invalid.");
    }
}

TEST(RuntimeMessages, MalformedCommandsFailWithTheirOwnTextAndBecomeInvalidCommandFailures) {
    const auto map = [](const char *type, std::vector<std::pair<QString, Value>> keys) {
        keys.insert(keys.begin(), {{"type", type}, {"requestId", 5}});
        return Value::map(std::move(keys));
    };
    const Value hold = map("setCallHeld", {{"callId", "c1"},
                                           {"description", offerMap()},
                                           {"held", true},
                                           {"refresh", false},
                                           {"operationDeadlineMicros", kMicros}});
    const Value start = map("startOutgoingCall", {{"callId", "c1"},
                                                  {"target", Value::map({{"address", "sip:2@pbx"}})},
                                                  {"description", offerMap()},
                                                  {"headers", Value::map({})}});
    const std::vector<Malformed> cases{
        {"register without configuration", map("register", {}), "Runtime registration config is missing."},
        {"register with a configuration of another kind", map("register", {{"configuration", "x"}}),
         "Runtime registration config is missing."},
        {"register with a broken configuration", map("register", {{"configuration", Value::map({})}}),
         "Runtime field authorization must be a map."},
        {"policy missing", map("setIncomingCallAdmissionPolicy", {}),
         "Runtime incoming-call policy is missing."},
        {"policy without a reason",
         map("setIncomingCallAdmissionPolicy", {{"policy", Value::map({{"enabled", true}})}}),
         "Runtime field disabledReason must be a string."},
        {"answer without description", map("answerIncomingCall", {{"callId", "c1"}}),
         "Runtime answer command is malformed."},
        {"answer with a call ID of another kind",
         map("answerIncomingCall", {{"callId", 1}, {"description", offerMap()}}),
         "Runtime answer command is malformed."},
        {"answer with an unknown description type",
         map("answerIncomingCall",
             {{"callId", "c1"}, {"description", Value::map({{"type", "x"}, {"sdp", "v=0"}})}}),
         "No enum value with that name"},
        {"reject without reason", map("rejectIncomingCall", {{"callId", "c1"}}),
         "Runtime reject command is malformed."},
        {"reject with an unknown reason",
         map("rejectIncomingCall", {{"callId", "c1"}, {"rejectReason", "rude"}}),
         "No enum value with that name"},
        {"call without headers", without(start, "headers"), "Runtime call command is malformed."},
        {"call with a target of another kind", with(start, "target", "sip:2@pbx"),
         "Runtime call command is malformed."},
        {"call with a transport-owned header",
         with(start, "headers", Value::map({{"via", Value::list({"x"})}})),
         "Transport-owned headers cannot be supplied by an application."},
        {"call with a target display name of another kind",
         with(start, "target", Value::map({{"address", "sip:2@pbx"}, {"displayName", 1}})),
         "Runtime field displayName must be a string or null."},
        {"cancel without call ID", map("cancelCall", {}), "Runtime call ID is missing."},
        {"cancel with a blank call ID", map("cancelCall", {{"callId", "  "}}), "Call ID must not be empty."},
        {"hangup with a call ID of another kind", map("hangupCall", {{"callId", true}}),
         "Runtime call ID is missing."},
        {"hold without refresh", without(hold, "refresh"), "Runtime hold command is malformed."},
        {"hold with a deadline of another kind", with(hold, "operationDeadlineMicros", "soon"),
         "Runtime hold command is malformed."},
        {"hold with held of another kind", with(hold, "held", 1), "Runtime hold command is malformed."},
        {"hold with a blank SDP", with(hold, "description", Value::map({{"type", "offer"}, {"sdp", " "}})),
         "SDP must not be empty."},
        {"DTMF without tone", map("sendDtmf", {{"callId", "c1"}}), "Runtime DTMF command is malformed."},
        {"remote answer without CSeq",
         map("answerRemoteOffer", {{"callId", "c1"}, {"description", offerMap()}}),
         "Runtime remote-answer command is malformed."},
        {"remote reject without reason",
         map("rejectRemoteOffer", {{"callId", "c1"}, {"remoteOfferCSeq", 1}, {"statusCode", 488}}),
         "Runtime remote-reject command is malformed."},
        {"MESSAGE without its request", map("sendMessage", {{"applicationMessage", "hi"}}),
         "Runtime MESSAGE command is malformed."},
        {"MESSAGE with a blank content type",
         map("sendMessage", {{"applicationMessage", with(sampleRequestMap(), "contentType", " ")}}),
         "Message content type must not be empty."},
        {"MESSAGE with a transport-owned header",
         map("sendMessage",
             {{"applicationMessage",
               with(sampleRequestMap(), "headers", Value::map({{"Content-Type", Value::list({"x"})}}))}}),
         "Transport-owned headers cannot be supplied by an application."},
        {"transfer without consultation", map("attendedTransfer", {{"primaryCallId", "c1"}}),
         "Runtime transfer command is malformed."},
        {"transfer with a blank primary",
         map("attendedTransfer", {{"primaryCallId", ""}, {"consultationCallId", "c2"}}),
         "Call ID must not be empty."},
    };
    for (const Malformed &c : cases) expectMalformedCommand(c);
}

TEST(RuntimeMessages, TheWorkerIgnoresWhatItCannotAnswer) {
    const struct {
        const char *name;
        Value message;
    } cases[]{
        {"a list", Value::list({"type", "stop"})},
        {"a string", Value("stop")},
        {"a map without type", Value::map({{"requestId", 1}})},
        {"an unknown type", Value::map({{"type", "reboot"}, {"requestId", 1}})},
        {"a command without requestId", Value::map({{"type", "hangupCall"}, {"callId", "c1"}})},
        {"a command with a requestId of another kind",
         Value::map({{"type", "cancelCall"}, {"requestId", "1"}})},
        {"cancelCallHeld without callId", Value::map({{"type", "cancelCallHeld"}, {"requestId", 1}})},
        {"cancelCallHeld with a blank callId",
         Value::map({{"type", "cancelCallHeld"}, {"requestId", 1}, {"callId", " "}})},
        {"cancelCallHeld with a callId of only a byte-order mark",
         Value::map({{"type", "cancelCallHeld"}, {"requestId", 1}, {"callId", QStringLiteral(u"\uFEFF\t")}})},
        {"cancelCallHeld without requestId", Value::map({{"type", "cancelCallHeld"}, {"callId", "c1"}})},
        {"a ping without sentAtMicros", Value::map({{"type", "ping"}, {"sequence", 1}})},
        {"a ping sent at a time no clock holds",
         Value::map(
             {{"type", "ping"}, {"sequence", 1}, {"sentAtMicros", std::numeric_limits<qint64>::max()}})},
        {"a token answer without generation", Value::map({{"type", "tokenFailure"}, {"requestId", 1}})},
        {"a token answer with a requestId of another kind",
         Value::map({{"type", "tokenResponse"}, {"requestId", "1"}, {"tokenGeneration", 1}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeApplicationToWorkerMessage(c.message), std::nullopt);
    }
}

TEST(RuntimeMessages, ATokenResponseThatCannotBecomeATokenDecodesWithoutOne) {
    const Value valid = encodeRuntimeMessage(TokenResponseMessage{1, 2, CallingAccessToken("t", "Bearer")});
    const auto tokenOf = [](const Value &message) {
        return std::get<TokenResponseMessage>(*decodeApplicationToWorkerMessage(message)).token;
    };
    EXPECT_EQ(tokenOf(with(valid, "tokenScheme", "bearer "))->scheme(), "Bearer");
    EXPECT_EQ(tokenOf(with(valid, "tokenValue", "a\nb")), std::nullopt);
    EXPECT_EQ(tokenOf(with(valid, "tokenValue", 1)), std::nullopt);
    EXPECT_EQ(tokenOf(with(valid, "tokenScheme", "Basic")), std::nullopt);
    EXPECT_EQ(tokenOf(without(valid, "tokenScheme")), std::nullopt);
    EXPECT_EQ(tokenOf(with(valid, "tokenExpiresAtMicros", "later")), std::nullopt);
    EXPECT_EQ(tokenOf(with(valid, "tokenExpiresAtMicros", kMicros))->expiresAt(), kUtc);
}

TEST(RuntimeMessages, TheApplicationSideIgnoresMessagesWithoutTheKeysItsHandlerChecks) {
    const struct {
        const char *name;
        Value message;
    } cases[]{
        {"a list", Value::list({})},
        {"an unknown type", Value::map({{"type", "hello"}})},
        {"a type of another kind", Value::map({{"type", 3}})},
        {"a pong with a string sequence", Value::map({{"type", "pong"},
                                                      {"sequence", "1"},
                                                      {"sentAtMicros", 1},
                                                      {"receivedAtMicros", 1},
                                                      {"respondedAtMicros", 1}})},
        {"a snapshot that is no map", Value::map({{"type", "registrationSnapshot"}, {"snapshot", "x"}})},
        {"a connection snapshot missing", Value::map({{"type", "signalingConnectionSnapshot"}})},
        {"a call event that is no map", Value::map({{"type", "callEvent"}, {"snapshot", Value::list({})}})},
        {"a completion without requestId", Value::map({{"type", "commandCompleted"}})},
        {"a failure that is no map",
         Value::map({{"type", "commandFailed"}, {"requestId", 1}, {"failure", "x"}})},
        {"a failure with a requestId of another kind",
         Value::map({{"type", "commandFailed"}, {"requestId", 1.0}, {"failure", Value::map({})}})},
        {"an incoming message that is no map",
         Value::map({{"type", "incomingMessage"}, {"applicationMessage", "hi"}})},
        {"a receipt without requestId",
         Value::map({{"type", "messageReceipt"}, {"receipt", Value::map({})}})},
        {"a receipt that is no map",
         Value::map({{"type", "messageReceipt"}, {"requestId", 1}, {"receipt", 1}})},
        {"a diagnostic that is no map",
         Value::map({{"type", "diagnostic"}, {"diagnostic", Value::list({})}})},
        {"diagnostics that are no list",
         Value::map({{"type", "diagnostics"}, {"diagnostics", Value::map({})}})},
        {"a token request without deadline",
         Value::map({{"type", "tokenRequest"}, {"requestId", 1}, {"tokenGeneration", 1}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeWorkerToApplicationMessage(c.message), std::nullopt);
    }
}

TEST(RuntimeMessages, ReadyKeepsWhatTheHandshakeNeedsToDecide) {
    const value::PortHandle port(std::make_shared<DiscardingEndpoint>());
    const auto ready = [](const Value &message) {
        return std::get<ReadyMessage>(*decodeWorkerToApplicationMessage(message));
    };
    const ReadyMessage old =
        ready(Value::map({{"type", "ready"}, {"protocolVersion", 2}, {"commandPort", port}}));
    EXPECT_EQ(old.protocolVersion, 2);
    EXPECT_EQ(old.commandPort, port);
    const ReadyMessage portless =
        ready(Value::map({{"type", "ready"}, {"protocolVersion", 3}, {"commandPort", "port"}}));
    EXPECT_EQ(portless.protocolVersion, runtimeProtocolVersion);
    EXPECT_EQ(portless.commandPort, std::nullopt);
    EXPECT_EQ(ready(Value::map({{"type", "ready"}, {"protocolVersion", "3"}})).protocolVersion, std::nullopt);
}

TEST(RuntimeMessages, ATokenRequestWithAnUnknownReasonIsStillAnswerable) {
    const Value request = encodeRuntimeMessage(
        TokenRequestMessage{4, 2, kUtc, CallingTokenRequest(CallingTokenRequestReason::registration, false)});
    const auto decoded = std::get<TokenRequestMessage>(
        *decodeWorkerToApplicationMessage(with(request, "tokenReason", "login")));
    EXPECT_EQ(decoded.requestId, 4);
    EXPECT_EQ(decoded.tokenGeneration, 2);
    EXPECT_EQ(decoded.request, std::nullopt);
}

TEST(RuntimeMessages, ValuesThatFailToDecodeOnTheApplicationSideNameTheMessage) {
    const struct {
        const char *name;
        Value message;
        const char *text;
    } cases[]{
        {"registration snapshot of an unknown state",
         Value::map({{"type", "registrationSnapshot"},
                     {"snapshot", with(encodeRegistrationSnapshot({}), "state", "lost")}}),
         "No enum value with that name"},
        {"connection snapshot without sequence",
         Value::map({{"type", "signalingConnectionSnapshot"},
                     {"snapshot", without(encodeSignalingConnectionSnapshot({}), "sequence")}}),
         "Runtime field sequence must be an integer."},
        {"call event with a blank call ID",
         Value::map({{"type", "callEvent"},
                     {"snapshot", with(encodeCallSignalingEvent({.sequence = 1,
                                                                 .occurredAt = kLocal,
                                                                 .callId = CallId("c"),
                                                                 .state = CallSignalingState::held}),
                                       "callId", "")}}),
         "Call ID must not be empty."},
        {"command failure without code",
         Value::map({{"type", "commandFailed"},
                     {"requestId", 3},
                     {"failure",
                      without(encodeCallingFailure(CallingFailure("a.b", CallingFailureKind::timeout, "M.")),
                              "code")}}),
         "Runtime field code must be a string."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            decodeWorkerToApplicationMessage(c.message);
            ADD_FAILURE() << "decoded";
        } catch (const RuntimeMessageFormatError &error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(c.text));
            EXPECT_EQ(error.messageType(), c.message.find("type")->asString());
        }
    }
}

TEST(RuntimeMessages, ADiagnosticsBatchSkipsElementsThatAreNoMaps) {
    const CallingDiagnostic diagnostic{.occurredAt = kLocal, .message = "kept"};
    const auto decoded = decodeWorkerToApplicationMessage(
        Value::map({{"type", "diagnostics"},
                    {"diagnostics", Value::list({"x", encodeCallingDiagnostic(diagnostic), nullptr})}}));
    EXPECT_EQ(std::get<DiagnosticsMessage>(*decoded).diagnostics, std::vector<CallingDiagnostic>{diagnostic});
    EXPECT_FALSE(std::get<DiagnosticsMessage>(*decoded).undecodable);
}

TEST(RuntimeMessages, ADiagnosticsBatchKeepsItsGoodRecordsAndCarriesTheFirstBadOne) {
    const CallingDiagnostic first{.occurredAt = kLocal, .message = "first"};
    const CallingDiagnostic last{.occurredAt = kLocal, .message = "last"};
    const Value bad = with(encodeCallingDiagnostic(first), "severity", "loud");
    const Value worse = without(encodeCallingDiagnostic(first), "message");
    const auto decoded = decodeWorkerToApplicationMessage(Value::map(
        {{"type", "diagnostics"},
         {"diagnostics",
          Value::list({encodeCallingDiagnostic(first), bad, worse, encodeCallingDiagnostic(last)})}}));
    const auto &batch = std::get<DiagnosticsMessage>(*decoded);
    EXPECT_EQ(batch.diagnostics, (std::vector<CallingDiagnostic>{first, last}));
    ASSERT_TRUE(batch.undecodable);
    try {
        std::rethrow_exception(batch.undecodable);
    } catch (const RuntimeMessageFormatError &error) {
        EXPECT_EQ(error.message(), "No enum value with that name");
        EXPECT_EQ(error.messageType(), "diagnostics");
    }
}

TEST(RuntimeMessages, RegisterSelectsTheMaskedModeOnlyByItsExactName) {
    const Value masked = encodeRuntimeMessage(command(
        1, RegisterCommand{sampleCallingConfiguration(),
                           CallingSipAuthorizationDiagnosticMode::maskedDynamicRegisterBearerTokenEdges}));
    const auto modeOf = [](const Value &message) {
        const auto decoded = decodeApplicationToWorkerMessage(message);
        return std::get<RegisterCommand>(std::get<RuntimeCommandMessage>(*decoded).command)
            .sipAuthorizationDiagnosticMode;
    };
    EXPECT_EQ(modeOf(masked), CallingSipAuthorizationDiagnosticMode::maskedDynamicRegisterBearerTokenEdges);
    for (const Value &other : {Value("MaskedDynamicRegisterBearerTokenEdges"), Value(1), Value()}) {
        EXPECT_EQ(modeOf(with(masked, "sipAuthorizationDiagnosticMode", other)),
                  CallingSipAuthorizationDiagnosticMode::fullyRedacted);
    }
    EXPECT_EQ(modeOf(without(masked, "sipAuthorizationDiagnosticMode")),
              CallingSipAuthorizationDiagnosticMode::fullyRedacted);
}

TEST(RuntimeMessages, EachCommandWaitsItsOwnTime) {
    const struct {
        RuntimeCommand command;
        Duration wait;
    } cases[]{
        {RegisterCommand{sampleCallingConfiguration()}, 257s},  // connect time-out 7 s + 250 s
        {StopRegistrationCommand{}, 180s},
        {SetIncomingCallAdmissionPolicyCommand{kPolicy}, 5s},
        {StartOutgoingCallCommand{CallId("c"), CallTarget("sip:1@pbx"), offer(), OutgoingCallOptions()},
         120s},
        {AnswerIncomingCallCommand{CallId("c"), offer()}, 5s},
        {RejectIncomingCallCommand{CallId("c"), CallRejectReason::busy}, 5s},
        {CancelCallCommand{CallId("c")}, 120s},
        {HangupCallCommand{CallId("c")}, 120s},
        {SetCallHeldCommand{CallId("c"), offer(), true, false, kUtc}, 185s},
        {CancelCallHeldCommand{CallId("c")}, 40s},
        {SendDtmfCommand{CallId("c"), "1"}, 120s},
        {AnswerRemoteOfferCommand{CallId("c"), 1, offer()}, 5s},
        {RejectRemoteOfferCommand{CallId("c"), 1, 488, "x"}, 5s},
        {AttendedTransferCommand{CallId("c"), CallId("d")}, 180s},
        {SendMessageCommand{sampleRequest()}, 120s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(runtimeCommandType(c.command).toStdString());
        EXPECT_EQ(runtimeCommandWait(c.command), c.wait);
    }
    EXPECT_EQ(runtime_waits::ping, 5s);
    EXPECT_EQ(runtime_waits::stop, 180s);
    EXPECT_EQ(runtime_waits::ready, 5s);
    EXPECT_EQ(runtime_waits::holdOperationDeadline, 180s);
    EXPECT_EQ(runtime_waits::tokenRequest, 20s);
}

}  // namespace
}  // namespace vexo
