#include "vexo_calling/runtime_protocol/runtime_messages.h"

#include <functional>
#include <type_traits>

#include "vexo_calling/contracts/runtime_fields.h"
#include "vexo_calling/runtime_protocol/calling_value_maps.h"
#include "vexo_calling/runtime_protocol/runtime_message_fields.h"
#include "vexo_calling/runtime_protocol/runtime_protocol.h"

namespace vexo {
namespace {

using value::Value;
using Entries = std::vector<std::pair<QString, Value>>;

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// ---- Keys of each message, in the encoder's order (after "type" and a command's "requestId").

Entries keysOf(const RegisterCommand &command) {
    return {{"configuration", encodeCallingConfiguration(command.configuration)},
            {"sipAuthorizationDiagnosticMode", wireName(command.sipAuthorizationDiagnosticMode)}};
}
Entries keysOf(const StopRegistrationCommand &) {
    return {};
}
Entries keysOf(const SetIncomingCallAdmissionPolicyCommand &command) {
    return {{"policy", encodeIncomingCallAdmissionPolicy(command.policy)}};
}
Entries keysOf(const StartOutgoingCallCommand &command) {
    return {{"callId", command.callId.value()},
            {"target", encodeCallTarget(command.target)},
            {"description", encodeSessionDescription(command.description)},
            {"headers", encodeSignalingHeaders(command.options.headers())}};
}
Entries keysOf(const AnswerIncomingCallCommand &command) {
    return {{"callId", command.callId.value()},
            {"description", encodeSessionDescription(command.description)}};
}
Entries keysOf(const RejectIncomingCallCommand &command) {
    return {{"callId", command.callId.value()}, {"rejectReason", wireName(command.rejectReason)}};
}
Entries keysOf(const CancelCallCommand &command) {
    return {{"callId", command.callId.value()}};
}
Entries keysOf(const HangupCallCommand &command) {
    return {{"callId", command.callId.value()}};
}
Entries keysOf(const SetCallHeldCommand &command) {
    return {{"callId", command.callId.value()},
            {"description", encodeSessionDescription(command.description)},
            {"held", command.held},
            {"refresh", command.refresh},
            {"operationDeadlineMicros", runtimeTimeValue(command.operationDeadline)}};
}
Entries keysOf(const CancelCallHeldCommand &command) {
    return {{"callId", command.callId.value()}};
}
Entries keysOf(const SendDtmfCommand &command) {
    return {{"callId", command.callId.value()}, {"tone", command.tone}};
}
Entries keysOf(const AnswerRemoteOfferCommand &command) {
    return {{"callId", command.callId.value()},
            {"remoteOfferCSeq", command.remoteOfferCSeq},
            {"description", encodeSessionDescription(command.description)}};
}
Entries keysOf(const RejectRemoteOfferCommand &command) {
    return {{"callId", command.callId.value()},
            {"remoteOfferCSeq", command.remoteOfferCSeq},
            {"statusCode", command.statusCode},
            {"reason", command.reason}};
}
Entries keysOf(const AttendedTransferCommand &command) {
    return {{"primaryCallId", command.primaryCallId.value()},
            {"consultationCallId", command.consultationCallId.value()}};
}
Entries keysOf(const SendMessageCommand &command) {
    return {{"applicationMessage", encodeCallingMessageRequest(command.applicationMessage)}};
}

Entries keysOf(const PingMessage &message) {
    return {{"sequence", message.sequence}, {"sentAtMicros", runtimeTimeValue(message.sentAt)}};
}
Entries keysOf(const StopMessage &) {
    return {};
}
Entries keysOf(const TokenResponseMessage &message) {
    const auto &token = message.token;
    return {{"requestId", message.requestId},
            {"tokenGeneration", message.tokenGeneration},
            {"tokenValue", token ? Value(token->token()) : Value()},
            {"tokenScheme", token ? Value(token->scheme()) : Value()},
            {"tokenExpiresAtMicros", token ? runtimeTimeValue(token->expiresAt()) : Value()}};
}
Entries keysOf(const TokenFailureMessage &message) {
    return {{"requestId", message.requestId},
            {"tokenGeneration", message.tokenGeneration},
            {"tokenFailureCode", message.tokenFailureCode}};
}

Entries keysOf(const ReadyMessage &message) {
    return {{"protocolVersion", message.protocolVersion},
            {"commandPort", message.commandPort ? Value(*message.commandPort) : Value()}};
}
Entries keysOf(const PongMessage &message) {
    return {{"sequence", message.sequence},
            {"sentAtMicros", runtimeTimeValue(message.sentAt)},
            {"receivedAtMicros", runtimeTimeValue(message.receivedAt)},
            {"respondedAtMicros", runtimeTimeValue(message.respondedAt)}};
}
Entries keysOf(const RegistrationSnapshotMessage &message) {
    return {{"snapshot", encodeRegistrationSnapshot(message.snapshot)}};
}
Entries keysOf(const SignalingConnectionSnapshotMessage &message) {
    return {{"snapshot", encodeSignalingConnectionSnapshot(message.snapshot)}};
}
Entries keysOf(const CallEventMessage &message) {
    return {{"snapshot", encodeCallSignalingEvent(message.snapshot)}};
}
Entries keysOf(const IncomingApplicationMessage &message) {
    return {{"applicationMessage", encodeIncomingCallingMessage(message.applicationMessage)}};
}
Entries keysOf(const MessageReceiptMessage &message) {
    return {{"requestId", message.requestId}, {"receipt", encodeCallingMessageReceipt(message.receipt)}};
}
Entries keysOf(const DiagnosticMessage &message) {
    return {{"diagnostic", encodeCallingDiagnostic(message.diagnostic)}};
}
Entries keysOf(const DiagnosticsMessage &message) {
    std::vector<Value> diagnostics;
    diagnostics.reserve(message.diagnostics.size());
    for (const CallingDiagnostic &diagnostic : message.diagnostics)
        diagnostics.push_back(encodeCallingDiagnostic(diagnostic));
    return {{"diagnostics", Value::list(std::move(diagnostics))}};
}
Entries keysOf(const CommandCompletedMessage &message) {
    return {{"requestId", message.requestId}};
}
Entries keysOf(const CommandFailedMessage &message) {
    return {{"requestId", message.requestId}, {"failure", encodeCallingFailure(message.failure)}};
}
Entries keysOf(const TokenRequestMessage &message) {
    Entries entries{{"requestId", message.requestId},
                    {"tokenGeneration", message.tokenGeneration},
                    {"tokenDeadlineMicros", runtimeTimeValue(message.tokenDeadline)}};
    if (message.request) {
        entries.emplace_back("tokenReason", wireName(message.request->reason()));
        entries.emplace_back("tokenForceRefresh", message.request->forceRefresh());
    }
    return entries;
}
Entries keysOf(const StoppedMessage &) {
    return {};
}

template <class M>
Value mapOf(const M &message, std::optional<qint64> requestId = std::nullopt) {
    Entries entries{{"type", M::type}};
    if (requestId) entries.emplace_back("requestId", *requestId);
    for (auto &entry : keysOf(message)) entries.push_back(std::move(entry));
    return Value::map(std::move(entries));
}

// ---- Decoding.

enum class Kind { string, integer, map, boolean, list };

bool hasKind(const Value &message, const char *key, Kind kind) {
    const Value *field = message.find(QString::fromLatin1(key));
    if (!field) return false;
    switch (kind) {
        case Kind::string:
            return field->isString();
        case Kind::integer:
            return field->isInt();
        case Kind::map:
            return field->isMap();
        case Kind::boolean:
            return field->isBool();
        case Kind::list:
            return field->isList();
    }
    return false;
}

struct KeyCheck {
    const char *key;
    Kind kind;
};

bool passes(const Value &message, const std::vector<KeyCheck> &checks) {
    for (const KeyCheck &check : checks) {
        if (!hasKind(message, check.key, check.kind)) return false;
    }
    return true;
}

// Runs a value decoder; whatever it throws becomes a format error naming the message.
template <class Decode>
auto decodingAs(const QString &type, std::optional<qint64> requestId, Decode decode) -> decltype(decode()) {
    try {
        return decode();
    } catch (const RuntimeMessageFormatError &) {
        throw;
    } catch (const Error &error) {
        throw RuntimeMessageFormatError(type, requestId, error.message(), error.toString());
    } catch (const CallingException &exception) {
        throw RuntimeMessageFormatError(type, requestId, exception.failure().message(), exception.toString());
    } catch (const std::exception &exception) {
        const QString text = QString::fromUtf8(exception.what());
        throw RuntimeMessageFormatError(type, requestId, text, text);
    }
}

CallId callIdAt(const Value &message, const char *key) {
    return CallId(requireRuntimeString(message, QString::fromLatin1(key)));
}

SessionDescription descriptionAt(const Value &message) {
    return decodeSessionDescription(requireRuntimeMap(message, "description"));
}

struct CommandRule {
    const char *type;
    // The format error of a command whose keys fail the checks.
    const char *malformed;
    std::vector<KeyCheck> checks;
    std::function<RuntimeCommand(const Value &)> decode;
};

const std::vector<CommandRule> &commandRules() {
    static const std::vector<CommandRule> rules{
        {RegisterCommand::type,
         "Runtime registration config is missing.",
         {{"configuration", Kind::map}},
         [](const Value &m) -> RuntimeCommand {
             const Value *mode = m.find("sipAuthorizationDiagnosticMode");
             const auto masked = CallingSipAuthorizationDiagnosticMode::maskedDynamicRegisterBearerTokenEdges;
             const bool isMasked = mode && mode->isString() && mode->asString() == wireName(masked);
             return RegisterCommand{decodeCallingConfiguration(requireRuntimeMap(m, "configuration")),
                                    isMasked ? masked : CallingSipAuthorizationDiagnosticMode::fullyRedacted};
         }},
        {StopRegistrationCommand::type,
         "",
         {},
         [](const Value &) -> RuntimeCommand { return StopRegistrationCommand{}; }},
        {SetIncomingCallAdmissionPolicyCommand::type,
         "Runtime incoming-call policy is missing.",
         {{"policy", Kind::map}},
         [](const Value &m) -> RuntimeCommand {
             return SetIncomingCallAdmissionPolicyCommand{
                 decodeIncomingCallAdmissionPolicy(requireRuntimeMap(m, "policy"))};
         }},
        {AnswerIncomingCallCommand::type,
         "Runtime answer command is malformed.",
         {{"callId", Kind::string}, {"description", Kind::map}},
         [](const Value &m) -> RuntimeCommand {
             return AnswerIncomingCallCommand{callIdAt(m, "callId"), descriptionAt(m)};
         }},
        {RejectIncomingCallCommand::type,
         "Runtime reject command is malformed.",
         {{"callId", Kind::string}, {"rejectReason", Kind::string}},
         [](const Value &m) -> RuntimeCommand {
             CallId callId = callIdAt(m, "callId");
             return RejectIncomingCallCommand{std::move(callId),
                                              requireRuntimeEnum<CallRejectReason>(m, "rejectReason")};
         }},
        {StartOutgoingCallCommand::type,
         "Runtime call command is malformed.",
         {{"callId", Kind::string},
          {"target", Kind::map},
          {"description", Kind::map},
          {"headers", Kind::map}},
         [](const Value &m) -> RuntimeCommand {
             CallId callId = callIdAt(m, "callId");
             CallTarget target = decodeCallTarget(requireRuntimeMap(m, "target"));
             SessionDescription description = descriptionAt(m);
             OutgoingCallOptions options(decodeSignalingHeaders(requireRuntimeMap(m, "headers")));
             return StartOutgoingCallCommand{std::move(callId), std::move(target), std::move(description),
                                             std::move(options)};
         }},
        {CancelCallCommand::type,
         "Runtime call ID is missing.",
         {{"callId", Kind::string}},
         [](const Value &m) -> RuntimeCommand { return CancelCallCommand{callIdAt(m, "callId")}; }},
        {HangupCallCommand::type,
         "Runtime call ID is missing.",
         {{"callId", Kind::string}},
         [](const Value &m) -> RuntimeCommand { return HangupCallCommand{callIdAt(m, "callId")}; }},
        {SetCallHeldCommand::type,
         "Runtime hold command is malformed.",
         {{"callId", Kind::string},
          {"description", Kind::map},
          {"held", Kind::boolean},
          {"refresh", Kind::boolean},
          {"operationDeadlineMicros", Kind::integer},
          {"requestId", Kind::integer}},
         [](const Value &m) -> RuntimeCommand {
             CallId callId = callIdAt(m, "callId");
             SessionDescription description = descriptionAt(m);
             return SetCallHeldCommand{std::move(callId), std::move(description), m.find("held")->asBool(),
                                       m.find("refresh")->asBool(),
                                       requireRuntimeTime(m, "operationDeadlineMicros", true)};
         }},
        {SendDtmfCommand::type,
         "Runtime DTMF command is malformed.",
         {{"callId", Kind::string}, {"tone", Kind::string}},
         [](const Value &m) -> RuntimeCommand {
             return SendDtmfCommand{callIdAt(m, "callId"), requireRuntimeString(m, "tone")};
         }},
        {AnswerRemoteOfferCommand::type,
         "Runtime remote-answer command is malformed.",
         {{"callId", Kind::string}, {"remoteOfferCSeq", Kind::integer}, {"description", Kind::map}},
         [](const Value &m) -> RuntimeCommand {
             CallId callId = callIdAt(m, "callId");
             return AnswerRemoteOfferCommand{std::move(callId), requireRuntimeInt(m, "remoteOfferCSeq"),
                                             descriptionAt(m)};
         }},
        {RejectRemoteOfferCommand::type,
         "Runtime remote-reject command is malformed.",
         {{"callId", Kind::string},
          {"remoteOfferCSeq", Kind::integer},
          {"statusCode", Kind::integer},
          {"reason", Kind::string}},
         [](const Value &m) -> RuntimeCommand {
             return RejectRemoteOfferCommand{callIdAt(m, "callId"), requireRuntimeInt(m, "remoteOfferCSeq"),
                                             requireRuntimeInt(m, "statusCode"),
                                             requireRuntimeString(m, "reason")};
         }},
        {AttendedTransferCommand::type,
         "Runtime transfer command is malformed.",
         {{"primaryCallId", Kind::string}, {"consultationCallId", Kind::string}},
         [](const Value &m) -> RuntimeCommand {
             CallId primary = callIdAt(m, "primaryCallId");
             return AttendedTransferCommand{std::move(primary), callIdAt(m, "consultationCallId")};
         }},
        {SendMessageCommand::type,
         "Runtime MESSAGE command is malformed.",
         {{"applicationMessage", Kind::map}},
         [](const Value &m) -> RuntimeCommand {
             return SendMessageCommand{
                 decodeCallingMessageRequest(requireRuntimeMap(m, "applicationMessage"))};
         }},
    };
    return rules;
}

std::optional<ApplicationToWorkerMessage> decodeCommand(const CommandRule &rule, const Value &message) {
    const Value *requestIdField = message.find("requestId");
    if (!requestIdField || !requestIdField->isInt()) return std::nullopt;
    const qint64 requestId = requestIdField->asInt();
    const QString type = QString::fromLatin1(rule.type);
    if (!passes(message, rule.checks))
        throw RuntimeMessageFormatError(type, requestId, QString::fromLatin1(rule.malformed));
    return RuntimeCommandMessage{requestId,
                                 decodingAs(type, requestId, [&] { return rule.decode(message); })};
}

std::optional<ApplicationToWorkerMessage> decodeCancelCallHeld(const Value &message) {
    // It has no reply of its own, so anything unusable is dropped rather than answered under the
    // identifier of the pending hold, which would settle that hold too early.
    if (!passes(message, {{"callId", Kind::string}, {"requestId", Kind::integer}})) return std::nullopt;
    try {
        return RuntimeCommandMessage{message.find("requestId")->asInt(),
                                     CancelCallHeldCommand{CallId(message.find("callId")->asString())}};
    } catch (const ArgumentError &) {
        // The identifier's own rule decides what is blank (a byte-order mark is, for instance).
        return std::nullopt;
    }
}

std::optional<CallingAccessToken> tokenOf(const Value &message) {
    const Value *value = message.find("tokenValue");
    const Value *scheme = message.find("tokenScheme");
    const Value *expiresAt = message.find("tokenExpiresAtMicros");
    if (!value || !value->isString() || !scheme || !scheme->isString()) return std::nullopt;
    if (expiresAt && !expiresAt->isNull() && !expiresAt->isInt()) return std::nullopt;
    try {
        std::optional<DateTime> expiry;
        if (expiresAt && expiresAt->isInt())
            expiry = DateTime::fromMicrosecondsSinceEpoch(expiresAt->asInt(), true);
        return CallingAccessToken(value->asString(), scheme->asString(), expiry);
    } catch (const Error &) {
        return std::nullopt;
    }
}

std::optional<ApplicationToWorkerMessage> decodeTokenAnswer(const QString &type, const Value &message) {
    if (!passes(message, {{"requestId", Kind::integer}, {"tokenGeneration", Kind::integer}}))
        return std::nullopt;
    const qint64 requestId = message.find("requestId")->asInt();
    const qint64 generation = message.find("tokenGeneration")->asInt();
    if (type == QLatin1String(TokenResponseMessage::type))
        return TokenResponseMessage{requestId, generation, tokenOf(message)};
    const Value *code = message.find("tokenFailureCode");
    return TokenFailureMessage{requestId, generation,
                               code && code->isString() ? code->asString() : QString()};
}

std::optional<QString> typeOf(const Value &message) {
    if (!message.isMap()) return std::nullopt;
    const Value *type = message.find("type");
    if (!type || !type->isString()) return std::nullopt;
    return type->asString();
}

bool is(const QString &type, const char *name) {
    return type == QLatin1String(name);
}

WorkerToApplicationMessage decodeReady(const Value &message) {
    ReadyMessage ready;
    if (const Value *version = message.find("protocolVersion"); version && version->isInt())
        ready.protocolVersion = version->asInt();
    if (const Value *port = message.find("commandPort"); port && port->isPort())
        ready.commandPort = port->asPort();
    return ready;
}

WorkerToApplicationMessage decodeTokenRequest(const Value &message) {
    TokenRequestMessage request{requireRuntimeInt(message, "requestId"),
                                requireRuntimeInt(message, "tokenGeneration"),
                                requireRuntimeTime(message, "tokenDeadlineMicros", true), std::nullopt};
    const Value *reason = message.find("tokenReason");
    const Value *forceRefresh = message.find("tokenForceRefresh");
    if (reason && reason->isString() && forceRefresh && forceRefresh->isBool()) {
        if (auto known = findEnum<CallingTokenRequestReason>(reason->asString()))
            request.request = CallingTokenRequest(*known, forceRefresh->asBool());
    }
    return request;
}

WorkerToApplicationMessage decodeDiagnostics(const Value &message) {
    const QString type = QString::fromLatin1(DiagnosticsMessage::type);
    DiagnosticsMessage batch;
    for (const Value &element : message.find("diagnostics")->asList()) {
        if (!element.isMap()) continue;
        try {
            batch.diagnostics.push_back(
                decodingAs(type, std::nullopt, [&] { return decodeCallingDiagnostic(element); }));
        } catch (const RuntimeMessageFormatError &) {
            if (!batch.undecodable) batch.undecodable = std::current_exception();
        }
    }
    return batch;
}

// A message from the worker: the keys that the application side's handler checks before it reads
// the message (one that fails them is dropped), and how its values are read.
struct EventRule {
    const char *type;
    std::vector<KeyCheck> checks;
    std::function<WorkerToApplicationMessage(const Value &)> decode;
};

const std::vector<EventRule> &eventRules() {
    static const std::vector<EventRule> rules{
        {ReadyMessage::type, {}, decodeReady},
        {PongMessage::type,
         {{"sequence", Kind::integer},
          {"sentAtMicros", Kind::integer},
          {"receivedAtMicros", Kind::integer},
          {"respondedAtMicros", Kind::integer}},
         [](const Value &m) -> WorkerToApplicationMessage {
             return PongMessage{requireRuntimeInt(m, "sequence"), requireRuntimeTime(m, "sentAtMicros"),
                                requireRuntimeTime(m, "receivedAtMicros"),
                                requireRuntimeTime(m, "respondedAtMicros")};
         }},
        {RegistrationSnapshotMessage::type,
         {{"snapshot", Kind::map}},
         [](const Value &m) -> WorkerToApplicationMessage {
             return RegistrationSnapshotMessage{decodeRegistrationSnapshot(*m.find("snapshot"))};
         }},
        {SignalingConnectionSnapshotMessage::type,
         {{"snapshot", Kind::map}},
         [](const Value &m) -> WorkerToApplicationMessage {
             return SignalingConnectionSnapshotMessage{
                 decodeSignalingConnectionSnapshot(*m.find("snapshot"))};
         }},
        {CallEventMessage::type,
         {{"snapshot", Kind::map}},
         [](const Value &m) -> WorkerToApplicationMessage {
             return CallEventMessage{decodeCallSignalingEvent(*m.find("snapshot"))};
         }},
        {IncomingApplicationMessage::type,
         {{"applicationMessage", Kind::map}},
         [](const Value &m) -> WorkerToApplicationMessage {
             return IncomingApplicationMessage{decodeIncomingCallingMessage(*m.find("applicationMessage"))};
         }},
        {MessageReceiptMessage::type,
         {{"requestId", Kind::integer}, {"receipt", Kind::map}},
         [](const Value &m) -> WorkerToApplicationMessage {
             return MessageReceiptMessage{m.find("requestId")->asInt(),
                                          decodeCallingMessageReceipt(*m.find("receipt"))};
         }},
        {DiagnosticMessage::type,
         {{"diagnostic", Kind::map}},
         [](const Value &m) -> WorkerToApplicationMessage {
             return DiagnosticMessage{decodeCallingDiagnostic(*m.find("diagnostic"))};
         }},
        {DiagnosticsMessage::type, {{"diagnostics", Kind::list}}, decodeDiagnostics},
        {CommandCompletedMessage::type,
         {{"requestId", Kind::integer}},
         [](const Value &m) -> WorkerToApplicationMessage {
             return CommandCompletedMessage{m.find("requestId")->asInt()};
         }},
        {CommandFailedMessage::type,
         {{"requestId", Kind::integer}, {"failure", Kind::map}},
         [](const Value &m) -> WorkerToApplicationMessage {
             return CommandFailedMessage{m.find("requestId")->asInt(),
                                         decodeCallingFailure(*m.find("failure"))};
         }},
        {TokenRequestMessage::type,
         {{"requestId", Kind::integer},
          {"tokenGeneration", Kind::integer},
          {"tokenDeadlineMicros", Kind::integer}},
         decodeTokenRequest},
        {StoppedMessage::type,
         {},
         [](const Value &) -> WorkerToApplicationMessage { return StoppedMessage{}; }},
    };
    return rules;
}

}  // namespace

Value encodeRuntimeMessage(const ApplicationToWorkerMessage &message) {
    return std::visit(Overloaded{
                          [](const RuntimeCommandMessage &request) {
                              return std::visit(
                                  [&](const auto &command) { return mapOf(command, request.requestId); },
                                  request.command);
                          },
                          [](const auto &other) { return mapOf(other); },
                      },
                      message);
}

Value encodeRuntimeMessage(const WorkerToApplicationMessage &message) {
    return std::visit([](const auto &other) { return mapOf(other); }, message);
}

std::optional<ApplicationToWorkerMessage> decodeApplicationToWorkerMessage(const Value &message) {
    const auto type = typeOf(message);
    if (!type) return std::nullopt;
    if (is(*type, PingMessage::type)) {
        if (!passes(message, {{"sequence", Kind::integer}, {"sentAtMicros", Kind::integer}}))
            return std::nullopt;
        try {
            return PingMessage{requireRuntimeInt(message, "sequence"),
                               requireRuntimeTime(message, "sentAtMicros")};
        } catch (const RangeError &) {
            // A time no clock can hold: the application side would refuse the pong anyway.
            return std::nullopt;
        }
    }
    if (is(*type, StopMessage::type)) return StopMessage{};
    if (is(*type, TokenResponseMessage::type) || is(*type, TokenFailureMessage::type))
        return decodeTokenAnswer(*type, message);
    if (is(*type, CancelCallHeldCommand::type)) return decodeCancelCallHeld(message);
    for (const CommandRule &rule : commandRules()) {
        if (is(*type, rule.type)) return decodeCommand(rule, message);
    }
    return std::nullopt;
}

std::optional<WorkerToApplicationMessage> decodeWorkerToApplicationMessage(const Value &message) {
    const auto type = typeOf(message);
    if (!type) return std::nullopt;
    for (const EventRule &rule : eventRules()) {
        if (!is(*type, rule.type)) continue;
        if (!passes(message, rule.checks)) return std::nullopt;
        const Value *requestId = message.find("requestId");
        return decodingAs(*type,
                          requestId && requestId->isInt() ? std::optional(requestId->asInt()) : std::nullopt,
                          [&] { return rule.decode(message); });
    }
    return std::nullopt;
}

QString runtimeCommandType(const RuntimeCommand &command) {
    return std::visit([](const auto &c) { return QString::fromLatin1(std::decay_t<decltype(c)>::type); },
                      command);
}

Duration runtimeCommandWait(const RuntimeCommand &command) {
    return std::visit(
        Overloaded{
            [](const RegisterCommand &c) {
                return runtime_waits::registerCommand(c.configuration.signalingConnectTimeout());
            },
            [](const StopRegistrationCommand &) { return runtime_waits::stopRegistration; },
            [](const StartOutgoingCallCommand &) { return runtime_waits::startOutgoingCall; },
            [](const CancelCallCommand &) { return runtime_waits::cancelCall; },
            [](const HangupCallCommand &) { return runtime_waits::hangupCall; },
            [](const SetCallHeldCommand &) { return runtime_waits::setCallHeld; },
            [](const CancelCallHeldCommand &) { return runtime_waits::canceledHoldSettle; },
            [](const SendDtmfCommand &) { return runtime_waits::sendDtmfPerTone; },
            [](const AttendedTransferCommand &) { return runtime_waits::attendedTransfer; },
            [](const SendMessageCommand &) { return runtime_waits::sendMessage; },
            [](const auto &) { return runtime_waits::defaultCommand; },
        },
        command);
}

}  // namespace vexo
