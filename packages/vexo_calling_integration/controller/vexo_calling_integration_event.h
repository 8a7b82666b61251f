#pragma once

// What the calling controller tells the rest of the application besides its view state: directory
// data that changed a call, a changed call context, what became of an application message, and the
// application messages that others act on. Every event carries the time it happened; the messages
// that a listener answers or checks (SOS, status command, acknowledgement) also carry the decoded
// message and the MESSAGE as received, whose sender a status command is checked against.
//
//     std::visit([](const auto &event) { log(event.occurredAt); }, integrationEvent);
//     if (auto *sos = std::get_if<VexoSosMessageEvent>(&integrationEvent)) raiseSos(sos->message);

#include <variant>

#include "platform/time/date_time.h"
#include "vexo_calling/contracts/incoming_calling_message.h"
#include "vexo_calling_integration/messages/vexo_calling_message.h"

namespace vexo {

struct VexoCallDirectoryEnrichedEvent {
    DateTime occurredAt;
    friend bool operator==(const VexoCallDirectoryEnrichedEvent &,
                           const VexoCallDirectoryEnrichedEvent &) = default;
};

struct VexoCallContextChangedEvent {
    DateTime occurredAt;
    friend bool operator==(const VexoCallContextChangedEvent &,
                           const VexoCallContextChangedEvent &) = default;
};

struct VexoCallingMessageDispositionEvent {
    DateTime occurredAt;
    friend bool operator==(const VexoCallingMessageDispositionEvent &,
                           const VexoCallingMessageDispositionEvent &) = default;
};

struct VexoApplicationSipMessageReceivedEvent {
    DateTime occurredAt;
    friend bool operator==(const VexoApplicationSipMessageReceivedEvent &,
                           const VexoApplicationSipMessageReceivedEvent &) = default;
};

struct VexoSosMessageEvent {
    DateTime occurredAt;
    VexoSosMessage message;
    IncomingCallingMessage received;
    friend bool operator==(const VexoSosMessageEvent &, const VexoSosMessageEvent &) = default;
};

struct VexoTalkMessageEvent {
    DateTime occurredAt;
    friend bool operator==(const VexoTalkMessageEvent &, const VexoTalkMessageEvent &) = default;
};

struct VexoOperatorStatusCommandEvent {
    DateTime occurredAt;
    VexoOperatorStatusMessage message;
    IncomingCallingMessage received;
    friend bool operator==(const VexoOperatorStatusCommandEvent &,
                           const VexoOperatorStatusCommandEvent &) = default;
};

struct VexoOperatorStatusAcknowledgementEvent {
    DateTime occurredAt;
    VexoOperatorStatusAcknowledgementMessage message;
    IncomingCallingMessage received;
    friend bool operator==(const VexoOperatorStatusAcknowledgementEvent &,
                           const VexoOperatorStatusAcknowledgementEvent &) = default;
};

struct VexoTransferFollowUpEvent {
    DateTime occurredAt;
    friend bool operator==(const VexoTransferFollowUpEvent &, const VexoTransferFollowUpEvent &) = default;
};

using VexoCallingIntegrationEvent =
    std::variant<VexoCallDirectoryEnrichedEvent, VexoCallContextChangedEvent,
                 VexoCallingMessageDispositionEvent, VexoApplicationSipMessageReceivedEvent,
                 VexoSosMessageEvent, VexoTalkMessageEvent, VexoOperatorStatusCommandEvent,
                 VexoOperatorStatusAcknowledgementEvent, VexoTransferFollowUpEvent>;

inline const DateTime &occurredAtOf(const VexoCallingIntegrationEvent &event) {
    return std::visit([](const auto &alternative) -> const DateTime & { return alternative.occurredAt; },
                      event);
}

}  // namespace vexo
