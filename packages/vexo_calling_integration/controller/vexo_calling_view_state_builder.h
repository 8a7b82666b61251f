#pragma once

// The derivation of the calling view state from the client's snapshot and what call control keeps
// beside it: pure functions, so that a refresh is one call and every rule can be read on its own.
// A refresh first mirrors the muted flag (with the selection as it was), then maintains the
// selection, then builds the view state with both.
//
//     muted = mirrorMicrophoneMuted(snapshot, selection, muted);
//     selection = maintainSelection(snapshot, selection);
//     auto state = buildCallingViewState({.snapshot = snapshot, .limits = limits, ..., .selection =
//     selection});

#include <unordered_map>

#include "vexo_calling/contracts/calling_session_limits.h"
#include "vexo_calling/contracts/calling_snapshot.h"
#include "vexo_calling_integration/context/vexo_call_context.h"
#include "vexo_calling_integration/controller/vexo_calling_view_state.h"

namespace vexo {

using VexoCallContextMap = std::unordered_map<CallId, VexoCallContext>;
using VexoCallDisplayInfoMap = std::unordered_map<CallId, VexoCallDisplayInfo>;

struct VexoCallingViewInputs {
    const CallingSnapshot &snapshot;
    const CallingSessionLimits &limits;
    const VexoCallContextMap &contexts;
    const VexoCallDisplayInfoMap &displayInfo;
    const VexoCallingTimingSnapshot &timing;
    const std::optional<CallId> &selection;
    bool microphoneMuted = false;
};

// The order of the cards: by creation time, then by the text of the call id.
bool compareCalls(const CallSnapshot &left, const CallSnapshot &right);

// The Russian status text of a call; a live call whose context still waits for the remote party's
// data says so whatever its state.
QString callStatusLabel(const CallSnapshot &call, bool awaitingRemoteParty);

// The selection while it names a live call of the snapshot; else the oldest live call, or none.
std::optional<CallId> maintainSelection(const CallingSnapshot &snapshot,
                                        const std::optional<CallId> &selection);

// The session's muted flag: that of the selected call when its microphone is live, else that of the
// first call (in the snapshot's order) whose microphone is live, else unchanged.
bool mirrorMicrophoneMuted(const CallingSnapshot &snapshot, const std::optional<CallId> &selection,
                           bool muted);

// The call whose input the microphone meter shows: the selection when it is active, not remotely
// held and not muted, else the first live call of the snapshot that is all three, else none.
std::optional<CallId> microphoneCallId(const CallingSnapshot &snapshot,
                                       const std::optional<CallId> &selection);

VexoCallingViewState buildCallingViewState(const VexoCallingViewInputs &inputs);

}  // namespace vexo
