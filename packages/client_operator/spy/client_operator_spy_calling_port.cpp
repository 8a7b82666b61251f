#include "client_operator/spy/client_operator_spy_calling_port.h"

#include "vexo_calling_integration/controller/vexo_calling_controller.h"

namespace vexo {

async::Future<CallId> VexoClientOperatorSpyCallingPort::startSpy(VexoSupervisorSpyPlan plan) {
    return controller_.startSupervisorSpy(std::move(plan));
}

async::Future<void> VexoClientOperatorSpyCallingPort::end(CallId callId) {
    return controller_.hangupCall(std::move(callId));
}

async::Future<void> VexoClientOperatorSpyCallingPort::setMode(CallId callId, VexoSupervisorSpyMode mode) {
    return controller_.sendDtmf(std::move(callId), dtmfOf(mode));
}

double VexoClientOperatorSpyCallingPort::microphoneLevel() const {
    return controller_.microphoneLevel();
}

async::Stream<double> VexoClientOperatorSpyCallingPort::microphoneLevels() const {
    return controller_.microphoneLevels();
}

const VexoCallingViewState &VexoClientOperatorSpyCallingPort::viewState() const {
    return controller_.viewState();
}

async::Stream<VexoCallingViewState> VexoClientOperatorSpyCallingPort::viewStates() const {
    return controller_.viewStates();
}

}  // namespace vexo
