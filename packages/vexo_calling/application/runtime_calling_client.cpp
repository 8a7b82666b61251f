#include "vexo_calling/application/runtime_calling_client.h"

#include <QStringList>
#include <algorithm>
#include <chrono>

#include "platform/async/future_utils.h"
#include "platform/errors/errors.h"
#include "vexo_calling/contracts/calling_operation_reserve.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

constexpr auto stopCancelTimeout = 120s;

QString runtimeNotRunningMessage() {
    return QStringLiteral("The calling runtime is not running.");
}

template <class T>
async::Future<T> startedAsFuture(const std::function<async::Future<T>()> &operation) {
    try {
        return operation();
    } catch (...) {
        return async::Future<T>::failed(std::current_exception());
    }
}

}  // namespace

RuntimeCallingClient::PendingHoldOperation::PendingHoldOperation(bool held, SessionDescription offer)
    : held(held), offer(std::move(offer)) {
    completion.future().ignore();
}

std::shared_ptr<RuntimeCallingClient> RuntimeCallingClient::create(
    const RtcMediaEngineFactory &mediaEngineFactory, DiagnosticCallback onDiagnostic,
    std::unique_ptr<IncomingCallRinger> ringer, CallingRuntime &runtime) {
    std::unique_ptr<RtcMediaEngine> mediaEngine = mediaEngineFactory(RtcMediaEngineConfiguration{});
    return std::make_shared<RuntimeCallingClient>(PrivateTag{}, std::move(mediaEngine),
                                                  std::move(onDiagnostic), std::move(ringer), runtime);
}

RuntimeCallingClient::RuntimeCallingClient(PrivateTag, std::unique_ptr<RtcMediaEngine> mediaEngine,
                                           DiagnosticCallback onDiagnostic,
                                           std::unique_ptr<IncomingCallRinger> ringer,
                                           CallingRuntime &runtime)
    : runtime_(runtime),
      scheduler_(async::Scheduler::current()),
      mediaEngine_(std::move(mediaEngine)),
      ringer_(std::move(ringer)),
      onDiagnostic_(std::move(onDiagnostic)),
      sessionLimits_{.maxSimultaneousCalls = maxLiveCalls,
                     .supportsAttendedTransfer = true,
                     .supportsMultipleCalls = true,
                     .singleCallSetupAtATime = true},
      messages_(runtime, [this] { return disposed_; }),
      operationTail_(async::Future<void>::completed()) {
    // The subscriptions end with the client, so their listeners may use `this` bare.
    registrationSubscription_ = runtime_.registrationSnapshots().listen(
        [this](const RegistrationSnapshot &registration) { updateRegistration(registration); });
    connectionSubscription_ = runtime_.signalingConnectionSnapshots().listen(
        [this](const SignalingConnectionSnapshot &connection) { updateConnection(connection); });
    callSubscription_ = runtime_.callSignalingEvents().listen(
        [this](const CallSignalingEvent &event) { queueSignalingEvent(event); });
    mediaSubscription_ =
        mediaEngine_->events().listen([this](const RtcMediaEvent &event) { queueMediaEvent(event); });
}

RuntimeCallingClient::~RuntimeCallingClient() = default;

// --- Publication ---

void RuntimeCallingClient::emitEvent(CallingEvent event) {
    if (events_.isClosed()) return;
    events_.add(std::move(event));
}

void RuntimeCallingClient::publishCall(const CallSnapshot &call) {
    const bool ended = !call.isLive();
    if (ended) {
        failPendingHold(call.callId(), QStringLiteral("The call ended during hold setup."),
                        call.state() == CallState::terminated && isNormalEnd(call.endReason()));
    }
    const qint64 revision = nextRevision();
    snapshot_ =
        snapshot_.copyWith({.revision = revision, .calls = pruneEndedCalls(snapshot_.calls().with(call))});
    emitEvent(CallChangedEvent{{revision, now()}});
    if (ended) clearRestrictionIfSettled();
}

