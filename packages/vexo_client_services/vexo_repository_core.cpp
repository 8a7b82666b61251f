#include "vexo_client_services/vexo_repository_core.h"

namespace vexo {

VexoRepositoryCore::State::State(async::Scheduler &scheduler, VexoRepositoryConfig config)
    : scheduler(scheduler),
      config(std::move(config)),
      cancellation(this->config.cancellation ? *this->config.cancellation : async::CancellationSignal()) {
    if (!this->config.clock) {
        this->config.clock = [&scheduler] { return scheduler.now(); };
    }
}

VexoRepositoryCore::VexoRepositoryCore(async::Scheduler &scheduler, VexoRepositoryConfig config)
    : state_(std::make_shared<State>(scheduler, std::move(config))) {}

async::Future<void> VexoRepositoryCore::close(std::function<async::Future<void>()> ownSteps) {
    const std::shared_ptr<State> state = state_;
    return state->closing.run([state, ownSteps = std::move(ownSteps)]() -> async::Future<void> {
        // A Connect error as the reason reaches the calls unchanged, so its message is the reason.
        state->cancellation.cancel(
            api::ConnectException(api::ConnectCode::canceled, state->config.closeReason));
        if (ownSteps) return ownSteps();
        return async::Future<void>::completed();
    });
}

}  // namespace vexo
