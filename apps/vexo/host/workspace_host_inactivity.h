#pragma once

// The inactivity of one sign-in: a controller for the session's idle timeout, replaced when the
// timeout changes, and kept busy while the calling session of the moment has calls. Whether calls
// are live is passed on as it changes (the logouts the host asks for wait for them).
//
//     WorkspaceHostInactivity inactivity(clock, {.onIdle = signOut, .onCallsLive = holdLogouts});
//     inactivity.restart(std::chrono::minutes(15), /*busy=*/false);
//     inactivity.follow(callingSession);
//
// UI thread only.

#include <functional>
#include <memory>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/async/scheduler.h"

namespace vexo {

class CallingSession;
class ClientInactivityController;

class WorkspaceHostInactivity {
public:
    struct Hooks {
        // What an idle timeout does.
        std::function<async::Future<void>()> onIdle;
        std::function<void(bool live)> onCallsLive;
    };

    WorkspaceHostInactivity(async::Scheduler &clock, Hooks hooks);
    ~WorkspaceHostInactivity();
    WorkspaceHostInactivity(const WorkspaceHostInactivity &) = delete;
    WorkspaceHostInactivity &operator=(const WorkspaceHostInactivity &) = delete;

    // A new controller for `timeout`, started busy or not; the previous one is disposed.
    void restart(async::Duration timeout, bool busy);
    // Busy while `session` has calls; none: not busy. The same session changes nothing.
    void follow(std::shared_ptr<CallingSession> session);
    // The calls are followed no more.
    void stopFollowing();
    void dispose();

    ClientInactivityController *controller() const { return controller_.get(); }

private:
    void setCallsLive(bool live);

    async::Scheduler &clock_;
    Hooks hooks_;
    std::unique_ptr<ClientInactivityController> controller_;
    std::shared_ptr<CallingSession> session_;
    async::Lifetime subscription_;
    async::Alive alive_;
};

}  // namespace vexo