CallSnapshotMap RuntimeCallingClient::pruneEndedCalls(const CallSnapshotMap &calls) {
    const DateTime oldest = now().add(-std::chrono::duration_cast<Duration>(keptEndedCallAge));
    std::vector<const CallSnapshot *> ended;
    for (const CallSnapshot &call : calls) {
        if (!call.isLive()) ended.push_back(&call);
    }
    const auto endOf = [](const CallSnapshot *call) {
        return (call->endedAt() ? *call->endedAt() : call->createdAt()).microsecondsSinceEpoch();
    };
    const auto tooOld = [&](const CallSnapshot *call) {
        return endOf(call) < oldest.microsecondsSinceEpoch();
    };
    if (ended.size() <= keptEndedCalls && std::none_of(ended.begin(), ended.end(), tooOld)) return calls;
    // The last to end are kept; among equal times, the later in the map.
    std::stable_sort(ended.begin(), ended.end(),
                     [&](const CallSnapshot *a, const CallSnapshot *b) { return endOf(a) > endOf(b); });
    QSet<CallId> dropped;
    for (std::size_t i = 0; i < ended.size(); ++i) {
        if (i >= keptEndedCalls || tooOld(ended[i])) dropped.insert(ended[i]->callId());
    }
    std::vector<CallSnapshot> kept;
    kept.reserve(calls.size() - std::size_t(dropped.size()));
    for (const CallSnapshot &call : calls) {
        if (!dropped.contains(call.callId())) kept.push_back(call);
    }
    CallSnapshotMap result(kept);
    forgetCallRecords(result);
    return result;
}

std::size_t RuntimeCallingClient::callRecordCount() const {
    return std::size_t(remoteAnswerApplied_.size() + mediaActiveCalls_.size() + confirmedDialogs_.size() +
                       hangups_.size() + localFailureTerminations_.size() + mediaCloses_.size() +
                       pendingRemoteOffers_.size() + pendingHolds_.size());
}

// A record of a call no longer in the snapshot serves nobody: a command naming that call is refused
// as unknown before it looks. An operation still running keeps its record until a later pruning.
void RuntimeCallingClient::forgetCallRecords(const CallSnapshotMap &kept) {
    const auto gone = [&](const CallId &callId) { return !kept.contains(callId); };
    for (QSet<CallId> *set : {&remoteAnswerApplied_, &mediaActiveCalls_, &confirmedDialogs_}) {
        for (auto it = set->begin(); it != set->end();) it = gone(*it) ? set->erase(it) : std::next(it);
    }
    for (QHash<CallId, async::Future<void>> *records :
         {&hangups_, &localFailureTerminations_, &mediaCloses_}) {
        for (auto it = records->begin(); it != records->end();)
            it = gone(it.key()) && it.value().isCompleted() ? records->erase(it) : std::next(it);
    }
    for (auto it = pendingRemoteOffers_.begin(); it != pendingRemoteOffers_.end();)
        it = gone(it.key()) ? pendingRemoteOffers_.erase(it) : std::next(it);
}

void RuntimeCallingClient::updateCallState(const CallId &callId, CallState state,
                                           CallSnapshot::Changes changes) {
    const CallSnapshot call = requireCall(callId);
    ensureCanTransitionTo(call.state(), state);
    changes.state = state;
    publishCall(call.copyWith(changes));
}

void RuntimeCallingClient::emitFailure(const CallingFailure &failure, const std::optional<CallId> &callId) {
    const qint64 revision = nextRevision();
    snapshot_ = snapshot_.copyWith({.revision = revision});
    emitEvent(CallingFailureEvent{{revision, now()}, failure, callId});
}

void RuntimeCallingClient::fail(const QString &code, CallingFailureKind kind, const QString &message,
                                CallingFailOptions options) {
    const CallingFailure failure(code, kind, message, options.recoverable, std::move(options.details));
    emitFailure(failure, options.callId);
    throw CallingException(failure);
}

