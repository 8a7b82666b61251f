#include "vexo_calling/contracts/testing/fake_peer_rtc_media_engine.h"

#include <QRegularExpression>
#include <atomic>

#include "platform/async/scheduler.h"

namespace vexo {
namespace {

CallingException failure(const char *code, CallingFailureKind kind, const QString &message) {
    return CallingException::of(QString::fromLatin1(code), kind, message);
}

// Even ports, distinct across every engine of the process, since two clients of one test may call
// each other and a peer keys its RTP sessions by port.
quint16 nextPort() {
    static std::atomic<int> next{40000};
    return static_cast<quint16>(next.fetch_add(2));
}

}  // namespace

FakePeerRtcMediaEngine::FakePeerRtcMediaEngine() = default;
FakePeerRtcMediaEngine::~FakePeerRtcMediaEngine() = default;

QString FakePeerRtcMediaEngine::directionOf(const QString &sdp) {
    static const QRegularExpression line(QStringLiteral("^a=(sendrecv|sendonly|recvonly|inactive)\\s*$"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(sdp);
    return match.hasMatch() ? match.captured(1) : QStringLiteral("sendrecv");
}

QString FakePeerRtcMediaEngine::answeringDirection(const QString &direction) {
    if (direction == u"sendonly") return QStringLiteral("recvonly");
    if (direction == u"recvonly") return QStringLiteral("sendonly");
    if (direction == u"inactive") return QStringLiteral("inactive");
    return QStringLiteral("sendrecv");
}

QStringList FakePeerRtcMediaEngine::localDescriptions(const CallId &callId) const {
    return media_.value(callId).local;
}

QStringList FakePeerRtcMediaEngine::remoteDescriptions(const CallId &callId) const {
    return media_.value(callId).remote;
}

quint16 FakePeerRtcMediaEngine::portOf(const CallId &callId) const {
    return media_.value(callId).port;
}

bool FakePeerRtcMediaEngine::hasMedia(const CallId &callId) const {
    return media_.value(callId).live;
}

bool FakePeerRtcMediaEngine::isHeld(const CallId &callId) const {
    return media_.value(callId).held;
}

bool FakePeerRtcMediaEngine::isMuted(const CallId &callId) const {
    return media_.value(callId).muted;
}

void FakePeerRtcMediaEngine::ensureNotDisposed() const {
    if (disposed_) {
        throw failure("media.vexo_engine_disposed", CallingFailureKind::invalidState,
                      QStringLiteral("The VEXO media engine is disposed."));
    }
}

void FakePeerRtcMediaEngine::setSharedAudioCapture(bool shared) {
    ensureNotDisposed();
    sharedAudioCapture_ = shared;
}

FakePeerRtcMediaEngine::Media &FakePeerRtcMediaEngine::liveMedia(const CallId &callId) {
    ensureNotDisposed();
    auto found = media_.find(callId);
    if (found == media_.end() || !found->live) {
        throw failure("media.call_not_found", CallingFailureKind::notFound,
                      QStringLiteral("Media for call %1 does not exist.").arg(callId.value()));
    }
    return *found;
}

FakePeerRtcMediaEngine::Media &FakePeerRtcMediaEngine::newMedia(const CallId &callId) {
    ensureNotDisposed();
    if (hasMedia(callId)) {
        throw failure("media.vexo_native_call_exists", CallingFailureKind::invalidState,
                      QStringLiteral("Media for call %1 already exists.").arg(callId.value()));
    }
    Media &media = media_[callId];
    media = Media{};
    media.port = nextPort();
    media.sessionId = 1000 + media.port;
    media.live = true;
    emitState(callId, RtcMediaState::preparing);
    return media;
}

SessionDescription FakePeerRtcMediaEngine::describe(Media &media, SessionDescriptionType type,
                                                    const QString &direction) {
    ++media.version;
    const QString sdp = QStringLiteral(
                            "v=0\r\n"
                            "o=- %1 %2 IN IP4 127.0.0.1\r\n"
                            "s=-\r\n"
                            "c=IN IP4 127.0.0.1\r\n"
                            "t=0 0\r\n"
                            "m=audio %3 RTP/AVP 0 101\r\n"
                            "a=rtpmap:0 PCMU/8000\r\n"
                            "a=rtpmap:101 telephone-event/8000\r\n"
                            "a=%4\r\n")
                            .arg(media.sessionId)
                            .arg(media.version)
                            .arg(media.port)
                            .arg(direction);
    media.local << sdp;
    return SessionDescription(type, sdp);
}

void FakePeerRtcMediaEngine::takeRemote(const CallId &callId, Media &media,
                                        const SessionDescription &remote) {
    media.remote << remote.sdp();
    if (!media.active && !media.local.isEmpty()) {
        media.active = true;
        emitState(callId, RtcMediaState::active);
    }
}

void FakePeerRtcMediaEngine::emitState(const CallId &callId, RtcMediaState state) {
    events_.add(RtcMediaStateChangedEvent{{async::Scheduler::current().now(), callId}, state});
}

async::Future<SessionDescription> FakePeerRtcMediaEngine::createOffer(CallId callId) {
    Media &media = newMedia(callId);
    co_return describe(media, SessionDescriptionType::offer, QStringLiteral("sendrecv"));
}

async::Future<SessionDescription> FakePeerRtcMediaEngine::createAnswer(CallId callId,
                                                                       SessionDescription remoteOffer) {
    requireSessionDescriptionType(remoteOffer, SessionDescriptionType::offer);
    Media &media = newMedia(callId);
    SessionDescription answer =
        describe(media, SessionDescriptionType::answer, answeringDirection(directionOf(remoteOffer.sdp())));
    takeRemote(callId, media, remoteOffer);
    co_return answer;
}

async::Future<SessionDescription> FakePeerRtcMediaEngine::createReoffer(CallId callId, bool held) {
    Media &media = liveMedia(callId);
    co_return describe(media, SessionDescriptionType::offer,
                       held ? QStringLiteral("sendonly") : QStringLiteral("sendrecv"));
}

async::Future<void> FakePeerRtcMediaEngine::applyReofferAnswer(CallId callId,
                                                               std::function<void()> ensureCurrent, bool held,
                                                               SessionDescription localOffer,
                                                               SessionDescription remoteAnswer) {
    Media &media = liveMedia(callId);
    requireSessionDescriptionType(localOffer, SessionDescriptionType::offer);
    requireSessionDescriptionType(remoteAnswer, SessionDescriptionType::answer);
    if (ensureCurrent) ensureCurrent();
    takeRemote(callId, media, remoteAnswer);
    media.held = held;
    if (ensureCurrent) ensureCurrent();
    co_return;
}

async::Future<void> FakePeerRtcMediaEngine::restoreHeldDirection(CallId callId, bool held) {
    liveMedia(callId).held = held;
    co_return;
}

async::Future<SessionDescription> FakePeerRtcMediaEngine::answerRemoteOffer(CallId callId,
                                                                            SessionDescription remoteOffer) {
    Media &media = liveMedia(callId);
    requireSessionDescriptionType(remoteOffer, SessionDescriptionType::offer);
    SessionDescription answer =
        describe(media, SessionDescriptionType::answer, answeringDirection(directionOf(remoteOffer.sdp())));
    takeRemote(callId, media, remoteOffer);
    co_return answer;
}

async::Future<void> FakePeerRtcMediaEngine::applyRemoteDescription(CallId callId, SessionDescription answer) {
    Media &media = liveMedia(callId);
    requireSessionDescriptionType(answer, SessionDescriptionType::answer);
    takeRemote(callId, media, answer);
    co_return;
}

async::Future<void> FakePeerRtcMediaEngine::setMuted(CallId callId, bool muted) {
    liveMedia(callId).muted = muted;
    co_return;
}

async::Future<void> FakePeerRtcMediaEngine::close(CallId callId) {
    ensureNotDisposed();
    auto found = media_.find(callId);
    if (found != media_.end() && found->live) {
        found->live = false;
        emitState(callId, RtcMediaState::closed);
    }
    return async::Future<void>::completed();
}

async::Future<void> FakePeerRtcMediaEngine::dispose() {
    if (disposing_.isValid()) return disposing_;
    disposed_ = true;
    disposing_ = [](FakePeerRtcMediaEngine *self) -> async::Future<void> {
        for (auto &media : self->media_) media.live = false;
        co_await self->audioTransitions_.close();
        co_await self->events_.close();
    }(this);
    return disposing_;
}

}  // namespace vexo
