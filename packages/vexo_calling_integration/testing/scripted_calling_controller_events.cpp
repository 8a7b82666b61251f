#include "vexo_calling_integration/testing/scripted_calling_controller_events.h"

namespace vexo::testing {

void ScriptedCallingControllerEvents::set(const std::vector<CallSnapshot> &calls) {
    const CallingSnapshot snapshot(++revision_, RegistrationSnapshot{.state = RegistrationState::registered},
                                   SignalingConnectionSnapshot{.state = SignalingConnectionState::connected},
                                   std::nullopt, CallSnapshotMap(calls));
    selection_ = maintainSelection(snapshot, selection_);
    state_ = buildCallingViewState({.snapshot = snapshot,
                                    .limits = limits_,
                                    .contexts = contexts_,
                                    .displayInfo = displayInfo_,
                                    .timing = timing_,
                                    .selection = selection_});
}

void ScriptedCallingControllerEvents::show(const std::vector<CallSnapshot> &calls) {
    set(calls);
    states_.add(state_);
}

}  // namespace vexo::testing