CallingFailure RuntimeCallingClient::failureFrom(const std::exception_ptr &error, const QString &code,
                                                 CallingFailureKind kind, const QString &message) {
    try {
        std::rethrow_exception(error);
    } catch (const CallingException &exception) {
        return exception.failure();
    } catch (...) {
        return CallingFailure(code, kind, message, false,
                              TextMap{{QStringLiteral("error"), async::errorText(error)}});
    }
}

void RuntimeCallingClient::completeOperation(const std::vector<CallId> &) {
    const qint64 revision = nextRevision();
    snapshot_ = snapshot_.copyWith({.revision = revision});
    emitEvent(CallOperationCompletedEvent{{revision, now()}});
}

void RuntimeCallingClient::reportDiagnostic(const CallingDiagnostic &diagnostic) const {
    if (!onDiagnostic_) return;
    const DiagnosticCallback callback = onDiagnostic_;
    try {
        callback(diagnostic);
    } catch (...) {
        // A broken diagnostics sink must not disturb calls.
    }
}

// --- Guards ---

void RuntimeCallingClient::throwIfDisposed() const {
    if (disposed_) throw StateError(QStringLiteral("RuntimeCallingClient is disposed."));
}

CallSnapshot RuntimeCallingClient::requireCall(const CallId &callId) {
    throwIfDisposed();
    if (const CallSnapshot *call = snapshot_.calls().find(callId)) return *call;
    fail(QStringLiteral("call.not_found"), CallingFailureKind::notFound,
         QStringLiteral("Call %1 does not exist.").arg(callId.value()), {.callId = callId});
}

CallSnapshot RuntimeCallingClient::requireCallState(const CallId &callId,
                                                    std::initializer_list<CallState> states) {
    CallSnapshot call = requireCall(callId);
    if (std::find(states.begin(), states.end(), call.state()) == states.end()) {
        fail(QStringLiteral("call.invalid_state"), CallingFailureKind::invalidState,
             QStringLiteral("Call %1 is %2.").arg(callId.value(), wireName(call.state())),
             {.callId = callId});
    }
    return call;
}

void RuntimeCallingClient::requireControlsAllowed(const std::optional<CallId> &callId) {
    if (callId && localFailureTerminations_.contains(*callId)) {
        fail(QStringLiteral("call.terminating"), CallingFailureKind::invalidState,
             QStringLiteral("The call is being terminated after a local failure."), {.callId = callId});
    }
    if (const auto &restriction = snapshot_.controlRestriction()) {
        QStringList affected;
        for (const CallId &id : restriction->affectedCallIds) affected.append(id.value());
        fail(
            QStringLiteral("calling.controls_restricted_after_signaling_loss"),
            CallingFailureKind::invalidState,
            QStringLiteral("SIP signaling was lost during an active call. Only call termination is available "
                           "until the calling client is restarted."),
            {.callId = callId,
             .details = TextMap{{QStringLiteral("reason"), QStringLiteral("signalingLostDuringCall")},
                                {QStringLiteral("affectedCallIds"), affected.join(u',')}}});
    }
}

void RuntimeCallingClient::requireConnectedRegistration() {
    const RegistrationState registration = snapshot_.registration().state;
    if ((registration != RegistrationState::registered && registration != RegistrationState::refreshing) ||
        snapshot_.signalingConnection().state != SignalingConnectionState::connected) {
        fail(QStringLiteral("registration.required"), CallingFailureKind::registration,
             QStringLiteral("A connected SIP registration is required to make a call."),
             {.recoverable = true});
    }
}

std::size_t RuntimeCallingClient::liveCallCount() const {
    return static_cast<std::size_t>(std::count_if(snapshot_.calls().begin(), snapshot_.calls().end(),
                                                  [](const CallSnapshot &call) { return call.isLive(); }));
}

