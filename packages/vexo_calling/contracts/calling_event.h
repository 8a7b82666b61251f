#pragma once

// The events the calling client emits, in order, on its event stream. Every event carries the
// revision from the client's counter (the first is 1) and when it happened. Each event but the
// microphone level comes with a new CallingSnapshot of the same revision; a level takes the next
// number without a snapshot, so snapshot revisions may skip.
//
//     std::visit([](const auto &e) { ... }, event);
//     if (auto *failure = std::get_if<CallingFailureEvent>(&event)) show(failure->failure);
//     revisionOf(event);

#include <optional>
#include <variant>

#include "platform/time/date_time.h"
#include "vexo_calling/contracts/call_id.h"
#include "vexo_calling/contracts/calling_control_restriction.h"
#include "vexo_calling/contracts/calling_failure.h"
#include "vexo_calling/contracts/registration_snapshot.h"
#include "vexo_calling/contracts/signaling_connection_snapshot.h"

namespace vexo {

struct CallingEventBase {
    qint64 revision = 0;
    DateTime occurredAt;
};

// A call snapshot was added or replaced; read the client's current CallingSnapshot.
struct CallChangedEvent : CallingEventBase {};

// A queued call operation has finished; the snapshot was renewed with a new revision.
struct CallOperationCompletedEvent : CallingEventBase {};

// A failure to be shown, tied to a call or not.
struct CallingFailureEvent : CallingEventBase {
    CallingFailure failure;
    std::optional<CallId> callId = {};
};

// The linear amplitude of a live call as the media engine reported it (occurredAt is the report's
// time); the interface turns it into a meter position with microphoneMeterLevel().
struct CallMicrophoneLevelChangedEvent : CallingEventBase {
    CallId callId;
    double level = 0;
};

// occurredAt is the new snapshot's time, or the current time when it has none.
struct RegistrationChangedEvent : CallingEventBase {
    RegistrationSnapshot previous;
    RegistrationSnapshot current;
};

struct SignalingConnectionChangedEvent : CallingEventBase {
    SignalingConnectionSnapshot previous;
    SignalingConnectionSnapshot current;
};

// Set (current present; occurredAt is its restrictedAt) or cleared (current absent).
struct CallingControlRestrictionChangedEvent : CallingEventBase {
    std::optional<CallingControlRestriction> previous;
    std::optional<CallingControlRestriction> current;
};

using CallingEvent = std::variant<CallChangedEvent, CallOperationCompletedEvent, CallingFailureEvent,
                                  CallMicrophoneLevelChangedEvent, RegistrationChangedEvent,
                                  SignalingConnectionChangedEvent, CallingControlRestrictionChangedEvent>;

inline const CallingEventBase &baseOf(const CallingEvent &event) {
    return std::visit([](const auto &e) -> const CallingEventBase & { return e; }, event);
}
inline qint64 revisionOf(const CallingEvent &event) {
    return baseOf(event).revision;
}
inline const DateTime &occurredAtOf(const CallingEvent &event) {
    return baseOf(event).occurredAt;
}

}  // namespace vexo
