#include "apps/vexo/host/workspace_host_inactivity.h"

#include <utility>

#include "apps/vexo/session/calling_session_controller.h"
#include "client_application/inactivity/client_inactivity_controller.h"

namespace vexo {

WorkspaceHostInactivity::WorkspaceHostInactivity(async::Scheduler &clock, Hooks hooks)
    : clock_(clock), hooks_(std::move(hooks)) {}

WorkspaceHostInactivity::~WorkspaceHostInactivity() = default;

void WorkspaceHostInactivity::restart(async::Duration timeout, bool busy) {
    if (controller_) controller_->dispose();
    controller_ = std::make_unique<ClientInactivityController>(timeout, hooks_.onIdle, clock_);
    controller_->start(busy);
}

void WorkspaceHostInactivity::follow(std::shared_ptr<CallingSession> session) {
    if (session == session_) return;
    subscription_.end();
    session_ = session;
    if (!session) {
        setCallsLive(false);
        return;
    }
    setCallsLive(!session->controllerEvents().viewState().calls.empty());
    std::weak_ptr<CallingSession> watched = session;
    session->controllerEvents().viewStates().listen(
        subscription_, alive_.guard([this, watched](const VexoCallingViewState &state) {
            if (watched.lock() != session_) return;
            setCallsLive(!state.calls.empty());
        }));
}

void WorkspaceHostInactivity::stopFollowing() {
    subscription_.end();
}

void WorkspaceHostInactivity::dispose() {
    if (controller_) controller_->dispose();
}

void WorkspaceHostInactivity::setCallsLive(bool live) {
    controller_->setBusy(live);
    hooks_.onCallsLive(live);
}

}  // namespace vexo