void RuntimeCallingClient::requireCapacity() {
    if (liveCallCount() >= static_cast<std::size_t>(maxLiveCalls)) {
        fail(QStringLiteral("call.session_capacity_reached"), CallingFailureKind::unsupported,
             QStringLiteral("The calling session has reached its simultaneous call limit."));
    }
}

// --- Derived call tests ---

bool RuntimeCallingClient::hasConfirmedDialog(const CallSnapshot &call) {
    switch (call.state()) {
        case CallState::active:
        case CallState::holding:
        case CallState::held:
        case CallState::resuming:
        case CallState::transferring:
            return true;
        case CallState::terminating:
            return call.connectedAt().has_value();
        default:
            return false;
    }
}

bool RuntimeCallingClient::hasLocalAudioContext(const CallSnapshot &call) {
    switch (call.state()) {
        case CallState::connecting:
        case CallState::active:
        case CallState::holding:
        case CallState::held:
        case CallState::resuming:
            return true;
        case CallState::preparing:
        case CallState::inviting:
        case CallState::progressing:
        case CallState::ringing:
            return call.direction() == CallDirection::outgoing;
        default:
            return false;
    }
}

bool RuntimeCallingClient::isNormalEnd(const std::optional<CallEndReason> &reason) {
    if (!reason) return false;
    switch (*reason) {
        case CallEndReason::localHangup:
        case CallEndReason::remoteHangup:
        case CallEndReason::canceled:
        case CallEndReason::transferred:
        case CallEndReason::replaced:
            return true;
        default:
            return false;
    }
}

// --- Shared call procedures ---

RuntimeCallingClient::PendingHold RuntimeCallingClient::takePendingHold(const CallId &callId,
                                                                        const PendingHold &expected) {
    auto found = pendingHolds_.find(callId);
    if (found == pendingHolds_.end() || (expected && *found != expected)) return nullptr;
    PendingHold record = *found;
    pendingHolds_.erase(found);
    record->current = false;
    return record;
}

void RuntimeCallingClient::failPendingHold(const CallId &callId, const QString &message, bool canceled) {
    const PendingHold record = takePendingHold(callId);
    if (!record || record->completion.isCompleted()) return;
    record->completion.completeError(CallingException(CallingFailure(
        canceled ? QStringLiteral("call.hold_canceled") : QStringLiteral("call.hold_interrupted"),
        canceled ? CallingFailureKind::canceled : CallingFailureKind::protocol, message)));
}

async::Future<void> RuntimeCallingClient::closeMedia(const CallId &callId) {
    if (auto found = mediaCloses_.constFind(callId); found != mediaCloses_.constEnd()) return *found;
    const async::Future<void> closing =
        startedAsFuture<void>([this, callId] { return mediaEngine_->close(callId); });
    mediaCloses_.insert(callId, closing);
    return closing;
}

async::Future<void> RuntimeCallingClient::sendCallCommand(const QString &type, async::Duration timeout,
                                                          const CallId &callId,
                                                          std::optional<value::ValueMap::Entry> extra) {
    CallingRuntimeCommandValues values{{QStringLiteral("callId"), callId.value()}};
    if (extra) values.push_back(std::move(*extra));
    return startedAsFuture<void>([&] { return runtime_.sendCommand(type, timeout, std::move(values)); });
}

async::Future<void> RuntimeCallingClient::hangupDialog(const CallId &callId) {
    if (auto found = hangups_.constFind(callId); found != hangups_.constEnd()) return *found;
    const async::Future<void> hangup =
        startedAsFuture<void>([this, callId] { return runtime_.hangupCall(callId); });
    hangups_.insert(callId, hangup);
    return hangup;
}

