#pragma once

// How long the operator's current call session has lasted and how much of it was on hold, as of
// the last call change. Durations are read at the moment of display from a time handed in; outside
// a session the snapshot is empty (no start, zero, no open hold).
//
//     const auto &timing = viewState.timing;
//     timing.elapsed(scheduler.now());        // zero outside a session
//     timing.holdDuration(scheduler.now());   // completed holds plus the open ones up to now

#include <optional>
#include <unordered_map>

#include "platform/time/date_time.h"
#include "vexo_calling/contracts/call_id.h"

namespace vexo {

struct VexoCallingTimingSnapshot {
    std::optional<DateTime> sessionStartedAt = {};
    Duration completedHoldDuration = Duration::zero();
    std::unordered_map<CallId, DateTime> holdStartedAt = {};

    // Zero without a session or before its start.
    Duration elapsed(const DateTime &now) const;
    // The completed holds plus each open hold up to `now` (an open hold that starts later adds nothing).
    Duration holdDuration(const DateTime &now) const;
    // The start of the call's open hold, or none.
    std::optional<DateTime> holdStartOf(const CallId &callId) const;

    friend bool operator==(const VexoCallingTimingSnapshot &, const VexoCallingTimingSnapshot &) = default;
};

}  // namespace vexo
