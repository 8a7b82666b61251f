#include "vexo_calling/contracts/testing/fake_rtc_media_engine.h"

#include "platform/async/scheduler.h"

namespace vexo {
namespace {

CallingException failure(const char *code, CallingFailureKind kind, const QString &message) {
    return CallingException::of(QString::fromLatin1(code), kind, message);
}

QString flag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

}  // namespace

FakeRtcMediaEngine::FakeRtcMediaEngine() = default;
FakeRtcMediaEngine::~FakeRtcMediaEngine() = default;

QString FakeRtcMediaEngine::sdpWithDirection(const QString &direction) {
    return QStringLiteral(
               "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=") +
           direction + QStringLiteral("\r\n");
}

bool FakeRtcMediaEngine::isMuted(const CallId &callId) const {
    auto found = contexts_.constFind(callId);
    return found != contexts_.constEnd() && found->muted;
}

bool FakeRtcMediaEngine::isHeld(const CallId &callId) const {
    auto found = contexts_.constFind(callId);
    return found != contexts_.constEnd() && found->held;
}

void FakeRtcMediaEngine::failNext(const QString &operation, CallingFailure failure) {
    scripts_[operation].failure = std::move(failure);
    scripts_[operation].native = true;
}

void FakeRtcMediaEngine::refuseNext(const QString &operation, CallingFailure failure) {
    scripts_[operation].failure = std::move(failure);
    scripts_[operation].native = false;
}

void FakeRtcMediaEngine::holdNext(const QString &operation) {
    scripts_[operation].hold = true;
}

void FakeRtcMediaEngine::release(const QString &operation) {
    auto found = waiting_.find(operation);
    VEXO_ASSERT(found != waiting_.end(), return );
    async::Completer<void> completer = *found;
    waiting_.erase(found);
    completer.complete();
}

bool FakeRtcMediaEngine::isWaiting(const QString &operation) const {
    return waiting_.contains(operation);
}

void FakeRtcMediaEngine::respondNext(const QString &operation, SessionDescription description) {
    scripts_[operation].description = std::move(description);
}

void FakeRtcMediaEngine::emitEvent(RtcMediaEvent event) {
    events_.add(std::move(event));
}

void FakeRtcMediaEngine::emitState(const CallId &callId, RtcMediaState state) {
    emitEvent(RtcMediaStateChangedEvent{{async::Scheduler::current().now(), callId}, state});
}

void FakeRtcMediaEngine::ensureNotDisposed() const {
    if (disposed_) {
        throw failure("media.vexo_engine_disposed", CallingFailureKind::invalidState,
                      QStringLiteral("The VEXO media engine is disposed."));
    }
}

void FakeRtcMediaEngine::setSharedAudioCapture(bool shared) {
    calls_.append(QStringLiteral("setSharedAudioCapture(%1)").arg(flag(shared)));
    ensureNotDisposed();
    if (shared != sharedAudioCapture_ && !contexts_.isEmpty()) {
        throw failure("media.audio_capture_mode_in_use", CallingFailureKind::invalidState,
                      QStringLiteral("Audio capture mode cannot change while calls exist."));
    }
    sharedAudioCapture_ = shared;
}

FakeRtcMediaEngine::Context &FakeRtcMediaEngine::contextOf(const CallId &callId) {
    ensureNotDisposed();
    auto found = contexts_.find(callId);
    if (found == contexts_.end()) {
        throw failure("media.call_not_found", CallingFailureKind::notFound,
                      QStringLiteral("Media for call %1 does not exist.").arg(callId.value()));
    }
    if (found->closing.isValid()) {
        throw failure("media.call_closing", CallingFailureKind::canceled,
                      QStringLiteral("Media for call %1 is closing.").arg(callId.value()));
    }
    return *found;
}

void FakeRtcMediaEngine::requireCreatable() const {
    ensureNotDisposed();
    if (!sharedAudioCapture_) {
        throw failure("media.trial_shared_capture_required", CallingFailureKind::unsupported,
                      QStringLiteral("The multi-call trial requires shared microphone capture."));
    }
}

std::optional<SessionDescription> FakeRtcMediaEngine::takeDescription(const QString &operation) {
    auto found = scripts_.find(operation);
    if (found == scripts_.end() || !found->second.description) return std::nullopt;
    std::optional<SessionDescription> description = std::move(found->second.description);
    found->second.description.reset();
    return description;
}

async::Future<void> FakeRtcMediaEngine::step(QString operation, QString arguments,
                                             std::optional<CallId> callId) {
    calls_.append(operation + u'(' + arguments + u')');
    Script script;
    if (auto found = scripts_.find(operation); found != scripts_.end()) {
        script.failure = std::move(found->second.failure);
        script.native = found->second.native;
        script.hold = found->second.hold;
        found->second.failure.reset();
        found->second.hold = false;
    }
    if (script.hold) {
        async::Completer<void> gate;
        waiting_.insert(operation, gate);
        co_await gate.future();
    }
    if (script.failure) {
        if (callId && script.native)
            emitEvent(RtcMediaFailureEvent{{async::Scheduler::current().now(), *callId}, *script.failure});
        throw CallingException(*script.failure);
    }
}

async::Future<SessionDescription> FakeRtcMediaEngine::createOffer(CallId callId) {
    requireCreatable();
    if (contexts_.contains(callId)) {
        throw failure("media.vexo_native_call_exists", CallingFailureKind::invalidState,
                      QStringLiteral("Media for call %1 already exists.").arg(callId.value()));
    }
    contexts_.insert(callId, Context{});
    emitState(callId, RtcMediaState::preparing);
    try {
        co_await step(QStringLiteral("createOffer"), callId.value(), callId);
    } catch (...) {
        contexts_.remove(callId);
        throw;
    }
    co_return takeDescription(QStringLiteral("createOffer"))
        .value_or(
            SessionDescription(SessionDescriptionType::offer, sdpWithDirection(QStringLiteral("sendrecv"))));
}

async::Future<SessionDescription> FakeRtcMediaEngine::createAnswer(CallId callId,
                                                                   SessionDescription remoteOffer) {
    requireSessionDescriptionType(remoteOffer, SessionDescriptionType::offer);
    requireCreatable();
    contexts_.insert(callId, Context{});
    emitState(callId, RtcMediaState::preparing);
    try {
        co_await step(QStringLiteral("createAnswer"), callId.value(), callId);
    } catch (...) {
        contexts_.remove(callId);
        throw;
    }
    co_return takeDescription(QStringLiteral("createAnswer"))
        .value_or(
            SessionDescription(SessionDescriptionType::answer, sdpWithDirection(QStringLiteral("sendrecv"))));
}

async::Future<SessionDescription> FakeRtcMediaEngine::createReoffer(CallId callId, bool held) {
    if (contextOf(callId).held == held) {
        throw failure("media.hold_state_unchanged", CallingFailureKind::invalidState,
                      held ? QStringLiteral("Call %1 is already held.").arg(callId.value())
                           : QStringLiteral("Call %1 is already active.").arg(callId.value()));
    }
    co_await step(QStringLiteral("createReoffer"), callId.value() + QStringLiteral(", ") + flag(held),
                  callId);
    co_return takeDescription(QStringLiteral("createReoffer"))
        .value_or(SessionDescription(
            SessionDescriptionType::offer,
            sdpWithDirection(held ? QStringLiteral("sendonly") : QStringLiteral("sendrecv"))));
}

async::Future<void> FakeRtcMediaEngine::applyReofferAnswer(CallId callId, std::function<void()> ensureCurrent,
                                                           bool held, SessionDescription localOffer,
                                                           SessionDescription remoteAnswer) {
    contextOf(callId);
    requireSessionDescriptionType(localOffer, SessionDescriptionType::offer);
    requireSessionDescriptionType(remoteAnswer, SessionDescriptionType::answer);
    lastReofferAnswer_.emplace(localOffer, remoteAnswer);
    if (ensureCurrent) ensureCurrent();
    co_await step(QStringLiteral("applyReofferAnswer"), callId.value() + QStringLiteral(", ") + flag(held),
                  callId);
    if (ensureCurrent) ensureCurrent();
    contextOf(callId).held = held;
}

async::Future<void> FakeRtcMediaEngine::restoreHeldDirection(CallId callId, bool held) {
    contextOf(callId);
    co_await step(QStringLiteral("restoreHeldDirection"), callId.value() + QStringLiteral(", ") + flag(held),
                  callId);
    contextOf(callId).held = held;
}

async::Future<SessionDescription> FakeRtcMediaEngine::answerRemoteOffer(CallId callId,
                                                                        SessionDescription remoteOffer) {
    contextOf(callId);
    requireSessionDescriptionType(remoteOffer, SessionDescriptionType::offer);
    co_await step(QStringLiteral("answerRemoteOffer"), callId.value(), callId);
    co_return takeDescription(QStringLiteral("answerRemoteOffer"))
        .value_or(
            SessionDescription(SessionDescriptionType::answer, sdpWithDirection(QStringLiteral("sendrecv"))));
}

async::Future<void> FakeRtcMediaEngine::applyRemoteDescription(CallId callId, SessionDescription answer) {
    contextOf(callId);
    requireSessionDescriptionType(answer, SessionDescriptionType::answer);
    co_await step(QStringLiteral("applyRemoteDescription"), callId.value(), callId);
}

async::Future<void> FakeRtcMediaEngine::setMuted(CallId callId, bool muted) {
    contextOf(callId);
    co_await step(QStringLiteral("setMuted"), callId.value() + QStringLiteral(", ") + flag(muted), callId);
    contextOf(callId).muted = muted;
}

async::Future<void> FakeRtcMediaEngine::close(CallId callId) {
    ensureNotDisposed();
    auto found = contexts_.find(callId);
    if (found == contexts_.end()) {
        calls_.append(QStringLiteral("close(%1)").arg(callId.value()));
        return async::Future<void>::completed();
    }
    if (found->closing.isValid()) return found->closing;
    auto closing = [](FakeRtcMediaEngine *self, CallId id) -> async::Future<void> {
        co_await self->step(QStringLiteral("close"), id.value(), std::nullopt);
        self->contexts_.remove(id);
        self->emitState(id, RtcMediaState::closed);
    }(this, callId);
    // The coroutine may have finished already and removed the context.
    if (auto still = contexts_.find(callId); still != contexts_.end()) still->closing = closing;
    return closing;
}

async::Future<void> FakeRtcMediaEngine::dispose() {
    if (disposing_.isValid()) return disposing_;
    disposed_ = true;
    disposing_ = [](FakeRtcMediaEngine *self) -> async::Future<void> {
        co_await self->step(QStringLiteral("dispose"), QString(), std::nullopt);
        self->contexts_.clear();
        co_await self->audioTransitions_.close();
        co_await self->events_.close();
    }(this);
    return disposing_;
}

}  // namespace vexo
