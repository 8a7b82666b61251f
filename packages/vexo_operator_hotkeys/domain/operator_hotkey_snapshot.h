#pragma once

// What the hotkey decision policy sees of the operator's calls at the moment of a press, built by
// the workspace's runtime adapter. Plain immutable values, safe to read from any thread.
//
//     OperatorHotkeySnapshot snapshot{.calls = {OperatorHotkeyCallSnapshot{
//                                         .callId = u"c1"_s, .live = true, .hotkeyEligible = true,
//                                         .controllable = true, .phase =
//                                         OperatorHotkeyCallPhase::established, .holdState =
//                                         OperatorHotkeyHoldState::active, .canHangUp = true}},
//                                     .controlsAvailable = true};

#include <QString>
#include <vector>

#include "vexo_operator_hotkeys/domain/operator_hotkey_enums.h"

namespace vexo {

struct OperatorHotkeyCallSnapshot {
    // The value of the call's CallId.
    QString callId;
    // Neither terminated nor failed.
    bool live = false;
    // False for a supervisor's listen-in call.
    bool hotkeyEligible = false;
    // Whether the operator may control the call (false for a listen-in call).
    bool controllable = false;
    OperatorHotkeyCallPhase phase = OperatorHotkeyCallPhase::incoming;
    OperatorHotkeyHoldState holdState = OperatorHotkeyHoldState::none;
    // What the call control offers for this call now.
    bool canAnswer = false;
    bool canHangUp = false;
    bool canToggleHold = false;

    friend bool operator==(const OperatorHotkeyCallSnapshot &, const OperatorHotkeyCallSnapshot &) = default;
};

struct OperatorHotkeySnapshot {
    // In display order.
    std::vector<OperatorHotkeyCallSnapshot> calls;
    // The call control offers the attended transfer of a held call to an active one.
    bool transferAvailable = false;
    // The operator's call area is in post-processing.
    bool postProcessing = false;
    // Call controls are not restricted and the operator is neither on break nor blocked.
    bool controlsAvailable = false;

    friend bool operator==(const OperatorHotkeySnapshot &, const OperatorHotkeySnapshot &) = default;
};

}  // namespace vexo
