#pragma once

// Every message of the runtime protocol, in both directions, as typed values, and their map forms.
// Each map has "type" first, then (for commands) "requestId", then the message's keys in the order
// listed with each struct. Receivers ignore a value that is not a map and a map whose "type" they do
// not know; decoders read only the keys listed.
//
//     port.send(encodeRuntimeMessage(RuntimeCommandMessage{requests.next(), HangupCallCommand{callId}}));
//     // worker: auto received = decodeApplicationToWorkerMessage(value);   // nothing: ignore it
//     // application: auto received = decodeWorkerToApplicationMessage(value);
//
// Decoding on the worker side: a command without an integer "requestId" is ignored; a command whose
// keys fail its checks, or whose values fail to decode, throws RuntimeMessageFormatError carrying the
// command's type and request identifier, which the worker answers with "commandFailed" through
// runtimeCommandFailure(). Decoding on the application side: a message that lacks the keys its
// handler checks is ignored; a value map inside it that fails to decode throws
// RuntimeMessageFormatError naming the message type (a diagnostics batch keeps its other records
// instead, see DiagnosticsMessage). Pure functions; safe on any thread.

#include <QString>
#include <exception>
#include <optional>
#include <variant>
#include <vector>

#include "platform/time/date_time.h"
#include "platform/value/value.h"
#include "vexo_calling/contracts/call_id.h"
#include "vexo_calling/contracts/call_signaling_event.h"
#include "vexo_calling/contracts/call_snapshot.h"
#include "vexo_calling/contracts/call_target.h"
#include "vexo_calling/contracts/calling_configuration.h"
#include "vexo_calling/contracts/calling_diagnostic.h"
#include "vexo_calling/contracts/calling_failure.h"
#include "vexo_calling/contracts/calling_message_request.h"
#include "vexo_calling/contracts/incoming_call_admission_policy.h"
#include "vexo_calling/contracts/incoming_calling_message.h"
#include "vexo_calling/contracts/outgoing_call_options.h"
#include "vexo_calling/contracts/registration_snapshot.h"
#include "vexo_calling/contracts/session_description.h"
#include "vexo_calling/contracts/signaling_connection_snapshot.h"
#include "vexo_calling/runtime_protocol/calling_access_token.h"

