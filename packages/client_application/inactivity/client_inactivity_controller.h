#pragma once

// Measures how long the signed-in user has done nothing and runs the inactivity action (sign out,
// or sign out and close the window) once the session's idle timeout has passed, never while a
// call keeps the user busy: a timeout that passes during a call fires when the last call ends,
// unless the user was active in between.
//
//     ClientInactivityController controller(30min, [this] { return signOutForInactivity(); }, scheduler);
//     controller.start();
//     controller.reportActivity();               // pointer moves: thinned to one re-arming a second
//     controller.reportActivity(/*force=*/true);  // keys, presses, wheel
//     controller.setBusy(true);
//
// Pointer moves arrive many times a second, so an ordinary report only notes the time unless the
// timer was armed a tick (1 s) ago or more; the deadline check re-arms for the rest of the time.
// Calls in the wrong state are ignored. UI thread only.

#include <functional>
#include <memory>
#include <optional>

#include "client_application/inactivity/client_inactivity_scheduler.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/time/date_time.h"

namespace vexo {

class ClientInactivityController {
public:
    using Action = std::function<async::Future<void>()>;
    static constexpr async::Duration tick = std::chrono::seconds(1);

    // `clock` gives the wall-clock time; the timer goes on it too unless `scheduler` is given.
    ClientInactivityController(async::Duration timeout, Action action, async::Scheduler &clock,
                               std::unique_ptr<ClientInactivityScheduler> scheduler = {});
    ~ClientInactivityController();
    ClientInactivityController(const ClientInactivityController &) = delete;
    ClientInactivityController &operator=(const ClientInactivityController &) = delete;

    async::Duration timeout() const { return timeout_; }
    bool busy() const { return busy_; }
    bool expired() const { return expired_; }
    bool actionRunning() const { return actionRunning_; }
    bool started() const { return started_; }
    bool disposed() const { return disposed_; }

    void start(bool busy = false);
    void reportActivity(bool force = false);
    void setBusy(bool busy);
    void dispose();

private:
    void arm(async::Duration delay, DateTime at);
    void handleDeadline();
    void runAction();

    async::Duration timeout_;
    Action action_;
    async::Scheduler &clock_;
    std::unique_ptr<ClientInactivityScheduler> scheduler_;
    std::unique_ptr<ClientInactivityScheduledTask> task_;
    std::optional<DateTime> lastActivity_;
    std::optional<DateTime> lastArmedAt_;
    bool busy_ = false;
    bool expired_ = false;
    bool actionRunning_ = false;
    bool started_ = false;
    bool disposed_ = false;
    async::Alive alive_;
};

}  // namespace vexo
