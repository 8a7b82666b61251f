#include "apps/vexo/hotkeys/application_operator_hotkey_runtime_adapter.h"

namespace vexo {

namespace {

OperatorHotkeyCallPhase phaseOf(CallState state) {
    switch (state) {
        case CallState::incoming:
            return OperatorHotkeyCallPhase::incoming;
        case CallState::preparing:
        case CallState::inviting:
        case CallState::progressing:
        case CallState::ringing:
        case CallState::connecting:
            return OperatorHotkeyCallPhase::dialing;
        case CallState::active:
        case CallState::holding:
        case CallState::held:
        case CallState::resuming:
        case CallState::transferring:
            return OperatorHotkeyCallPhase::established;
        case CallState::terminating:
        case CallState::terminated:
        case CallState::failed:
            return OperatorHotkeyCallPhase::terminating;
    }
    return OperatorHotkeyCallPhase::terminating;
}

}  // namespace

OperatorHotkeyHoldState hotkeyHoldState(const VexoCallCardSnapshot &card) {
    if (card.remotelyHeld) return OperatorHotkeyHoldState::remoteHeld;
    switch (card.state) {
        case CallState::active:
            return OperatorHotkeyHoldState::active;
        case CallState::held:
            return OperatorHotkeyHoldState::held;
        case CallState::holding:
        case CallState::resuming:
        case CallState::transferring:
            return OperatorHotkeyHoldState::transitioning;
        default:
            return OperatorHotkeyHoldState::none;
    }
}

OperatorHotkeyCallSnapshot applicationOperatorHotkeyCallSnapshot(const VexoCallCardSnapshot &card) {
    const bool operatorCall = card.purpose != VexoCallPurpose::supervisorSpy;
    return {.callId = card.callId.value(),
            .live = card.state != CallState::terminated && card.state != CallState::failed,
            .hotkeyEligible = operatorCall,
            .controllable = operatorCall,
            .phase = phaseOf(card.state),
            .holdState = hotkeyHoldState(card),
            .canAnswer = card.canAnswer,
            .canHangUp = card.canHangup,
            .canToggleHold = card.canToggleHold};
}

OperatorHotkeySnapshot ApplicationOperatorHotkeyRuntimeAdapter::snapshot() const {
    const VexoCallingViewState &view = calling_->viewState();
    const ClientOperatorCallAreaMode mode = workflow_->state().mode;
    OperatorHotkeySnapshot snapshot;
    snapshot.calls.reserve(view.calls.size());
    for (const auto &card : view.calls) snapshot.calls.push_back(applicationOperatorHotkeyCallSnapshot(card));
    snapshot.transferAvailable = view.actions.canTransfer;
    snapshot.postProcessing = mode == ClientOperatorCallAreaMode::postProcessing;
    snapshot.controlsAvailable = !view.actions.controlsRestricted &&
                                 mode != ClientOperatorCallAreaMode::onBreak &&
                                 mode != ClientOperatorCallAreaMode::blocked;
    return snapshot;
}

async::Future<void> ApplicationOperatorHotkeyRuntimeAdapter::execute(OperatorHotkeyDecision decision) {
    if (const auto *answer = std::get_if<OperatorHotkeyAnswerDecision>(&decision))
        return calling_->answerIncomingCall(CallId(answer->callId()));
    if (const auto *hangup = std::get_if<OperatorHotkeyHangupDecision>(&decision))
        return calling_->hangupCall(CallId(hangup->callId()));
    if (const auto *hold = std::get_if<OperatorHotkeyToggleHoldDecision>(&decision))
        return calling_->toggleHold(CallId(hold->callId()));
    if (std::holds_alternative<OperatorHotkeyTransferDecision>(decision))
        return calling_->transferHeldAndActiveCalls();
    if (std::holds_alternative<OperatorHotkeyFinishPostProcessingDecision>(decision))
        return workflow_->finishPostProcessing();
    return async::Future<void>::completed();
}

}  // namespace vexo