namespace vexo {

// ---- Commands: application side to worker, each answered with "commandCompleted" or "commandFailed".

// "configuration" (encodeCallingConfiguration), "sipAuthorizationDiagnosticMode"
struct RegisterCommand {
    static constexpr const char *type = "register";
    CallingConfiguration configuration;
    // Decoded as the masked mode only from its exact name; anything else, absent included, is the
    // fully redacted mode, which is all this application sends.
    CallingSipAuthorizationDiagnosticMode sipAuthorizationDiagnosticMode =
        CallingSipAuthorizationDiagnosticMode::fullyRedacted;
};
struct StopRegistrationCommand {
    static constexpr const char *type = "stopRegistration";
};
// "policy"
struct SetIncomingCallAdmissionPolicyCommand {
    static constexpr const char *type = "setIncomingCallAdmissionPolicy";
    IncomingCallAdmissionPolicy policy;
};
// "callId", "target", "description" (the local offer), "headers" (of the options; the worker
// rebuilds the options from them, so transport-owned names are refused there too)
struct StartOutgoingCallCommand {
    static constexpr const char *type = "startOutgoingCall";
    CallId callId;
    CallTarget target;
    SessionDescription description;
    OutgoingCallOptions options;
};
// "callId", "description" (the local answer)
struct AnswerIncomingCallCommand {
    static constexpr const char *type = "answerIncomingCall";
    CallId callId;
    SessionDescription description;
};
// "callId", "rejectReason"
struct RejectIncomingCallCommand {
    static constexpr const char *type = "rejectIncomingCall";
    CallId callId;
    CallRejectReason rejectReason;
};
// "callId"
struct CancelCallCommand {
    static constexpr const char *type = "cancelCall";
    CallId callId;
};
// "callId"
struct HangupCallCommand {
    static constexpr const char *type = "hangupCall";
    CallId callId;
};
// "callId", "description" (the local re-offer), "held", "refresh", "operationDeadlineMicros" (UTC)
struct SetCallHeldCommand {
    static constexpr const char *type = "setCallHeld";
    CallId callId;
    SessionDescription description;
    bool held;
    bool refresh = false;
    DateTime operationDeadline;
};
// Sent under the "requestId" of the pending "setCallHeld", which is the message that gets answered.
// "callId". The worker drops one whose call identifier is unusable, without a reply.
struct CancelCallHeldCommand {
    static constexpr const char *type = "cancelCallHeld";
    CallId callId;
};
// "callId", "tone" (one tone character)
struct SendDtmfCommand {
    static constexpr const char *type = "sendDtmf";
    CallId callId;
    QString tone;
};
// "callId", "remoteOfferCSeq", "description" (the local answer)
struct AnswerRemoteOfferCommand {
    static constexpr const char *type = "answerRemoteOffer";
    CallId callId;
    qint64 remoteOfferCSeq;
    SessionDescription description;
};
// "callId", "remoteOfferCSeq", "statusCode", "reason"
struct RejectRemoteOfferCommand {
    static constexpr const char *type = "rejectRemoteOffer";
    CallId callId;
    qint64 remoteOfferCSeq;
    qint64 statusCode;
    QString reason;
};
// "primaryCallId", "consultationCallId"
struct AttendedTransferCommand {
    static constexpr const char *type = "attendedTransfer";
    CallId primaryCallId;
    CallId consultationCallId;
};

// "applicationMessage"; answered with "messageReceipt" instead of "commandCompleted".
struct SendMessageCommand {
    static constexpr const char *type = "sendMessage";
    CallingMessageRequest applicationMessage;
};

using RuntimeCommand =
    std::variant<RegisterCommand, StopRegistrationCommand, SetIncomingCallAdmissionPolicyCommand,
                 StartOutgoingCallCommand, AnswerIncomingCallCommand, RejectIncomingCallCommand,
                 CancelCallCommand, HangupCallCommand, SetCallHeldCommand, CancelCallHeldCommand,
                 SendDtmfCommand, AnswerRemoteOfferCommand, RejectRemoteOfferCommand, AttendedTransferCommand,
                 SendMessageCommand>;

// A command with its request identifier (RuntimeRequestCounter).
struct RuntimeCommandMessage {
    qint64 requestId;
    RuntimeCommand command;
};

// ---- Other messages from the application side.

// "sequence" (a request identifier), "sentAtMicros"; answered with "pong".
struct PingMessage {
    static constexpr const char *type = "ping";
    qint64 sequence;
    DateTime sentAt;
};
// Answered with "stopped".
struct StopMessage {
    static constexpr const char *type = "stop";
};
// "requestId", "tokenGeneration", "tokenValue", "tokenScheme", "tokenExpiresAtMicros" (UTC or null).
// Decoded without a token when those keys are of the wrong kind or the token is refused: the worker
// then fails the request as invalid.
struct TokenResponseMessage {
    static constexpr const char *type = "tokenResponse";
    qint64 requestId;
    qint64 tokenGeneration;
    std::optional<CallingAccessToken> token;
};
// "requestId", "tokenGeneration", "tokenFailureCode" (read through knownTokenFailureCode()).
struct TokenFailureMessage {
    static constexpr const char *type = "tokenFailure";
    qint64 requestId;
    qint64 tokenGeneration;
    QString tokenFailureCode;
};

using ApplicationToWorkerMessage =
    std::variant<RuntimeCommandMessage, PingMessage, StopMessage, TokenResponseMessage, TokenFailureMessage>;

// ---- Messages from the worker.

// "protocolVersion", "commandPort". The application side accepts it when the version is
// runtimeProtocolVersion and the port is present, fails its start on any other version (a missing
// or non-integer one included) and ignores a compatible one without a port.
struct ReadyMessage {
    static constexpr const char *type = "ready";
    std::optional<qint64> protocolVersion;
    std::optional<value::PortHandle> commandPort;
};
// "sequence", "sentAtMicros" (both echoed), "receivedAtMicros", "respondedAtMicros"
struct PongMessage {
    static constexpr const char *type = "pong";
    qint64 sequence;
    DateTime sentAt;
    DateTime receivedAt;
    DateTime respondedAt;
};
// "snapshot"
struct RegistrationSnapshotMessage {
    static constexpr const char *type = "registrationSnapshot";
    RegistrationSnapshot snapshot;
};
// "snapshot"
struct SignalingConnectionSnapshotMessage {
    static constexpr const char *type = "signalingConnectionSnapshot";
    SignalingConnectionSnapshot snapshot;
};
// "snapshot"
struct CallEventMessage {
    static constexpr const char *type = "callEvent";
    CallSignalingEvent snapshot;
};
// "applicationMessage"
struct IncomingApplicationMessage {
    static constexpr const char *type = "incomingMessage";
    IncomingCallingMessage applicationMessage;
};
// "requestId" (of the "sendMessage"), "receipt"
struct MessageReceiptMessage {
    static constexpr const char *type = "messageReceipt";
    qint64 requestId;
    CallingMessageReceipt receipt;
};
// "diagnostic": only the warning that reports dropped diagnostics travels alone.
struct DiagnosticMessage {
    static constexpr const char *type = "diagnostic";
    CallingDiagnostic diagnostic;
};
// "diagnostics": 1 to maxDiagnosticsPerBatch records, oldest first. Elements that are not maps are
// skipped when decoding. A map that fails to decode does not cost the batch its other records: they
// are kept, and `undecodable` holds the RuntimeMessageFormatError of the first such map, for the
// receiver to raise once it has taken the rest, as it would for any event that fails to decode.
struct DiagnosticsMessage {
    static constexpr const char *type = "diagnostics";
    std::vector<CallingDiagnostic> diagnostics;
    std::exception_ptr undecodable = {};  // never encoded
};
// "requestId"
struct CommandCompletedMessage {
    static constexpr const char *type = "commandCompleted";
    qint64 requestId;
};
// "requestId", "failure"
struct CommandFailedMessage {
    static constexpr const char *type = "commandFailed";
    qint64 requestId;
    CallingFailure failure;
};
// "requestId", "tokenGeneration", "tokenDeadlineMicros" (UTC), "tokenReason", "tokenForceRefresh".
// The application side answers on the first three alone, so `request` is absent when the reason
// names no value or the flag is not a boolean.
struct TokenRequestMessage {
    static constexpr const char *type = "tokenRequest";
    qint64 requestId;
    qint64 tokenGeneration;
    DateTime tokenDeadline;
    std::optional<CallingTokenRequest> request;
};
// Last, after "stop".
struct StoppedMessage {
    static constexpr const char *type = "stopped";
};

using WorkerToApplicationMessage =
    std::variant<ReadyMessage, PongMessage, RegistrationSnapshotMessage, SignalingConnectionSnapshotMessage,
                 CallEventMessage, IncomingApplicationMessage, MessageReceiptMessage, DiagnosticMessage,
                 DiagnosticsMessage, CommandCompletedMessage, CommandFailedMessage, TokenRequestMessage,
                 StoppedMessage>;

value::Value encodeRuntimeMessage(const ApplicationToWorkerMessage &message);
value::Value encodeRuntimeMessage(const WorkerToApplicationMessage &message);

// Nothing for a message the worker ignores; throws RuntimeMessageFormatError for a malformed command.
std::optional<ApplicationToWorkerMessage> decodeApplicationToWorkerMessage(const value::Value &message);
// Nothing for a message the application side ignores; throws RuntimeMessageFormatError when a value
// inside a message fails to decode (for a diagnostics batch, see DiagnosticsMessage::undecodable).
std::optional<WorkerToApplicationMessage> decodeWorkerToApplicationMessage(const value::Value &message);

// The command's "type", as in "Runtime command <type> timed out.".
QString runtimeCommandType(const RuntimeCommand &command);
// How long the application side waits for the command's reply (runtime_waits).
Duration runtimeCommandWait(const RuntimeCommand &command);

}  // namespace vexo
