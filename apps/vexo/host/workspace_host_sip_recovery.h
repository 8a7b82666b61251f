#pragma once

// The SIP recovery of the host's calling session: at most one coordinator, for the calling session of
// the moment while one is wanted. Each change is one step of a chain, so an old coordinator has closed
// before the next is made; a link's failure stays with whoever awaited it. A coordinator is made
// paused while the owner is paused: `pause` holds it while the server session changes, `resume`
// lets it reconcile the status after each confirmed registration again.
//
//     WorkspaceHostSipRecovery recovery({.session = current, .wanted = allowed, .make = make});
//     co_await recovery.resume();
//
// Every continuation re-checks that the owner is alive. UI thread only.

#include <functional>
#include <memory>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace vexo {

class ApplicationOperatorSipRecoveryCoordinator;
class CallingSession;

class WorkspaceHostSipRecovery {
public:
    struct Hooks {
        // The calling session of the moment; null while there is none.
        std::function<std::shared_ptr<CallingSession>()> session;
        // Whether a coordinator is wanted at all.
        std::function<bool()> wanted;
        // The coordinator over `session`, made paused or not; none when the session cannot confirm
        // registrations.
        std::function<std::unique_ptr<ApplicationOperatorSipRecoveryCoordinator>(CallingSession &session,
                                                                                 bool paused)>
            make;
    };

    explicit WorkspaceHostSipRecovery(Hooks hooks);
    ~WorkspaceHostSipRecovery();
    WorkspaceHostSipRecovery(const WorkspaceHostSipRecovery &) = delete;
    WorkspaceHostSipRecovery &operator=(const WorkspaceHostSipRecovery &) = delete;

    // Follows the session and the wish: keeps, closes or makes the coordinator.
    async::Future<void> sync();
    async::Future<void> pause();
    async::Future<void> resume();
    // Paused for good; the coordinator closes without anyone waiting for it.
    void dispose();

    const ApplicationOperatorSipRecoveryCoordinator *coordinator() const { return coordinator_.get(); }

private:
    async::Future<void> step();

    Hooks hooks_;
    std::unique_ptr<ApplicationOperatorSipRecoveryCoordinator> coordinator_;
    std::shared_ptr<CallingSession> session_;
    async::Future<void> chain_ = async::Future<void>::completed();
    bool paused_ = true;
    async::Alive alive_;
};

}  // namespace vexo