async::Future<void> RuntimeCallingClient::terminateAfterLocalFailure(const CallId &callId) {
    if (auto found = localFailureTerminations_.constFind(callId);
        found != localFailureTerminations_.constEnd())
        return *found;
    const CallSnapshot *call = snapshot_.calls().find(callId);
    if (call && call->isLive() && (call->state() != CallState::terminating || hangups_.contains(callId))) {
        const async::Future<void> cleanup = runDialogCleanup(callId);
        localFailureTerminations_.insert(callId, cleanup);
        return cleanup;
    }
    return async::Future<void>::completed();
}

async::Future<void> RuntimeCallingClient::runDialogCleanup(CallId callId) {
    const auto self = shared_from_this();
    std::exception_ptr error;
    try {
        const async::Future<void> bounded = async::timeout(hangupDialog(callId), callingOperationReserve);
        co_await bounded;
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        emitFailure(
            CallingFailure(QStringLiteral("call.inconsistent_dialog_cleanup_failed"),
                           CallingFailureKind::protocol,
                           QStringLiteral("Failed to terminate the SIP dialog after an unrecoverable local "
                                          "failure."),
                           false, TextMap{{QStringLiteral("error"), async::errorText(error)}}),
            callId);
    }
}

async::Future<void> RuntimeCallingClient::failCall(CallId callId, CallingFailure failure,
                                                   CallEndReason endReason, std::optional<int> responseCode,
                                                   std::optional<QString> responseReason) {
    const auto self = shared_from_this();
    const CallSnapshot *call = snapshot_.calls().find(callId);
    if (!call || !call->isLive()) co_return;
    std::exception_ptr closeError;
    try {
        const async::Future<void> closing = closeMedia(callId);
        co_await closing;
    } catch (...) {
        closeError = std::current_exception();
    }
    if (closeError) {
        emitFailure(CallingFailure(QStringLiteral("media.cleanup_failed"), CallingFailureKind::media,
                                   QStringLiteral("Failed to close media for call %1.").arg(callId.value()),
                                   false, TextMap{{QStringLiteral("error"), async::errorText(closeError)}}),
                    callId);
    }
    call = snapshot_.calls().find(callId);
    if (!call || !call->isLive()) co_return;
    publishCall(call->copyWith({.state = CallState::failed,
                                .endedAt = now(),
                                .endReason = endReason,
                                .failure = failure,
                                .responseCode = responseCode,
                                .responseReason = responseReason}));
    emitFailure(failure, callId);
}

async::Future<void> RuntimeCallingClient::applyMuteToNewCall(CallId callId) {
    const auto self = shared_from_this();
    if (microphoneMuted_ || microphoneControlPolicy_ == MicrophoneControlPolicy::shared) {
        const async::Future<void> muting = mediaEngine_->setMuted(callId, microphoneMuted_);
        co_await muting;
    }
}

// --- Registration, connection and the control restriction ---

void RuntimeCallingClient::updateRegistration(const RegistrationSnapshot &registration) {
    if (disposed_) return;
    const RegistrationSnapshot previous = snapshot_.registration();
    const qint64 revision = nextRevision();
    snapshot_ = snapshot_.copyWith({.revision = revision, .registration = registration});
    emitEvent(RegistrationChangedEvent{
        {revision, registration.occurredAt.value_or(now())}, previous, registration});
}

void RuntimeCallingClient::updateConnection(const SignalingConnectionSnapshot &connection) {
    if (disposed_) return;
    const SignalingConnectionSnapshot previous = snapshot_.signalingConnection();
    const bool lost = previous.state == SignalingConnectionState::connected &&
                      (connection.state == SignalingConnectionState::disconnected ||
                       connection.state == SignalingConnectionState::reconnecting ||
                       connection.state == SignalingConnectionState::failed);
    const qint64 revision = nextRevision();
    snapshot_ = snapshot_.copyWith({.revision = revision, .signalingConnection = connection});
    emitEvent(SignalingConnectionChangedEvent{
        {revision, connection.occurredAt.value_or(now())}, previous, connection});
    if (lost) restrictControlsAfterSignalingLoss(connection);
}

