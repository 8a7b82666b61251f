#pragma once

// OperatorHotkeyDecisionPolicy: what a hotkey action means for the operator's calls now. A total,
// constant function of the action and the snapshot, first rule winning: restricted controls ignore
// every press; a listen-in call among the live calls ignores it too; then the live, hotkey-eligible
// calls decide (none, one, two, or more). It never throws and keeps no state.
//
//     const auto decision = OperatorHotkeyDecisionPolicy().decide(OperatorHotkeyAction::primaryCallControl,
//                                                                 adapter.snapshot());

#include "vexo_operator_hotkeys/domain/operator_hotkey_decision.h"
#include "vexo_operator_hotkeys/domain/operator_hotkey_snapshot.h"

namespace vexo {

class OperatorHotkeyDecisionPolicy {
public:
    constexpr OperatorHotkeyDecisionPolicy() = default;

    OperatorHotkeyDecision decide(OperatorHotkeyAction action,
                                  const OperatorHotkeySnapshot &snapshot) const noexcept;
};

}  // namespace vexo
