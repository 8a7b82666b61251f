#pragma once

// OperatorHotkeyController: turns the operator's hotkey presses into call-control commands.
//   - start() registers the profile's global chords with the desktop host through the bridge, in
//     up to three attempts (waits of 100 and 300 ms, the host stopped before each retry; no retry
//     when the host refuses the profile, one attempt when it cannot capture at all). start, stop, a
//     re-registration after the host's hook failed, and close run one after another in request
//     order; a request superseded by a newer one gives up at its next check.
//   - dispatch(action, source) handles one press, from the host (global) or from the window
//     (focused): filtered (inactive, a cross-source duplicate within 100 ms, the cooldown across
//     actions and sources, a command still running, no runtime), then decided by the policy and run
//     through the runtime adapter that the workspace lends through a lease.
//   - Every step leaves a record in diagnostics(); every failure goes to the failure reporter and
//     nothing is thrown to the caller of dispatch().
//   - close() is final and memoised; start() and acquireRuntimeLease() then throw StateError
//     "OperatorHotkeyController is disposed.".
// Owned through a shared pointer (create()); waits are on the scheduler it was created on, so they
// are virtual under a FakeScheduler. Use it on that scheduler's thread.
//
//     auto controller = OperatorHotkeyController::create(activity, bridge, failures);
//     auto lease = controller->acquireRuntimeLease();
//     lease.attachRuntime(adapter);
//     co_await controller->start(true, state.revision, configuration.cooldown(), platform, profile);

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/async/future.h"
#include "platform/async/serial_chain.h"
#include "platform/async/stream.h"
#include "platform/time/date_time.h"
#include "vexo_operator_hotkeys/application/operator_hotkey_diagnostics.h"
#include "vexo_operator_hotkeys/application/operator_hotkey_failure.h"
#include "vexo_operator_hotkeys/application/operator_hotkey_platform_bridge.h"
#include "vexo_operator_hotkeys/domain/operator_hotkey_configuration.h"
#include "vexo_operator_hotkeys/domain/operator_hotkey_decision.h"
#include "vexo_operator_hotkeys/domain/operator_hotkey_decision_policy.h"
#include "vexo_operator_hotkeys/domain/operator_hotkey_snapshot.h"

namespace vexo {

// The calls as the workspace sees them, and the commands it can run on them.
class OperatorHotkeyRuntimeAdapter {
public:
    virtual ~OperatorHotkeyRuntimeAdapter() = default;
    virtual OperatorHotkeySnapshot snapshot() const = 0;
    // A decision other than ignore; completes when the command has been carried out.
    virtual async::Future<void> execute(OperatorHotkeyDecision decision) = 0;
};

// Told of every global press: the operator is at the keyboard even when the window is not focused.
class OperatorHotkeyActivityReporter {
public:
    virtual ~OperatorHotkeyActivityReporter() = default;
    virtual void reportActivity() = 0;
};

// The outcome of a press is in the diagnostics.
struct OperatorHotkeyDispatchResult {};

class OperatorHotkeyController;

struct OperatorHotkeyControllerOptions {
    OperatorHotkeyDecisionPolicy policy{};
    // The local now; the scheduler's when none.
    std::function<DateTime()> clock{};
    std::vector<std::chrono::microseconds> retryDelays{std::chrono::milliseconds(100),
                                                       std::chrono::milliseconds(300)};
    // Waits between attempts; async::delay on the scheduler when none.
    std::function<async::Future<void>(std::chrono::microseconds)> sleeper{};
};

// The right to lend the controller a runtime adapter; superseded by the next lease.
class OperatorHotkeyRuntimeLease {
public:
    OperatorHotkeyRuntimeLease() = default;

    // False, changing nothing, when the lease was released or superseded, or the controller closed.
    bool attachRuntime(std::shared_ptr<OperatorHotkeyRuntimeAdapter> adapter);
    bool detachRuntime();
    // The adapter goes with the lease when it is still the current one.
    void release();

    qint64 generation() const { return generation_; }

private:
    friend class OperatorHotkeyController;
    OperatorHotkeyRuntimeLease(std::weak_ptr<OperatorHotkeyController> controller, qint64 generation)
        : controller_(std::move(controller)), generation_(generation) {}

    std::weak_ptr<OperatorHotkeyController> controller_;
    qint64 generation_ = 0;
};

class OperatorHotkeyController : public std::enable_shared_from_this<OperatorHotkeyController> {
public:
    using Options = OperatorHotkeyControllerOptions;

    static std::shared_ptr<OperatorHotkeyController> create(
        std::shared_ptr<OperatorHotkeyActivityReporter> activityReporter,
        std::shared_ptr<OperatorHotkeyPlatformBridge> bridge,
        std::shared_ptr<OperatorHotkeyFailureReporter> failureReporter, Options options = {});