void RuntimeCallingClient::restrictControlsAfterSignalingLoss(const SignalingConnectionSnapshot &connection) {
    if (activeCallSignalingLossPolicy_ != ActiveCallSignalingLossPolicy::restrictUntilRestart ||
        snapshot_.controlRestriction() || stopping_) {
        return;
    }
    std::vector<CallId> affected;
    for (const CallSnapshot &call : snapshot_.calls()) {
        if (call.isLive()) affected.push_back(call.callId());
    }
    if (affected.empty()) return;
    const CallingControlRestriction restriction{
        .reason = CallingControlRestrictionReason::signalingLostDuringCall,
        .restrictedAt = connection.occurredAt.value_or(now()),
        .affectedCallIds = std::move(affected),
        .failure = connection.failure};
    const qint64 revision = nextRevision();
    snapshot_ = snapshot_.copyWith({.revision = revision, .controlRestriction = restriction});
    emitEvent(CallingControlRestrictionChangedEvent{
        {revision, restriction.restrictedAt}, std::nullopt, restriction});
}

void RuntimeCallingClient::clearRestrictionIfSettled() {
    const auto &restriction = snapshot_.controlRestriction();
    if (!restriction) return;
    for (const CallId &id : restriction->affectedCallIds) {
        const CallSnapshot *call = snapshot_.calls().find(id);
        if (call && call->isLive()) return;
    }
    clearControlRestriction();
}

void RuntimeCallingClient::clearControlRestriction() {
    const std::optional<CallingControlRestriction> previous = snapshot_.controlRestriction();
    if (!previous) return;
    const qint64 revision = nextRevision();
    snapshot_ = snapshot_.copyWith({.revision = revision, .clearControlRestriction = true});
    emitEvent(CallingControlRestrictionChangedEvent{{revision, now()}, previous, std::nullopt});
}

// --- Start ---

async::Future<void> RuntimeCallingClient::start(CallingConfiguration configuration) {
    if (disposed_)
        return async::Future<void>::failed(StateError(QStringLiteral("RuntimeCallingClient is disposed.")));
    const async::Future<void> stopInFlight = stopOperation_;
    if (registrationWanted_) {
        // Neither case looks at the new configuration: the registration in place or in flight stands.
        if (startOperation_.isValid()) return startOperation_;
        const RegistrationState registration = snapshot_.registration().state;
        if (!stopInFlight.isValid() && (registration == RegistrationState::registered ||
                                        registration == RegistrationState::refreshing)) {
            return async::Future<void>::completed();
        }
    }
    registrationWanted_ = true;
    const qint64 generation = ++startGeneration_;
    const qint64 serial = ++startSerial_;
    startOperation_ = runStart(std::move(configuration), stopInFlight, generation)
                          .whenComplete([weak = weak_from_this(), serial] {
                              const auto self = weak.lock();
                              if (self && self->startSerial_ == serial) self->startOperation_ = {};
                          });
    return startOperation_;
}

void RuntimeCallingClient::expectStartGeneration(qint64 generation) {
    if (startGeneration_ != generation) {
        fail(QStringLiteral("registration.start_canceled"), CallingFailureKind::canceled,
             QStringLiteral("SIP registration start was canceled by a stop request."));
    }
}

