#include "vexo_operator_hotkeys/application/operator_hotkey_controller.h"

#include "platform/async/future_utils.h"
#include "platform/errors/errors.h"

namespace vexo {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Event = OperatorHotkeyDiagnosticEvent;
using Ignore = OperatorHotkeyDispatchIgnoreReason;

namespace {

constexpr auto crossSourceWindow = 100ms;

QString disposedMessage() {
    return u"OperatorHotkeyController is disposed."_s;
}

// A negative span counts as zero.
std::chrono::microseconds spanBetween(const DateTime &earlier, const DateTime &later) {
    const qint64 span = later.microsecondsSinceEpoch() - earlier.microsecondsSinceEpoch();
    return std::chrono::microseconds(span > 0 ? span : 0);
}

async::AsyncError currentError() {
    const auto error = std::current_exception();
    return {error, async::stackTraceOf(error)};
}

bool refusedByHost(const OperatorHotkeyRegistrationResult &reply) {
    if (!reply.nativeDetails || !reply.nativeDetails->status) return false;
    const QString &status = *reply.nativeDetails->status;
    return status == u"disabled_or_invalid"_s || status == u"invalid_bindings"_s;
}

void copyNative(OperatorHotkeyDiagnostic &record,
                const std::optional<OperatorHotkeyNativeRegistrationDetails> &native) {
    if (!native) return;
    record.nativeStatus = native->status;
    record.nativeErrorCode = native->win32Error;
    record.nativeGeneration = native->registrationGeneration;
    record.nativeDedicatedThread = native->dedicatedThread;
    record.nativeCapturesForeground = native->capturesForeground;
}

}  // namespace

// Leases.

bool OperatorHotkeyRuntimeLease::attachRuntime(std::shared_ptr<OperatorHotkeyRuntimeAdapter> adapter) {
    const auto controller = controller_.lock();
    if (!controller || controller->closingOrDisposed() || controller->leaseGeneration_ != generation_)
        return false;
    controller->adapter_ = std::move(adapter);
    return true;
}

bool OperatorHotkeyRuntimeLease::detachRuntime() {
    const auto controller = controller_.lock();
    if (!controller || controller->closingOrDisposed() || controller->leaseGeneration_ != generation_)
        return false;
    controller->adapter_.reset();
    return true;
}

void OperatorHotkeyRuntimeLease::release() {
    const auto controller = controller_.lock();
    controller_.reset();
    if (!controller || controller->closingOrDisposed() || controller->leaseGeneration_ != generation_) return;
    ++controller->leaseGeneration_;
    controller->adapter_.reset();
}

// The controller.

std::shared_ptr<OperatorHotkeyController> OperatorHotkeyController::create(
    std::shared_ptr<OperatorHotkeyActivityReporter> activityReporter,
    std::shared_ptr<OperatorHotkeyPlatformBridge> bridge,
    std::shared_ptr<OperatorHotkeyFailureReporter> failureReporter, Options options) {
    return std::shared_ptr<OperatorHotkeyController>(new OperatorHotkeyController(
        std::move(activityReporter), std::move(bridge), std::move(failureReporter), std::move(options)));
}

OperatorHotkeyController::OperatorHotkeyController(
    std::shared_ptr<OperatorHotkeyActivityReporter> activityReporter,
    std::shared_ptr<OperatorHotkeyPlatformBridge> bridge,
    std::shared_ptr<OperatorHotkeyFailureReporter> failureReporter, Options options)
    : scheduler_(async::Scheduler::current()),
      activityReporter_(std::move(activityReporter)),
      bridge_(std::move(bridge)),
      failureReporter_(std::move(failureReporter)),
      options_(std::move(options)) {}

async::Future<OperatorHotkeyRegistrationResult> OperatorHotkeyController::start(
    bool enabled, qint64 revision, std::chrono::microseconds cooldown, OperatorHotkeyPlatform platform,
    OperatorHotkeyPlatformProfile profile) {
    if (closingOrDisposed()) throw StateError(disposedMessage());
    const qint64 generation = ++requestGeneration_;
    active_ = false;
    capturing_ = false;
    Request request{enabled, revision, cooldown, platform, std::move(profile)};
    return operations_.run([self = shared_from_this(), generation, request = std::move(request)]() mutable {
        return self->registration(self, generation, std::move(request));
    });
}

async::Future<void> OperatorHotkeyController::stop() {
    if (closingOrDisposed()) return closeFuture_ ? *closeFuture_ : async::Future<void>::completed();
    active_ = false;
    capturing_ = false;
    ++requestGeneration_;
    return operations_.run([self = shared_from_this()] { return self->stopSources(self); });
}

async::Future<void> OperatorHotkeyController::close() {
    if (closeFuture_) return *closeFuture_;
    closing_ = true;
    active_ = false;
    capturing_ = false;
    ++requestGeneration_;
    ++leaseGeneration_;
    adapter_.reset();
    closeFuture_ = operations_.run([self = shared_from_this()] { return self->shutdown(self); });
    return *closeFuture_;
}

OperatorHotkeyRuntimeLease OperatorHotkeyController::acquireRuntimeLease() {
    if (closingOrDisposed()) throw StateError(disposedMessage());
    ++leaseGeneration_;
    adapter_.reset();
    return OperatorHotkeyRuntimeLease(weak_from_this(), leaseGeneration_);
}

async::Future<OperatorHotkeyDispatchResult> OperatorHotkeyController::dispatch(OperatorHotkeyAction action,
                                                                               OperatorHotkeySource source) {
    return runDispatch(shared_from_this(), action, source);
}

async::Future<OperatorHotkeyRegistrationResult> OperatorHotkeyController::registration(Self self,
                                                                                       qint64 generation,
                                                                                       Request request) {
    const auto notStarted = OperatorHotkeyRegistrationResult::notStarted();
    co_await stopSources(self);
    if (nativeStarted_ || superseded(generation)) co_return notStarted;

    platform_ = request.platform;
    cooldown_ = request.cooldown;
    configurationRevision_ = request.revision;
    active_ = request.enabled && request.profile.enabled();
    recentPress_.reset();
    lastAcceptedPress_.reset();
    capturing_ = false;
    request_ = request;
    if (!active_ || !request.profile.capture().global()) co_return notStarted;

    record({.event = Event::registrationStarted});
    std::optional<OperatorHotkeyRegistrationResult> lastResult;
    std::optional<async::AsyncError> lastError;
    const auto reportLastError = [this, &lastError] {
        if (lastError) report(OperatorHotkeyFailureStage::registration, *lastError);
    };
    const auto attempts = static_cast<qint64>(options_.retryDelays.size()) + 1;
    for (qint64 attempt = 1; attempt <= attempts; ++attempt) {
        if (superseded(generation)) {
            co_await stopSources(self);
            co_return notStarted;
        }
        record({.event = Event::registrationAttempted, .registrationAttempt = attempt});

        std::optional<async::AsyncError> error;
        bool supported = false;
        try {
            supported = co_await bridge_->isSupported();
        } catch (...) {
            error = currentError();
        }
        if (superseded(generation)) {
            co_await stopSources(self);
            co_return notStarted;
        }
        if (!error && !supported) {
            record({.event = Event::registrationFailed,
                    .registrationStarted = false,
                    .registrationAttempt = attempt});
            co_await stopSources(self);
            reportLastError();
            co_return notStarted;
        }

        std::optional<OperatorHotkeyRegistrationResult> reply;
        if (!error) {
            subscribe(generation);
            nativeStarted_ = true;
            try {
                reply = co_await bridge_->start(request.profile);
            } catch (...) {
                error = currentError();
            }
        }
        if (superseded(generation)) {
            co_await stopSources(self);
            co_return notStarted;
        }
        if (reply && reply->started) {
            nativeRegistrationGeneration_ =
                reply->nativeDetails ? reply->nativeDetails->registrationGeneration : std::nullopt;
            capturing_ = true;
            OperatorHotkeyDiagnostic succeeded{.event = Event::registrationSucceeded,
                                               .registrationStarted = true,
                                               .registrationAttempt = attempt};
            copyNative(succeeded, reply->nativeDetails);
            record(std::move(succeeded));
            co_return *reply;
        }

        if (reply) lastResult = reply;
        if (error) lastError = error;
        OperatorHotkeyDiagnostic failed{
            .event = Event::registrationFailed, .registrationStarted = false, .registrationAttempt = attempt};
        if (reply) copyNative(failed, reply->nativeDetails);
        record(std::move(failed));

        const bool retry = attempt < attempts && (!reply || !refusedByHost(*reply));
        if (!retry) break;

        if (nativeStarted_) {
            std::optional<async::AsyncError> stopError;
            try {
                co_await bridge_->stop();
            } catch (...) {
                stopError = currentError();
            }
            if (stopError) {
                report(OperatorHotkeyFailureStage::stop, *stopError);
                co_await cancelSubscriptions(self);
                reportLastError();
                co_return lastResult.value_or(notStarted);
            }
            nativeStarted_ = false;
            nativeRegistrationGeneration_.reset();
        }
        if (superseded(generation)) {
            co_await stopSources(self);
            co_return notStarted;
        }
        const auto delay = options_.retryDelays[static_cast<std::size_t>(attempt - 1)];
        OperatorHotkeyDiagnostic scheduled{.event = Event::registrationRetryScheduled,
                                           .registrationAttempt = attempt + 1,
                                           .retryDelay = delay};
        if (reply) copyNative(scheduled, reply->nativeDetails);
        record(std::move(scheduled));

        std::optional<async::AsyncError> waitError;
        try {
            if (options_.sleeper) {
                co_await options_.sleeper(delay);
            } else {
                co_await async::delay(scheduler_, delay);
            }
        } catch (...) {
            waitError = currentError();
        }
        if (waitError) {
            co_await stopSources(self);
            report(OperatorHotkeyFailureStage::registration, *waitError);
            co_return lastResult.value_or(notStarted);
        }
    }
    co_await stopSources(self);
    reportLastError();
    co_return lastResult.value_or(notStarted);
}

async::Future<void> OperatorHotkeyController::cancelSubscriptions(Self self) {
    auto presses = std::move(self->hotkeySubscription_);
    co_await presses.cancel();
    auto statuses = std::move(self->nativeStatusSubscription_);
    co_await statuses.cancel();
}

async::Future<void> OperatorHotkeyController::stopSources(Self self) {
    capturing_ = false;
    nativeRegistrationGeneration_.reset();
    co_await cancelSubscriptions(self);
    if (!nativeStarted_) co_return;
    std::optional<async::AsyncError> error;
    try {
        co_await bridge_->stop();
    } catch (...) {
        error = currentError();
    }
    if (error) {
        report(OperatorHotkeyFailureStage::stop, *error);
        co_return;
    }
    nativeStarted_ = false;
    record({.event = Event::registrationStopped});
}

async::Future<void> OperatorHotkeyController::shutdown(Self self) {
    co_await stopSources(self);
    disposed_ = true;
    co_await bridge_->dispose();
    diagnostics_.dispose();
}

void OperatorHotkeyController::subscribe(qint64 generation) {
    const std::weak_ptr<OperatorHotkeyController> weak = weak_from_this();
    if (!hotkeySubscription_.isActive()) {
        hotkeySubscription_ =
            bridge_->hotkeyEvents().listen([weak, generation](const OperatorHotkeyEvent &event) {
                const auto self = weak.lock();
                if (!self || self->superseded(generation) || !self->capturing_) return;
                self->dispatch(event.action, OperatorHotkeySource::global).ignore();
            });
    }
    if (!nativeStatusSubscription_.isActive()) {
        nativeStatusSubscription_ = bridge_->nativeStatusEvents().listen(
            [weak, generation](const OperatorHotkeyNativeStatusEvent &event) {
                if (const auto self = weak.lock()) self->onNativeStatus(generation, event);
            });
    }
}

void OperatorHotkeyController::onNativeStatus(qint64 generation,
                                              const OperatorHotkeyNativeStatusEvent &event) {
    if (event.status != u"runtime_failed"_s || superseded(generation) || !active_ || !capturing_ ||
        !request_ || !nativeRegistrationGeneration_ ||
        *nativeRegistrationGeneration_ != event.registrationGeneration ||
        lastHandledRuntimeFailure_ == event.registrationGeneration) {
        return;
    }
    lastHandledRuntimeFailure_ = event.registrationGeneration;
    capturing_ = false;
    record({.event = Event::nativeRuntimeFailed,
            .registrationStarted = false,
            .nativeStatus = event.status,
            .nativeErrorCode = event.win32Error,
            .nativeGeneration = event.registrationGeneration});
    const std::weak_ptr<OperatorHotkeyController> weak = weak_from_this();
    operations_
        .run([self = shared_from_this(), generation, request = *request_]() mutable {
            return self->registration(self, generation, std::move(request));
        })
        .onComplete([weak, generation](const async::Future<OperatorHotkeyRegistrationResult> &done) {
            if (!done.hasError()) return;
            const auto self = weak.lock();
            if (self && generation == self->requestGeneration_)
                self->report(OperatorHotkeyFailureStage::registration, done.error());
        });
}

async::Future<OperatorHotkeyDispatchResult> OperatorHotkeyController::runDispatch(
    Self self, OperatorHotkeyAction action, OperatorHotkeySource source) {
    const DateTime now = self->now();
    record(press(Event::eventReceived, action, source), now);
    const auto ignore = [&](Ignore reason) {
        auto ignored = press(Event::eventIgnored, action, source);
        ignored.dispatchIgnoreReason = reason;
        record(std::move(ignored), now);
    };
    if (!active_ || disposed_) {
        ignore(Ignore::inactive);
        co_return OperatorHotkeyDispatchResult{};
    }
    if (source == OperatorHotkeySource::global && activityReporter_) activityReporter_->reportActivity();

    const auto previous = std::exchange(recentPress_, RecentPress{action, source, now});
    if (previous && previous->action == action && previous->source != source &&
        spanBetween(previous->time, now) < crossSourceWindow) {
        ignore(Ignore::crossSourceDuplicate);
        co_return OperatorHotkeyDispatchResult{};
    }
    if (lastAcceptedPress_ && spanBetween(*lastAcceptedPress_, now) < cooldown_) {
        ignore(Ignore::cooldown);
        co_return OperatorHotkeyDispatchResult{};
    }
    if (commandInFlight_) {
        ignore(Ignore::commandInFlight);
        co_return OperatorHotkeyDispatchResult{};
    }
    const auto adapter = adapter_;
    if (!adapter) {
        ignore(Ignore::runtimeUnavailable);
        co_return OperatorHotkeyDispatchResult{};
    }
    lastAcceptedPress_ = now;

    const OperatorHotkeyDecision decision = options_.policy.decide(action, adapter->snapshot());
    const OperatorHotkeyDecisionKind kind = operatorHotkeyDecisionKind(decision);
    if (const auto *ignored = std::get_if<OperatorHotkeyIgnoreDecision>(&decision)) {
        auto ignoredByPolicy = press(Event::eventIgnored, action, source);
        ignoredByPolicy.decision = kind;
        ignoredByPolicy.policyIgnoreReason = ignored->reason();
        record(std::move(ignoredByPolicy), now);
        co_return OperatorHotkeyDispatchResult{};
    }

    commandInFlight_ = true;
    auto started = press(Event::actionStarted, action, source);
    started.decision = kind;
    record(std::move(started), now);
    std::optional<async::AsyncError> error;
    try {
        co_await adapter->execute(decision);
    } catch (...) {
        error = currentError();
    }
    auto finished = press(error ? Event::actionFailed : Event::actionSucceeded, action, source);
    finished.decision = kind;
    record(std::move(finished));
    if (error) report(OperatorHotkeyFailureStage::command, *error, kind);
    commandInFlight_ = false;
    co_return OperatorHotkeyDispatchResult{};
}

void OperatorHotkeyController::report(OperatorHotkeyFailureStage stage, const async::AsyncError &error,
                                      std::optional<OperatorHotkeyDecisionKind> decision) {
    if (failureReporter_) failureReporter_->report(OperatorHotkeyFailure(stage, decision, error));
}

DateTime OperatorHotkeyController::now() const {
    return options_.clock ? options_.clock() : scheduler_.now();
}

void OperatorHotkeyController::record(OperatorHotkeyDiagnostic diagnostic,
                                      std::optional<DateTime> timestamp) {
    diagnostic.timestamp = timestamp ? *timestamp : now();
    if (platform_) diagnostic.platform = wireName(*platform_);
    diagnostic.configurationRevision = configurationRevision_;
    diagnostics_.add(std::move(diagnostic));
}

OperatorHotkeyDiagnostic OperatorHotkeyController::press(OperatorHotkeyDiagnosticEvent event,
                                                         OperatorHotkeyAction action,
                                                         OperatorHotkeySource source) {
    return {.event = event, .action = action, .source = source};
}

}  // namespace vexo
