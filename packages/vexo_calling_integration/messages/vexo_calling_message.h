#pragma once

// The application messages that travel as SIP MESSAGE bodies: a closed family, each holding the
// routing envelope common to all. Every field is an optional text unless said otherwise.
//
//     VexoCallingMessage message = VexoSosMessage{.envelope = {.action = VexoCallingMessageAction::sos}};
//     envelopeOf(message).action;   // sos

#include <QString>
#include <optional>
#include <variant>

#include "platform/time/date_time.h"
#include "vexo_calling_integration/messages/vexo_calling_message_action.h"

namespace vexo {

struct VexoCallingMessageEnvelope {
    VexoCallingMessageAction action = VexoCallingMessageAction::unknown;
    std::optional<int> version = {};
    // The sender's identifier of this message.
    std::optional<QString> messageId = {};
    // The call-centre interaction the message belongs to.
    std::optional<QString> interactionId = {};
    // The sender's CallId of the call the message is about.
    std::optional<QString> relatedCallId = {};
    // The SIP Call-ID of the call the message is about.
    std::optional<QString> signalingCallId = {};
    friend bool operator==(const VexoCallingMessageEnvelope &, const VexoCallingMessageEnvelope &) = default;
};

// An agent was offered a queue call.
struct VexoOfferingAgentMessage {
    VexoCallingMessageEnvelope envelope = {};
    QString agentId = {};
    std::optional<QString> queue = {};
    std::optional<QString> phone = {};
    friend bool operator==(const VexoOfferingAgentMessage &, const VexoOfferingAgentMessage &) = default;
};

// Who the other side of an attended transfer is, sent by the agent who transferred.
struct VexoAttendedTransferCallDataMessage {
    VexoCallingMessageEnvelope envelope = {};
    QString fromId = {};
    std::optional<QString> toId = {};
    std::optional<QString> userName = {};
    std::optional<QString> phone = {};
    std::optional<QString> toSipId = {};
    std::optional<QString> queueId = {};
    std::optional<QString> campaignId = {};
    std::optional<QString> campaignLid = {};
    std::optional<QString> customerId = {};
    std::optional<QString> outboundId = {};
    std::optional<QString> inboundId = {};
    friend bool operator==(const VexoAttendedTransferCallDataMessage &,
                           const VexoAttendedTransferCallDataMessage &) = default;
};

enum class VexoRequestedOperatorStatus { blocked, onBreak, available, notDisturb, offline, unknown };

// A supervisor's command to change an operator's status.
struct VexoOperatorStatusMessage {
    VexoCallingMessageEnvelope envelope = {};
    // The status code ("status_blocked", "status_on_break").
    std::optional<QString> body = {};
    // The status text ("available", "on break", "not disturb", "blocked", "offline").
    std::optional<QString> state = {};
    std::optional<QString> cause = {};
    std::optional<QString> managerId = {};
    std::optional<QString> operatorId = {};
    std::optional<QString> requestId = {};

    // What the body and the state ask for, the body's code winning over the state's text.
    VexoRequestedOperatorStatus requestedStatus() const;

    friend bool operator==(const VexoOperatorStatusMessage &, const VexoOperatorStatusMessage &) = default;
};

// An operator's answer to a status command.
struct VexoOperatorStatusAcknowledgementMessage {
    VexoCallingMessageEnvelope envelope = {};
    // The outcome ("COMPLETED"); written as JSON null when none.
    std::optional<QString> body = {};
    std::optional<QString> state = {};
    std::optional<QString> managerId = {};
    std::optional<QString> operatorId = {};
    std::optional<QString> requestId = {};
    friend bool operator==(const VexoOperatorStatusAcknowledgementMessage &,
                           const VexoOperatorStatusAcknowledgementMessage &) = default;
};

struct VexoSosMessage {
    VexoCallingMessageEnvelope envelope = {};
    std::optional<QString> id = {};
    std::optional<QString> callId = {};
    std::optional<QString> body = {};
    std::optional<QString> managerId = {};
    std::optional<QString> operatorId = {};
    std::optional<QString> senderId = {};
    std::optional<QString> queueId = {};
    std::optional<QString> campaignId = {};
    std::optional<QString> customerId = {};
    std::optional<QString> phone = {};
    std::optional<QString> requestId = {};
    std::optional<DateTime> sentAt = {};
    friend bool operator==(const VexoSosMessage &, const VexoSosMessage &) = default;
};

// A conversation started.
struct VexoTalkMessage {
    VexoCallingMessageEnvelope envelope = {};
    friend bool operator==(const VexoTalkMessage &, const VexoTalkMessage &) = default;
};

// A message whose action this system does not know.
struct VexoUnknownCallingMessage {
    VexoCallingMessageEnvelope envelope = {};
    friend bool operator==(const VexoUnknownCallingMessage &, const VexoUnknownCallingMessage &) = default;
};

// A body that could not be read: the received text and why, in English.
struct VexoInvalidCallingMessage {
    VexoCallingMessageEnvelope envelope = {};
    QString rawBody = {};
    QString reason = {};
    friend bool operator==(const VexoInvalidCallingMessage &, const VexoInvalidCallingMessage &) = default;
};

using VexoCallingMessage =
    std::variant<VexoOfferingAgentMessage, VexoAttendedTransferCallDataMessage, VexoOperatorStatusMessage,
                 VexoOperatorStatusAcknowledgementMessage, VexoSosMessage, VexoTalkMessage,
                 VexoUnknownCallingMessage, VexoInvalidCallingMessage>;

const VexoCallingMessageEnvelope &envelopeOf(const VexoCallingMessage &message);

}  // namespace vexo
