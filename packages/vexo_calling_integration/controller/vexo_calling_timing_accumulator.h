#pragma once

// Folds the calling snapshots that call control observes into the timing of the operator's call
// session. A session starts with the first live call (at the earliest creation time among the live
// calls) and ends when no live call is left; a call is on hold while remotely held, held or
// resuming. Every time is handed in (an event's time, the scheduler's now()): no clock is read.
//
//     VexoCallingTimingAccumulator timing;
//     timing.update(client.snapshot(), event.occurredAt);
//     viewState.timing = timing.snapshot();

#include "vexo_calling/contracts/calling_snapshot.h"
#include "vexo_calling_integration/controller/vexo_calling_timing_snapshot.h"

namespace vexo {

class VexoCallingTimingAccumulator {
public:
    void update(const CallingSnapshot &snapshot, const DateTime &at);
    VexoCallingTimingSnapshot snapshot() const { return state_; }

private:
    VexoCallingTimingSnapshot state_;
};

}  // namespace vexo