    OperatorHotkeyController(const OperatorHotkeyController &) = delete;
    OperatorHotkeyController &operator=(const OperatorHotkeyController &) = delete;

    async::Future<OperatorHotkeyRegistrationResult> start(bool enabled, qint64 revision,
                                                          std::chrono::microseconds cooldown,
                                                          OperatorHotkeyPlatform platform,
                                                          OperatorHotkeyPlatformProfile profile);
    async::Future<void> stop();
    async::Future<void> close();

    OperatorHotkeyRuntimeLease acquireRuntimeLease();

    async::Future<OperatorHotkeyDispatchResult> dispatch(OperatorHotkeyAction action,
                                                         OperatorHotkeySource source);

    OperatorHotkeyDiagnosticBuffer &diagnostics() { return diagnostics_; }
    const OperatorHotkeyDiagnosticBuffer &diagnostics() const { return diagnostics_; }

    bool isActive() const { return active_; }
    bool isCapturing() const { return capturing_; }
    bool isDisposed() const { return disposed_; }
    bool hasRuntime() const { return adapter_ != nullptr; }

private:
    friend class OperatorHotkeyRuntimeLease;

    struct Request {
        bool enabled;
        qint64 revision;
        std::chrono::microseconds cooldown;
        OperatorHotkeyPlatform platform;
        OperatorHotkeyPlatformProfile profile;
    };
    struct RecentPress {
        OperatorHotkeyAction action;
        OperatorHotkeySource source;
        DateTime time;
    };
    using Self = std::shared_ptr<OperatorHotkeyController>;

    OperatorHotkeyController(std::shared_ptr<OperatorHotkeyActivityReporter> activityReporter,
                             std::shared_ptr<OperatorHotkeyPlatformBridge> bridge,
                             std::shared_ptr<OperatorHotkeyFailureReporter> failureReporter, Options options);

    bool closingOrDisposed() const { return closing_ || disposed_; }
    bool superseded(qint64 generation) const {
        return closingOrDisposed() || generation != requestGeneration_;
    }

    async::Future<OperatorHotkeyRegistrationResult> registration(Self self, qint64 generation,
                                                                 Request request);
    async::Future<void> stopSources(Self self);
    async::Future<void> cancelSubscriptions(Self self);
    async::Future<void> shutdown(Self self);
    async::Future<OperatorHotkeyDispatchResult> runDispatch(Self self, OperatorHotkeyAction action,
                                                            OperatorHotkeySource source);
    void subscribe(qint64 generation);
    void onNativeStatus(qint64 generation, const OperatorHotkeyNativeStatusEvent &event);
    void report(OperatorHotkeyFailureStage stage, const async::AsyncError &error,
                std::optional<OperatorHotkeyDecisionKind> decision = {});
    DateTime now() const;
    // Stamped with the given time, else the clock's now, and the current request's platform and revision.
    void record(OperatorHotkeyDiagnostic diagnostic, std::optional<DateTime> timestamp = {});
    static OperatorHotkeyDiagnostic press(OperatorHotkeyDiagnosticEvent event, OperatorHotkeyAction action,
                                          OperatorHotkeySource source);

    async::Scheduler &scheduler_;
    std::shared_ptr<OperatorHotkeyActivityReporter> activityReporter_;
    std::shared_ptr<OperatorHotkeyPlatformBridge> bridge_;
    std::shared_ptr<OperatorHotkeyFailureReporter> failureReporter_;
    Options options_;
    OperatorHotkeyDiagnosticBuffer diagnostics_;
    std::shared_ptr<OperatorHotkeyRuntimeAdapter> adapter_;
    async::StreamSubscription hotkeySubscription_;
    async::StreamSubscription nativeStatusSubscription_;
    bool active_ = false;
    bool commandInFlight_ = false;
    bool nativeStarted_ = false;
    bool capturing_ = false;
    bool closing_ = false;
    bool disposed_ = false;
    std::chrono::microseconds cooldown_{std::chrono::milliseconds(400)};
    qint64 configurationRevision_ = 0;
    std::optional<OperatorHotkeyPlatform> platform_;
    std::optional<Request> request_;
    std::optional<RecentPress> recentPress_;
    std::optional<DateTime> lastAcceptedPress_;
    qint64 requestGeneration_ = 0;
    qint64 leaseGeneration_ = 0;
    std::optional<qint64> nativeRegistrationGeneration_;
    std::optional<qint64> lastHandledRuntimeFailure_;
    async::SerialChain operations_;
    std::optional<async::Future<void>> closeFuture_;
};

}  // namespace vexo
