#include "vexo_operator_hotkeys/domain/operator_hotkey_decision_policy.h"

#include <algorithm>

namespace vexo {

namespace {

using Reason = OperatorHotkeyIgnoreReason;
using Calls = std::vector<const OperatorHotkeyCallSnapshot *>;

OperatorHotkeyDecision ignore(Reason reason) {
    return OperatorHotkeyIgnoreDecision(reason);
}

OperatorHotkeyDecision toggleSelectedHold(const Calls &calls) {
    if (calls.empty()) return ignore(Reason::nothingToControl);
    if (calls.size() > 1) return ignore(Reason::ambiguousCalls);
    const auto &call = *calls.front();
    if (!call.controllable) return ignore(Reason::controlsRestricted);
    if (call.phase != OperatorHotkeyCallPhase::established || !call.canToggleHold) {
        return ignore(Reason::capabilityUnavailable);
    }
    if (call.holdState != OperatorHotkeyHoldState::active &&
        call.holdState != OperatorHotkeyHoldState::held) {
        return ignore(Reason::unstableHoldState);
    }
    return OperatorHotkeyToggleHoldDecision(call.callId);
}

OperatorHotkeyDecision primaryForOne(const OperatorHotkeyCallSnapshot &call) {
    if (!call.controllable) return ignore(Reason::controlsRestricted);
    if (call.phase == OperatorHotkeyCallPhase::established &&
        (call.holdState == OperatorHotkeyHoldState::transitioning ||
         call.holdState == OperatorHotkeyHoldState::remoteHeld)) {
        return ignore(Reason::unstableHoldState);
    }
    if (call.phase == OperatorHotkeyCallPhase::incoming && call.canAnswer)
        return OperatorHotkeyAnswerDecision(call.callId);
    if (!call.canHangUp) return ignore(Reason::capabilityUnavailable);
    return OperatorHotkeyHangupDecision(call.callId);
}

OperatorHotkeyDecision primaryForTwo(const Calls &calls, bool transferAvailable) {
    if (!transferAvailable) return ignore(Reason::capabilityUnavailable);
    const bool settled = std::all_of(calls.begin(), calls.end(), [](const OperatorHotkeyCallSnapshot *call) {
        return call->controllable && call->phase == OperatorHotkeyCallPhase::established;
    });
    if (!settled) return ignore(Reason::capabilityUnavailable);
    const auto count = [&](OperatorHotkeyHoldState state) {
        return std::count_if(calls.begin(), calls.end(), [state](const OperatorHotkeyCallSnapshot *call) {
            return call->holdState == state;
        });
    };
    if (count(OperatorHotkeyHoldState::active) == 1 && count(OperatorHotkeyHoldState::held) == 1) {
        return OperatorHotkeyTransferDecision();
    }
    return ignore(Reason::unstableHoldState);
}

OperatorHotkeyDecision primaryCallControl(const Calls &calls, const OperatorHotkeySnapshot &snapshot) {
    switch (calls.size()) {
        case 0:
            if (snapshot.postProcessing) return OperatorHotkeyFinishPostProcessingDecision();
            return ignore(Reason::nothingToControl);
        case 1:
            return primaryForOne(*calls.front());
        case 2:
            return primaryForTwo(calls, snapshot.transferAvailable);
        default:
            return ignore(Reason::ambiguousCalls);
    }
}

}  // namespace

OperatorHotkeyDecision OperatorHotkeyDecisionPolicy::decide(
    OperatorHotkeyAction action, const OperatorHotkeySnapshot &snapshot) const noexcept {
    if (!snapshot.controlsAvailable) return ignore(Reason::controlsRestricted);
    Calls live;
    Calls eligible;
    for (const auto &call : snapshot.calls) {
        if (!call.live) continue;
        live.push_back(&call);
        if (call.hotkeyEligible) eligible.push_back(&call);
    }
    if (live.size() != eligible.size()) return ignore(Reason::spyCallOnly);
    switch (action) {
        case OperatorHotkeyAction::toggleSelectedHold:
            return toggleSelectedHold(eligible);
        case OperatorHotkeyAction::primaryCallControl:
            return primaryCallControl(eligible, snapshot);
    }
    return ignore(Reason::nothingToControl);
}

}  // namespace vexo
