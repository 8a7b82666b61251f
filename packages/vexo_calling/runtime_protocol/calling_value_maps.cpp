#include "vexo_calling/runtime_protocol/calling_value_maps.h"

#include "vexo_calling/contracts/runtime_fields.h"
#include "vexo_calling/runtime_protocol/runtime_message_fields.h"

namespace vexo {
namespace {

using value::Value;

template <class T, class Encode>
Value nullable(const std::optional<T> &value, Encode encode) {
    return value ? encode(*value) : Value();
}

template <class E>
Value nullableName(const std::optional<E> &value) {
    return value ? Value(wireName(*value)) : Value();
}

template <class Decode>
auto decodeNullable(const Value &map, const QString &key, Decode decode)
    -> std::optional<decltype(decode(std::declval<const Value &>()))> {
    if (const Value *field = optionalRuntimeMap(map, key)) return decode(*field);
    return std::nullopt;
}

std::optional<CallingFailure> decodeFailureField(const Value &map) {
    return decodeNullable(map, QStringLiteral("failure"), decodeCallingFailure);
}

}  // namespace

Value encodeCallingFailure(const CallingFailure &failure) {
    return Value::map({
        {"kind", wireName(failure.kind())},
        {"code", failure.code()},
        {"message", failure.message()},
        {"recoverable", failure.recoverable()},
        {"details", encodeTextMap(failure.details())},
    });
}

CallingFailure decodeCallingFailure(const Value &map) {
    const auto kind = requireRuntimeEnum<CallingFailureKind>(map, "kind");
    QString code = requireRuntimeString(map, "code");
    QString message = requireRuntimeString(map, "message");
    const bool recoverable = runtimeFlag(map, "recoverable");
    return CallingFailure(std::move(code), kind, std::move(message), recoverable,
                          readRuntimeTextMap(map.find("details")));
}

Value encodeSessionDescription(const SessionDescription &description) {
    return Value::map({{"type", wireName(description.type())}, {"sdp", description.sdp()}});
}

SessionDescription decodeSessionDescription(const Value &map) {
    const auto type = requireRuntimeEnum<SessionDescriptionType>(map, "type");
    return SessionDescription(type, requireRuntimeString(map, "sdp"));
}

Value encodeCallTarget(const CallTarget &target) {
    return Value::map({{"address", target.address()}, {"displayName", target.displayName()}});
}

CallTarget decodeCallTarget(const Value &map) {
    const QString &address = requireRuntimeString(map, "address");
    return CallTarget(address, optionalRuntimeString(map, "displayName"));
}

Value encodeSignalingHeaders(const SignalingHeaders &headers) {
    return encodeRuntimeSignalingHeaders(headers);
}

SignalingHeaders decodeSignalingHeaders(const Value &map) {
    return readRuntimeSignalingHeaders(&map);
}

Value encodeSignalingDialogId(const SignalingDialogId &dialog) {
    return Value::map({
        {"callId", dialog.callId()},
        {"localTag", dialog.localTag()},
        {"remoteTag", dialog.remoteTag()},
    });
}

SignalingDialogId decodeSignalingDialogId(const Value &map) {
    const QString &callId = requireRuntimeString(map, "callId");
    auto localTag = optionalRuntimeString(map, "localTag");
    return SignalingDialogId(callId, localTag, optionalRuntimeString(map, "remoteTag"));
}

Value encodeCallSignalingMetadata(const CallSignalingMetadata &metadata) {
    return Value::map({
        {"dialog", nullable(metadata.dialog(), encodeSignalingDialogId)},
        {"headers", encodeSignalingHeaders(metadata.headers())},
    });
}

CallSignalingMetadata decodeCallSignalingMetadata(const Value &map) {
    auto dialog = decodeNullable(map, QStringLiteral("dialog"), decodeSignalingDialogId);
    return CallSignalingMetadata(std::move(dialog), readRuntimeSignalingHeaders(map.find("headers")));
}

Value encodeRegistrationSnapshot(const RegistrationSnapshot &snapshot) {
    return Value::map({
        {"state", wireName(snapshot.state)},
        {"sequence", snapshot.sequence},
        {"occurredAtMicros", runtimeTimeValue(snapshot.occurredAt)},
        {"cSeq", snapshot.cSeq},
        {"registeredAtMicros", runtimeTimeValue(snapshot.registeredAt)},
        {"expiresAtMicros", runtimeTimeValue(snapshot.expiresAt)},
        {"recoveryAttempt", snapshot.recoveryAttempt},
        {"totalRecoveryAttempts", snapshot.totalRecoveryAttempts},
        {"failure", nullable(snapshot.failure, encodeCallingFailure)},
    });
}

RegistrationSnapshot decodeRegistrationSnapshot(const Value &map) {
    RegistrationSnapshot snapshot;
    snapshot.state = requireRuntimeEnum<RegistrationState>(map, "state");
    snapshot.sequence = requireRuntimeInt(map, "sequence");
    snapshot.occurredAt = lenientRuntimeTime(map, "occurredAtMicros");
    snapshot.cSeq = requireRuntimeInt(map, "cSeq");
    snapshot.registeredAt = lenientRuntimeTime(map, "registeredAtMicros");
    snapshot.expiresAt = lenientRuntimeTime(map, "expiresAtMicros");
    snapshot.recoveryAttempt = requireRuntimeInt(map, "recoveryAttempt");
    snapshot.totalRecoveryAttempts = requireRuntimeInt(map, "totalRecoveryAttempts");
    snapshot.failure = decodeFailureField(map);
    return snapshot;
}

Value encodeSignalingConnectionSnapshot(const SignalingConnectionSnapshot &snapshot) {
    return Value::map({
        {"state", wireName(snapshot.state)},
        {"sequence", snapshot.sequence},
        {"occurredAtMicros", runtimeTimeValue(snapshot.occurredAt)},
        {"recoveryAttempt", snapshot.recoveryAttempt},
        {"totalRecoveryAttempts", snapshot.totalRecoveryAttempts},
        {"failure", nullable(snapshot.failure, encodeCallingFailure)},
    });
}

SignalingConnectionSnapshot decodeSignalingConnectionSnapshot(const Value &map) {
    SignalingConnectionSnapshot snapshot;
    snapshot.state = requireRuntimeEnum<SignalingConnectionState>(map, "state");
    snapshot.sequence = requireRuntimeInt(map, "sequence");
    snapshot.occurredAt = lenientRuntimeTime(map, "occurredAtMicros");
    snapshot.recoveryAttempt = requireRuntimeInt(map, "recoveryAttempt");
    snapshot.totalRecoveryAttempts = requireRuntimeInt(map, "totalRecoveryAttempts");
    snapshot.failure = decodeFailureField(map);
    return snapshot;
}

Value encodeCallSignalingEvent(const CallSignalingEvent &event) {
    return Value::map({
        {"sequence", event.sequence},
        {"occurredAtMicros", runtimeTimeValue(event.occurredAt)},
        {"callId", event.callId.value()},
        {"state", wireName(event.state)},
        {"remoteDescription", nullable(event.remoteDescription, encodeSessionDescription)},
        {"statusCode", event.statusCode},
        {"reason", event.reason},
        {"endReason", nullableName(event.endReason)},
        {"failure", nullable(event.failure, encodeCallingFailure)},
        {"signalingMetadata", nullable(event.signalingMetadata, encodeCallSignalingMetadata)},
        {"remoteTarget", nullable(event.remoteTarget, encodeCallTarget)},
        {"remoteOfferCSeq", event.remoteOfferCSeq},
        {"remotelyHeld", event.remotelyHeld},
    });
}

CallSignalingEvent decodeCallSignalingEvent(const Value &map) {
    const qint64 sequence = requireRuntimeInt(map, "sequence");
    const DateTime occurredAt = requireRuntimeTime(map, "occurredAtMicros");
    CallId callId(requireRuntimeString(map, "callId"));
    const auto state = requireRuntimeEnum<CallSignalingState>(map, "state");
    CallSignalingEvent event{
        .sequence = sequence, .occurredAt = occurredAt, .callId = std::move(callId), .state = state};
    event.remoteDescription =
        decodeNullable(map, QStringLiteral("remoteDescription"), decodeSessionDescription);
    if (auto statusCode = optionalRuntimeInt(map, "statusCode"))
        event.statusCode = static_cast<int>(*statusCode);
    event.reason = optionalRuntimeString(map, "reason");
    event.endReason = optionalRuntimeEnum<CallEndReason>(map, "endReason");
    event.failure = decodeFailureField(map);
    event.signalingMetadata =
        decodeNullable(map, QStringLiteral("signalingMetadata"), decodeCallSignalingMetadata);
    event.remoteTarget = decodeNullable(map, QStringLiteral("remoteTarget"), decodeCallTarget);
    event.remoteOfferCSeq = optionalRuntimeInt(map, "remoteOfferCSeq");
    event.remotelyHeld = optionalRuntimeBool(map, "remotelyHeld");
    return event;
}

Value encodeCallingMessageAddress(const CallingMessageAddress &address) {
    return Value::map({{"value", address.value()}, {"displayName", address.displayName()}});
}

CallingMessageAddress decodeCallingMessageAddress(const Value &map) {
    const QString &address = requireRuntimeString(map, "value");
    return CallingMessageAddress(address, optionalRuntimeString(map, "displayName"));
}

Value encodeCallingMessageRequest(const CallingMessageRequest &request) {
    return Value::map({
        {"recipient", encodeCallingMessageAddress(request.recipient())},
        {"body", request.body()},
        {"contentType", request.contentType()},
        {"headers", encodeSignalingHeaders(request.headers())},
    });
}

CallingMessageRequest decodeCallingMessageRequest(const Value &map) {
    CallingMessageAddress recipient = decodeCallingMessageAddress(requireRuntimeMap(map, "recipient"));
    QString body = requireRuntimeString(map, "body");
    const QString &contentType = requireRuntimeString(map, "contentType");
    return CallingMessageRequest(std::move(recipient), std::move(body), contentType,
                                 readRuntimeSignalingHeaders(map.find("headers")));
}

Value encodeCallingMessageReceipt(const CallingMessageReceipt &receipt) {
    return Value::map({
        {"id", receipt.id},
        {"request", encodeCallingMessageRequest(receipt.request)},
        {"completedAtMicros", runtimeTimeValue(receipt.completedAt)},
        {"completedAtIsUtc", receipt.completedAt.isUtc()},
        {"statusCode", receipt.statusCode},
        {"reason", receipt.reason},
    });
}

CallingMessageReceipt decodeCallingMessageReceipt(const Value &map) {
    QString id = requireRuntimeString(map, "id");
    CallingMessageRequest request = decodeCallingMessageRequest(requireRuntimeMap(map, "request"));
    const qint64 completedAt = requireRuntimeInt(map, "completedAtMicros");
    const bool isUtc = runtimeFlag(map, "completedAtIsUtc");
    const auto statusCode = static_cast<int>(requireRuntimeInt(map, "statusCode"));
    return CallingMessageReceipt{.id = std::move(id),
                                 .request = std::move(request),
                                 .completedAt = DateTime::fromMicrosecondsSinceEpoch(completedAt, isUtc),
                                 .statusCode = statusCode,
                                 .reason = optionalRuntimeString(map, "reason")};
}

Value encodeIncomingCallingMessage(const IncomingCallingMessage &message) {
    return Value::map({
        {"id", message.id()},
        {"sender", encodeCallingMessageAddress(message.sender())},
        {"recipient", nullable(message.recipient(), encodeCallingMessageAddress)},
        {"body", message.body()},
        {"contentType", message.contentType()},
        {"receivedAtMicros", runtimeTimeValue(message.receivedAt())},
        {"receivedAtIsUtc", message.receivedAt().isUtc()},
        {"headers", encodeSignalingHeaders(message.headers())},
        {"relatedDialog", nullable(message.relatedDialog(), encodeSignalingDialogId)},
    });
}

IncomingCallingMessage decodeIncomingCallingMessage(const Value &map) {
    QString id = requireRuntimeString(map, "id");
    CallingMessageAddress sender = decodeCallingMessageAddress(requireRuntimeMap(map, "sender"));
    auto recipient = decodeNullable(map, QStringLiteral("recipient"), decodeCallingMessageAddress);
    QString body = requireRuntimeString(map, "body");
    QString contentType = requireRuntimeString(map, "contentType");
    const qint64 receivedAt = requireRuntimeInt(map, "receivedAtMicros");
    const bool isUtc = runtimeFlag(map, "receivedAtIsUtc");
    SignalingHeaders headers = readRuntimeSignalingHeaders(map.find("headers"));
    auto relatedDialog = decodeNullable(map, QStringLiteral("relatedDialog"), decodeSignalingDialogId);
    return IncomingCallingMessage({.id = std::move(id),
                                   .sender = std::move(sender),
                                   .recipient = std::move(recipient),
                                   .body = std::move(body),
                                   .contentType = std::move(contentType),
                                   .receivedAt = DateTime::fromMicrosecondsSinceEpoch(receivedAt, isUtc),
                                   .headers = std::move(headers),
                                   .relatedDialog = std::move(relatedDialog)});
}

Value encodeCallingDiagnostic(const CallingDiagnostic &diagnostic) {
    return Value::map({
        {"occurredAtMicros", runtimeTimeValue(diagnostic.occurredAt)},
        {"severity", wireName(diagnostic.severity)},
        {"category", wireName(diagnostic.category)},
        {"message", diagnostic.message},
        {"error", diagnostic.error},
        {"stackTrace", diagnostic.stackTrace},
    });
}

CallingDiagnostic decodeCallingDiagnostic(const Value &map) {
    CallingDiagnostic diagnostic;
    diagnostic.occurredAt =
        lenientRuntimeTime(map, "occurredAtMicros").value_or(DateTime::fromMicrosecondsSinceEpoch(0));
    diagnostic.severity = requireRuntimeEnum<CallingDiagnosticSeverity>(map, "severity");
    diagnostic.category = requireRuntimeEnum<CallingDiagnosticCategory>(map, "category");
    diagnostic.message = requireRuntimeString(map, "message");
    diagnostic.error = optionalRuntimeString(map, "error");
    // A stack trace of another kind fails as a required text would, not as a nullable one.
    const Value *stackTrace = map.find("stackTrace");
    if (stackTrace && !stackTrace->isNull()) diagnostic.stackTrace = requireRuntimeString(map, "stackTrace");
    return diagnostic;
}

}  // namespace vexo
