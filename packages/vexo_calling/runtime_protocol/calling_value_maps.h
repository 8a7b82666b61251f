#pragma once

// The map form of every calling value that travels inside a runtime message. Encoders write the
// keys in one fixed order, nullable keys as null; decoders rebuild the value through its
// constructor, so the value's own rules hold on both sides. A decoder throws FormatError for a
// required key that is absent or of another kind ("Runtime field <key> must be a string."),
// TypeError for a nullable key of another kind, ArgumentError from the enumeration lookup ("No enum
// value with that name") or from the value's constructor. Message decoders turn all of these into
// a RuntimeMessageFormatError naming the message.
//
//     value::Value map = encodeCallTarget(CallTarget("sip:100@pbx", "Desk"));
//     // {"address": "sip:100@pbx", "displayName": "Desk"}
//     CallTarget target = decodeCallTarget(map);
//
// Pure functions; safe on any thread.

#include "platform/value/value.h"
#include "vexo_calling/contracts/call_signaling_event.h"
#include "vexo_calling/contracts/call_signaling_metadata.h"
#include "vexo_calling/contracts/call_target.h"
#include "vexo_calling/contracts/calling_diagnostic.h"
#include "vexo_calling/contracts/calling_failure.h"
#include "vexo_calling/contracts/calling_message_address.h"
#include "vexo_calling/contracts/calling_message_request.h"
#include "vexo_calling/contracts/incoming_calling_message.h"
#include "vexo_calling/contracts/registration_snapshot.h"
#include "vexo_calling/contracts/session_description.h"
#include "vexo_calling/contracts/signaling_connection_snapshot.h"
#include "vexo_calling/contracts/signaling_dialog_id.h"
#include "vexo_calling/contracts/signaling_headers.h"

namespace vexo {

// "kind", "code", "message", "recoverable", "details"
value::Value encodeCallingFailure(const CallingFailure &failure);
CallingFailure decodeCallingFailure(const value::Value &map);

// "type", "sdp"
value::Value encodeSessionDescription(const SessionDescription &description);
SessionDescription decodeSessionDescription(const value::Value &map);

// "address", "displayName"
value::Value encodeCallTarget(const CallTarget &target);
CallTarget decodeCallTarget(const value::Value &map);

// Header name to the list of its values.
value::Value encodeSignalingHeaders(const SignalingHeaders &headers);
SignalingHeaders decodeSignalingHeaders(const value::Value &map);

// "callId", "localTag", "remoteTag"
value::Value encodeSignalingDialogId(const SignalingDialogId &dialog);
SignalingDialogId decodeSignalingDialogId(const value::Value &map);

// "dialog", "headers"
value::Value encodeCallSignalingMetadata(const CallSignalingMetadata &metadata);
CallSignalingMetadata decodeCallSignalingMetadata(const value::Value &map);

// "state", "sequence", "occurredAtMicros", "cSeq", "registeredAtMicros", "expiresAtMicros",
// "recoveryAttempt", "totalRecoveryAttempts", "failure". A time that is not an integer reads as none.
value::Value encodeRegistrationSnapshot(const RegistrationSnapshot &snapshot);
RegistrationSnapshot decodeRegistrationSnapshot(const value::Value &map);

// "state", "sequence", "occurredAtMicros", "recoveryAttempt", "totalRecoveryAttempts", "failure"
value::Value encodeSignalingConnectionSnapshot(const SignalingConnectionSnapshot &snapshot);
SignalingConnectionSnapshot decodeSignalingConnectionSnapshot(const value::Value &map);

// "sequence", "occurredAtMicros", "callId", "state", "remoteDescription", "statusCode", "reason",
// "endReason", "failure", "signalingMetadata", "remoteTarget", "remoteOfferCSeq", "remotelyHeld"
value::Value encodeCallSignalingEvent(const CallSignalingEvent &event);
CallSignalingEvent decodeCallSignalingEvent(const value::Value &map);

// "value", "displayName"
value::Value encodeCallingMessageAddress(const CallingMessageAddress &address);
CallingMessageAddress decodeCallingMessageAddress(const value::Value &map);

// "recipient", "body", "contentType", "headers"
value::Value encodeCallingMessageRequest(const CallingMessageRequest &request);
CallingMessageRequest decodeCallingMessageRequest(const value::Value &map);

// "id", "request", "completedAtMicros", "completedAtIsUtc", "statusCode", "reason"
value::Value encodeCallingMessageReceipt(const CallingMessageReceipt &receipt);
CallingMessageReceipt decodeCallingMessageReceipt(const value::Value &map);

// "id", "sender", "recipient", "body", "contentType", "receivedAtMicros", "receivedAtIsUtc",
// "headers", "relatedDialog"
value::Value encodeIncomingCallingMessage(const IncomingCallingMessage &message);
IncomingCallingMessage decodeIncomingCallingMessage(const value::Value &map);

// "occurredAtMicros", "severity", "category", "message", "error", "stackTrace". The runtime state
// and the ping stay on the application side and are not carried; a time that is not an integer
// reads as the epoch.
value::Value encodeCallingDiagnostic(const CallingDiagnostic &diagnostic);
CallingDiagnostic decodeCallingDiagnostic(const value::Value &map);

}  // namespace vexo
