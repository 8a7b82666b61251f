#pragma once

// What the listen-in controller needs from calling, and its implementation over the calling
// controller: place the listen-in call of a plan, hang it up, switch its microphone mode by the
// mode's DTMF sequence, and read the microphone level and the calling view states.
//
//     VexoClientOperatorSpyCallingPort port(callingController);
//     const CallId id = co_await port.startSpy(VexoSupervisorSpyPlanner::plan({.userId = "op_7"}));
//     co_await port.setMode(id, VexoSupervisorSpyMode::whisperToOperator);   // sends "2"
//
// A refusal of calling reaches the caller as its error. Use on the UI thread only; the calling
// controller must outlive the port.

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "vexo_calling/contracts/call_id.h"
#include "vexo_calling_integration/context/vexo_supervisor_spy_planner.h"
#include "vexo_calling_integration/controller/vexo_calling_view_state.h"

namespace vexo {

class VexoCallingController;

class ClientOperatorSpyCallingPort {
public:
    virtual ~ClientOperatorSpyCallingPort() = default;

    virtual async::Future<CallId> startSpy(VexoSupervisorSpyPlan plan) = 0;
    virtual async::Future<void> end(CallId callId) = 0;
    virtual async::Future<void> setMode(CallId callId, VexoSupervisorSpyMode mode) = 0;
    // 0..1 for the connected call, and its changes.
    virtual double microphoneLevel() const = 0;
    virtual async::Stream<double> microphoneLevels() const = 0;
    virtual const VexoCallingViewState &viewState() const = 0;
    virtual async::Stream<VexoCallingViewState> viewStates() const = 0;
};

class VexoClientOperatorSpyCallingPort final : public ClientOperatorSpyCallingPort {
public:
    explicit VexoClientOperatorSpyCallingPort(VexoCallingController &controller) : controller_(controller) {}

    async::Future<CallId> startSpy(VexoSupervisorSpyPlan plan) override;
    async::Future<void> end(CallId callId) override;
    async::Future<void> setMode(CallId callId, VexoSupervisorSpyMode mode) override;
    double microphoneLevel() const override;
    async::Stream<double> microphoneLevels() const override;
    const VexoCallingViewState &viewState() const override;
    async::Stream<VexoCallingViewState> viewStates() const override;

private:
    VexoCallingController &controller_;
};

}  // namespace vexo
