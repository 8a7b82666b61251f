#pragma once

// A media engine for calls against real SIP peers (SIPp, Kamailio, a second client): it moves no
// audio, but every description it writes is plain RTP/AVP SDP that such peers accept, with a c=
// line, a distinct even port per call and a version that grows with every new description of the
// call. Offers and resumes are sendrecv, a hold re-offer sendonly; an answer mirrors its offer's
// direction. A call's media becomes `active` once it has both a local and a remote description and
// `closed` on close. What the far end sent is kept per call, also after the close, for the test to
// read. Events are delivered asynchronously, like the real engine's; use it on one thread.
//
//     auto engine = std::make_unique<FakePeerRtcMediaEngine>();
//     ... the client calls SIPp ...
//     engine->remoteDescriptions(callId);                 // {"v=0\r\n...a=sendrecv\r\n"}
//     FakePeerRtcMediaEngine::directionOf(engine->remoteDescriptions(callId).back());   // "recvonly"

#include <QHash>
#include <QStringList>

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "vexo_calling/contracts/rtc_media_engine.h"

namespace vexo {

class FakePeerRtcMediaEngine : public RtcMediaEngine {
public:
    FakePeerRtcMediaEngine();
    ~FakePeerRtcMediaEngine() override;

    // The first a=sendrecv / sendonly / recvonly / inactive line of an SDP text; "sendrecv" when it
    // has none (the SDP default).
    static QString directionOf(const QString &sdp);
    // The direction that answers an offer of `direction`.
    static QString answeringDirection(const QString &direction);

    // What the engine wrote for the call and what it was given from the far end, in order (offers
    // and answers alike); empty for a call it never saw.
    QStringList localDescriptions(const CallId &callId) const;
    QStringList remoteDescriptions(const CallId &callId) const;
    // The RTP port of the call's m=audio line; 0 for a call it never saw.
    quint16 portOf(const CallId &callId) const;
    bool hasMedia(const CallId &callId) const;
    bool isHeld(const CallId &callId) const;
    bool isMuted(const CallId &callId) const;
    bool sharedAudioCapture() const { return sharedAudioCapture_; }
    bool isDisposed() const { return disposed_; }

    async::Stream<RtcMediaEvent> events() const override { return events_.stream(); }
    // Never carries a transition.
    async::Stream<RtcNativeAudioTransition> audioTransitions() const override {
        return audioTransitions_.stream();
    }
    void setSharedAudioCapture(bool shared) override;
    void ensureNotDisposed() const override;
    async::Future<SessionDescription> createOffer(CallId callId) override;
    async::Future<SessionDescription> createAnswer(CallId callId, SessionDescription remoteOffer) override;
    async::Future<SessionDescription> createReoffer(CallId callId, bool held) override;
    async::Future<void> applyReofferAnswer(CallId callId, std::function<void()> ensureCurrent, bool held,
                                           SessionDescription localOffer,
                                           SessionDescription remoteAnswer) override;
    async::Future<void> restoreHeldDirection(CallId callId, bool held) override;
    async::Future<SessionDescription> answerRemoteOffer(CallId callId,
                                                        SessionDescription remoteOffer) override;
    async::Future<void> applyRemoteDescription(CallId callId, SessionDescription answer) override;
    async::Future<void> setMuted(CallId callId, bool muted) override;
    async::Future<void> close(CallId callId) override;
    async::Future<void> dispose() override;

private:
    struct Media {
        quint16 port = 0;
        qint64 sessionId = 0;
        qint64 version = 0;
        bool live = false;
        bool active = false;
        bool held = false;
        bool muted = false;
        QStringList local;
        QStringList remote;
    };

    Media &liveMedia(const CallId &callId);
    Media &newMedia(const CallId &callId);
    SessionDescription describe(Media &media, SessionDescriptionType type, const QString &direction);
    void takeRemote(const CallId &callId, Media &media, const SessionDescription &remote);
    void emitState(const CallId &callId, RtcMediaState state);

    bool sharedAudioCapture_ = false;
    bool disposed_ = false;
    QHash<CallId, Media> media_;
    async::Future<void> disposing_;
    async::StreamController<RtcMediaEvent> events_{async::Delivery::asynchronous};
    async::StreamController<RtcNativeAudioTransition> audioTransitions_{async::Delivery::asynchronous};
};

}  // namespace vexo
