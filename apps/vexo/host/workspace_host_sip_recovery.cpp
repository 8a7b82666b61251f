#include "apps/vexo/host/workspace_host_sip_recovery.h"

#include <utility>

#include "apps/vexo/calling_session/application_operator_sip_recovery_coordinator.h"
#include "apps/vexo/session/calling_session_controller.h"

namespace vexo {

namespace {

// The previous link's failure stays with whoever awaited it: the chain goes on.
async::Future<void> chainAfter(async::Future<void> previous, std::function<async::Future<void>()> step) {
    try {
        co_await previous;
    } catch (...) {
    }
    auto next = step();
    co_await next;
}

}  // namespace

WorkspaceHostSipRecovery::WorkspaceHostSipRecovery(Hooks hooks) : hooks_(std::move(hooks)) {}

WorkspaceHostSipRecovery::~WorkspaceHostSipRecovery() = default;

async::Future<void> WorkspaceHostSipRecovery::sync() {
    const auto alive = alive_.token();
    auto next = chainAfter(chain_, [this, alive]() -> async::Future<void> {
        if (!alive) return async::Future<void>::completed();
        return step();
    });
    chain_ = next;
    return next;
}

async::Future<void> WorkspaceHostSipRecovery::step() {
    const auto alive = alive_.token();
    auto session = hooks_.session();
    if (hooks_.wanted() && session && coordinator_ && session_ == session) co_return;
    if (auto old = std::move(coordinator_)) {
        session_.reset();
        auto closed = old->close();
        co_await closed;
        if (!alive) co_return;
    }
    session = hooks_.session();
    if (!hooks_.wanted() || !session) co_return;
    coordinator_ = hooks_.make(*session, paused_);
    if (coordinator_) session_ = session;
}

async::Future<void> WorkspaceHostSipRecovery::pause() {
    const auto alive = alive_.token();
    paused_ = true;
    auto updated = sync();
    co_await updated;
    if (!alive || !coordinator_) co_return;
    auto paused = coordinator_->pause();
    co_await paused;
}

async::Future<void> WorkspaceHostSipRecovery::resume() {
    const auto alive = alive_.token();
    paused_ = false;
    auto updated = sync();
    co_await updated;
    if (!alive || !coordinator_ || session_ != hooks_.session()) co_return;
    auto resumed = coordinator_->resume();
    co_await resumed;
}

void WorkspaceHostSipRecovery::dispose() {
    paused_ = true;
    if (auto coordinator = std::move(coordinator_)) {
        session_.reset();
        coordinator->close().ignore();
    }
}

}  // namespace vexo
