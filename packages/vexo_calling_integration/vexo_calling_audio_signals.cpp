#include "vexo_calling_integration/vexo_calling_audio_signals.h"

#include "platform/errors/errors.h"
#include "vexo_calling_integration/audioplayers_vexo_calling_audio_player.h"

namespace vexo {

namespace {

StateError disposedError() {
    return StateError(QStringLiteral("Calling audio signals are disposed."));
}

}  // namespace

VexoCallingAudioSignals::VexoCallingAudioSignals(const audio::AudioPlayerFactory &audioPlayers,
                                                 VexoCallingAudioSignalsConfiguration configuration)
    // Members are made in their order, the ringtone player first; arguments of one call would not be.
    : ringtonePlayer_(std::make_unique<AudioplayersVexoCallingAudioPlayer>(audioPlayers())),
      signalPlayer_(std::make_unique<AudioplayersVexoCallingAudioPlayer>(audioPlayers())),
      configuration_(std::move(configuration)) {}

VexoCallingAudioSignals::VexoCallingAudioSignals(std::unique_ptr<VexoCallingAudioPlayer> ringtonePlayer,
                                                 std::unique_ptr<VexoCallingAudioPlayer> signalPlayer,
                                                 VexoCallingAudioSignalsConfiguration configuration)
    : ringtonePlayer_(std::move(ringtonePlayer)),
      signalPlayer_(std::move(signalPlayer)),
      configuration_(std::move(configuration)) {}

VexoCallingAudioSignals::~VexoCallingAudioSignals() = default;

async::Future<void> VexoCallingAudioSignals::startIncomingCallRing(IncomingCallRingRequest request) {
    // The queued steps may outlive us; each checks first that we are still there.
    return ringQueue_.run([this, alive = alive_.token(), callId = request.callId]() -> async::Future<void> {
        if (!alive) return async::Future<void>::failed(disposedError());
        return startRing(callId);
    });
}

async::Future<void> VexoCallingAudioSignals::startRing(CallId callId) {
    if (disposed_) throw disposedError();
    callsThatRang_.insert(callId);
    const bool wasRinging = !ringingCalls_.insert(callId).second;
    if (wasRinging || ringingCalls_.size() != 1) co_return;
    const auto alive = alive_.token();
    std::exception_ptr failure;
    try {
        co_await ringtonePlayer_->play(configuration_.incomingCallPath, true,
                                       configuration_.incomingCallVolume);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    // A call whose ring never started must not keep another call's ring from stopping.
    if (alive) ringingCalls_.erase(callId);
    std::rethrow_exception(failure);
}

async::Future<void> VexoCallingAudioSignals::stopIncomingCallRing(CallId callId) {
    return ringQueue_.run(
        [this, alive = alive_.token(), callId = std::move(callId)]() -> async::Future<void> {
            if (!alive) return async::Future<void>::completed();
            return stopRing(callId);
        });
}

async::Future<void> VexoCallingAudioSignals::stopRing(CallId callId) {
    const bool wasRinging = ringingCalls_.erase(callId) > 0;
    if (!wasRinging || !ringingCalls_.empty() || disposed_) co_return;
    co_await ringtonePlayer_->stop();
}

async::Future<void> VexoCallingAudioSignals::updateConfiguration(
    VexoCallingAudioSignalsConfiguration configuration) {
    if (disposed_) return async::Future<void>::failed(disposedError());
    if (configuration == configuration_) return async::Future<void>::completed();
    configuration_ = configuration;
    return ringQueue_.run(
        [this, alive = alive_.token(), configuration = std::move(configuration)]() -> async::Future<void> {
            if (!alive) return async::Future<void>::completed();
            return restartRing(configuration);
        });
}

async::Future<void> VexoCallingAudioSignals::restartRing(VexoCallingAudioSignalsConfiguration configuration) {
    // A newer update queued behind this one restarts the ring itself.
    if (disposed_ || !(configuration == configuration_) || ringingCalls_.empty()) co_return;
    try {
        co_await ringtonePlayer_->play(configuration.incomingCallPath, true,
                                       configuration.incomingCallVolume);
    } catch (...) {
        // The ring goes on with whatever the player could do; the settings are stored all the same.
    }
}

async::Future<void> VexoCallingAudioSignals::playSignal(VexoCallingAudioSignalKind kind,
                                                        VexoCallingAudioSignalsConfiguration configuration) {
    if (disposed_) return async::Future<void>::failed(disposedError());
    return signalQueue_.run([this, alive = alive_.token(), kind,
                             configuration = std::move(configuration)]() -> async::Future<void> {
        if (!alive) return async::Future<void>::completed();
        return playSignalNow(kind, configuration);
    });
}

async::Future<void> VexoCallingAudioSignals::playSignalNow(
    VexoCallingAudioSignalKind kind, VexoCallingAudioSignalsConfiguration configuration) {
    if (disposed_) co_return;
    try {
        co_await signalPlayer_->play(configuration.path(kind), false, configuration.volume(kind));
    } catch (...) {
        // A signal that cannot be played is not worth an error: the call goes on without it.
    }
}

void VexoCallingAudioSignals::attach(async::Stream<VexoCallingIntegrationEvent> integrationEvents,
                                     const VexoCallingControllerEvents &controller) {
    if (disposed_) throw disposedError();
    if (attached_) throw StateError(QStringLiteral("Calling audio signals are already attached."));
    attached_ = true;
    // What ended before we listened was heard (or not) by someone else.
    for (const auto &card : controller.viewState().endedCalls) signalledEndedCalls_.insert(card.callId);
    controller.viewStates().listen(lifetime_,
                                   [this](const VexoCallingViewState &state) { onViewState(state); });
    integrationEvents.listen(lifetime_,
                             [this](const VexoCallingIntegrationEvent &event) { onIntegrationEvent(event); });
}

void VexoCallingAudioSignals::onViewState(const VexoCallingViewState &state) {
    if (disposed_) return;
    std::unordered_set<CallId> seen;
    for (const auto &card : state.calls) seen.insert(card.callId);
    for (const auto &card : state.endedCalls) seen.insert(card.callId);
    // A call that left the view state is forgotten, so a card seen again later counts as new.
    std::erase_if(callsThatRang_, [&](const CallId &callId) { return !seen.contains(callId); });
    std::erase_if(signalledEndedCalls_, [&](const CallId &callId) { return !seen.contains(callId); });
    for (const auto &card : state.endedCalls) {
        if (!signalledEndedCalls_.insert(card.callId).second) continue;
        const bool connected = card.connectedAt.has_value();
        // An incoming call answered elsewhere or never offered to this operator is none of ours.
        if (card.direction == CallDirection::incoming && !connected &&
            !callsThatRang_.contains(card.callId)) {
            continue;
        }
        playSignal(connected ? VexoCallingAudioSignalKind::successfulCallEnded
                             : VexoCallingAudioSignalKind::unsuccessfulCallEnded,
                   configuration_)
            .ignore();
    }
}

void VexoCallingAudioSignals::onIntegrationEvent(const VexoCallingIntegrationEvent &event) {
    if (disposed_) return;
    if (std::holds_alternative<VexoTalkMessageEvent>(event)) {
        playSignal(VexoCallingAudioSignalKind::conversationStarted, configuration_).ignore();
    } else if (std::holds_alternative<VexoSosMessageEvent>(event)) {
        playSignal(VexoCallingAudioSignalKind::userMessageReceived, configuration_).ignore();
    }
}

async::Future<void> VexoCallingAudioSignals::dispose() {
    if (!disposal_) disposal_ = disposeOnce();
    return *disposal_;
}

async::Future<void> VexoCallingAudioSignals::disposeOnce() {
    disposed_ = true;
    lifetime_.end();
    ringingCalls_.clear();
    callsThatRang_.clear();
    signalledEndedCalls_.clear();
    const auto alive = alive_.token();
    co_await ringQueue_.idle();
    co_await signalQueue_.idle();
    if (!alive) co_return;
    std::exception_ptr failure;
    try {
        co_await ringtonePlayer_->dispose();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    try {
        co_await signalPlayer_->dispose();
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace vexo