async::Future<void> RuntimeCallingClient::runStart(CallingConfiguration configuration,
                                                   async::Future<void> stopInFlight, qint64 generation) {
    const auto self = shared_from_this();
    if (stopInFlight.isValid()) {
        co_await stopInFlight;
        expectStartGeneration(generation);
        // The stop may have been a dispose's, which goes on to release the engine and the
        // subscriptions: a registration made now would be left behind with nobody tracking it.
        throwIfDisposed();
    }
    // The engine refuses a change of capture mode while it holds calls; the start ends here then.
    mediaEngine_->setSharedAudioCapture(configuration.microphoneControlPolicy() ==
                                        MicrophoneControlPolicy::shared);
    activeCallSignalingLossPolicy_ = configuration.activeCallSignalingLossPolicy();
    microphoneControlPolicy_ = configuration.microphoneControlPolicy();

    const bool runtimeWasStopped = runtime_.state() == CallingRuntimeState::stopped;
    std::exception_ptr error;
    try {
        if (runtimeWasStopped) co_await runtime_.start();
        if (runtime_.state() != CallingRuntimeState::running) {
            fail(QStringLiteral("runtime.not_running"), CallingFailureKind::invalidState,
                 runtimeNotRunningMessage());
        }
        expectStartGeneration(generation);
        const async::Future<void> registering = runtime_.registerWith(configuration);
        co_await registering;
        expectStartGeneration(generation);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) co_return;
    const CallingRuntimeState state = runtime_.state();
    if (runtimeWasStopped &&
        (state == CallingRuntimeState::running || state == CallingRuntimeState::failed)) {
        try {
            co_await runtime_.stop();
        } catch (...) {
            // The start's own failure is the one to report.
        }
    }
    std::rethrow_exception(error);
}

// --- Stop of registration ---

async::Future<void> RuntimeCallingClient::stopRegistration() {
    if (disposed_) return async::Future<void>::completed();
    registrationWanted_ = false;
    ++startGeneration_;
    if (stopOperation_.isValid()) return stopOperation_;
    stopping_ = true;
    const qint64 serial = ++stopSerial_;
    stopOperation_ = runStopSequence().whenComplete([weak = weak_from_this(), serial] {
        const auto self = weak.lock();
        if (self && self->stopSerial_ == serial) {
            self->stopOperation_ = {};
            self->stopping_ = false;
        }
    });
    return stopOperation_;
}

async::Future<std::exception_ptr> RuntimeCallingClient::stopRuntimeRegistration(
    async::Future<void> startInFlight) {
    const auto self = shared_from_this();
    std::exception_ptr error;
    try {
        if (runtime_.state() == CallingRuntimeState::running) co_await runtime_.stopRegistration();
    } catch (...) {
        error = std::current_exception();
    }
    if (!startInFlight.isValid()) co_return error;
    try {
        co_await startInFlight;
    } catch (...) {
        // Canceled by this stop, or failed on its own: either way it is over.
    }
    // The start may have registered after the first stop went out.
    try {
        if (runtime_.state() == CallingRuntimeState::running) co_await runtime_.stopRegistration();
    } catch (...) {
        if (!error) error = std::current_exception();
    }
    co_return error;
}

async::Future<void> RuntimeCallingClient::endSignalingForStop(const CallSnapshot &call) {
    const CallId &callId = call.callId();
    if (auto found = localFailureTerminations_.constFind(callId);
        found != localFailureTerminations_.constEnd())
        return *found;
    if (auto pending = hangups_.constFind(callId); pending != hangups_.constEnd()) return *pending;
    if (call.direction() == CallDirection::incoming && call.state() == CallState::incoming) {
        return sendCallCommand(
            QStringLiteral("rejectIncomingCall"), 5s, callId,
            value::ValueMap::Entry(QStringLiteral("rejectReason"), wireName(CallRejectReason::unavailable)));
    }
    if (hasConfirmedDialog(call)) return hangupDialog(callId);
    if (call.state() == CallState::inviting || call.state() == CallState::progressing ||
        call.state() == CallState::ringing || call.state() == CallState::terminating) {
        return sendCallCommand(QStringLiteral("cancelCall"), stopCancelTimeout, callId);
    }
    // Preparing, or connecting without a confirmed dialog: nothing to tell the runtime.
    return async::Future<void>::completed();
}

