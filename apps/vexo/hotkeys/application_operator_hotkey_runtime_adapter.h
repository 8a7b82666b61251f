#pragma once

// ApplicationOperatorHotkeyRuntimeAdapter: the operator's calls as the hotkey controller sees them,
// and its decisions carried out, over the workspace's calling controller and call workflow.
//   - snapshot(): the live cards in display order; the transfer flag of the toolbar; whether the
//     call area is in post-processing; controls available unless the calling view restricts them
//     or the operator is on break or blocked. A listen-in call is neither eligible nor controllable.
//   - execute(decision): answer, hang up or toggle hold of the decision's call, the attended
//     transfer of the held and the active call, or the end of post-processing; ignore does nothing.
//     The command's error is its failure, unchanged.
// Both references must outlive the adapter; use it on the UI thread.
//
//     lease.attachRuntime(std::make_shared<ApplicationOperatorHotkeyRuntimeAdapter>(calling, workflow));

#include "client_operator/status/client_operator_call_workflow.h"
#include "vexo_calling_integration/controller/vexo_call_card_snapshot.h"
#include "vexo_calling_integration/controller/vexo_calling_controller.h"
#include "vexo_operator_hotkeys/application/operator_hotkey_controller.h"

namespace vexo {

// The hold state of a card as the hotkeys read it: remoteHeld when the far end holds it, else by
// the call's state (active, held, or transitioning while it moves between them).
OperatorHotkeyHoldState hotkeyHoldState(const VexoCallCardSnapshot &card);

OperatorHotkeyCallSnapshot applicationOperatorHotkeyCallSnapshot(const VexoCallCardSnapshot &card);

class ApplicationOperatorHotkeyRuntimeAdapter final : public OperatorHotkeyRuntimeAdapter {
public:
    ApplicationOperatorHotkeyRuntimeAdapter(VexoCallingController &calling,
                                            ClientOperatorCallWorkflow &workflow)
        : calling_(&calling), workflow_(&workflow) {}

    OperatorHotkeySnapshot snapshot() const override;
    async::Future<void> execute(OperatorHotkeyDecision decision) override;

private:
    VexoCallingController *calling_;
    ClientOperatorCallWorkflow *workflow_;
};

}  // namespace vexo