async::Future<void> RuntimeCallingClient::runStopSequence() {
    const auto self = shared_from_this();
    const async::Future<void> startInFlight = startOperation_;
    const QString clientStopping = QStringLiteral("client_stopping");
    std::exception_ptr registrationError;
    std::exception_ptr runtimeError;
    std::exception_ptr cleanupError;
    std::exception_ptr unexpected;
    try {
        const std::vector<CallSnapshot> calls = snapshot_.liveCalls();

        // First pass: end each call's signalling, judged by its state when the stop began.
        for (const CallSnapshot &call : calls) {
            const CallId callId = call.callId();
            try {
                const async::Future<void> ended = endSignalingForStop(call);
                co_await ended;
            } catch (...) {
                // The call ends locally below whatever the runtime answered.
            }
        }

        const async::Future<std::exception_ptr> registrationStop = stopRuntimeRegistration(startInFlight);

        // Second pass: local clean-up; the first error of the whole pass is kept.
        const auto keepFirst = [&cleanupError] {
            if (!cleanupError) cleanupError = std::current_exception();
        };
        for (const CallSnapshot &call : calls) {
            const CallId callId = call.callId();
            try {
                const async::Future<void> ringing = stopRinging(callId, clientStopping);
                co_await ringing;
            } catch (...) {
                keepFirst();
            }
            try {
                const CallSnapshot *current = snapshot_.calls().find(callId);
                if (current && current->isLive()) {
                    const async::Future<void> closing = closeMedia(callId);
                    co_await closing;
                }
            } catch (...) {
                keepFirst();
            }
            try {
                markLocallyEnded(callId);
            } catch (...) {
                keepFirst();
            }
        }

        registrationError = co_await registrationStop;
        if (runtime_.state() == CallingRuntimeState::failed) {
            try {
                co_await runtime_.stop();
            } catch (...) {
                runtimeError = std::current_exception();
            }
        }
    } catch (...) {
        unexpected = std::current_exception();
    }
    clearControlRestriction();
    if (unexpected) std::rethrow_exception(unexpected);
    if (registrationError) std::rethrow_exception(registrationError);
    if (runtimeError) std::rethrow_exception(runtimeError);
    if (cleanupError) std::rethrow_exception(cleanupError);
}

void RuntimeCallingClient::markLocallyEnded(const CallId &callId) {
    const CallSnapshot *call = snapshot_.calls().find(callId);
    if (!call || !call->isLive()) return;
    if (call->state() != CallState::terminating) updateCallState(callId, CallState::terminating);
    updateCallState(callId, CallState::terminated,
                    {.endedAt = now(), .endReason = CallEndReason::localHangup});
}

// --- Admission policy and dispose ---

async::Future<void> RuntimeCallingClient::setIncomingCallAdmissionPolicy(IncomingCallAdmissionPolicy policy) {
    const auto self = shared_from_this();
    throwIfDisposed();
    if (runtime_.state() != CallingRuntimeState::running) {
        fail(QStringLiteral("runtime.not_running"), CallingFailureKind::invalidState,
             runtimeNotRunningMessage());
    }
    const async::Future<void> sent = runtime_.setIncomingCallAdmissionPolicy(std::move(policy));
    co_await sent;
}

async::Future<void> RuntimeCallingClient::dispose() {
    if (disposed_) return async::Future<void>::completed();
    if (disposeOperation_.isValid()) return disposeOperation_;
    disposeOperation_ = runDispose().whenComplete([weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->disposeOperation_ = {};
    });
    return disposeOperation_;
}

async::Future<void> RuntimeCallingClient::runDispose() {
    const auto self = shared_from_this();
    // A failed stop leaves the client as it was, usable and not disposed.
    co_await stopRegistration();
    disposed_ = true;
    co_await registrationSubscription_.cancel();
    co_await connectionSubscription_.cancel();
    co_await callSubscription_.cancel();
    co_await mediaSubscription_.cancel();
    co_await mediaEngine_->dispose();
    co_await ringer_->dispose();
    co_await events_.close();
}

}  // namespace vexo
