#pragma once

// A media engine for calling-client tests. It behaves like the real one at its edges (per-call
// media contexts, the disposal, not-found and capture-mode failures, one close per call, one
// dispose) and answers at once with small SDP texts whose audio direction follows the operation.
// A test can make the next call of an operation fail in its native step (failNext: published first
// as an RtcMediaFailureEvent, as the engine reports such failures) or refuse it before that step
// (refuseNext: the failure is only returned), hold it until released, or answer it with a given
// description. Events are delivered asynchronously, like the real engine's; use it on the test's
// scheduler.
//
//     FakeRtcMediaEngine engine;
//     engine.setSharedAudioCapture(true);
//     engine.holdNext("createOffer");  auto offer = engine.createOffer(id);  engine.release("createOffer");
//     engine.calls();   // {"setSharedAudioCapture(true)", "createOffer(call-1)"}

#include <QHash>
#include <QSet>
#include <QStringList>
#include <map>
#include <optional>
#include <utility>

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "vexo_calling/contracts/rtc_media_engine.h"

namespace vexo {

class FakeRtcMediaEngine : public RtcMediaEngine {
public:
    FakeRtcMediaEngine();
    ~FakeRtcMediaEngine() override;

    // The SDP text the fake produces for a direction ("sendrecv", "sendonly", ...).
    static QString sdpWithDirection(const QString &direction);

    // Every operation as "<name>(<arguments>)", in the order they were called.
    const QStringList &calls() const { return calls_; }
    bool sharedAudioCapture() const { return sharedAudioCapture_; }
    bool isDisposed() const { return disposed_; }
    bool hasMedia(const CallId &callId) const { return contexts_.contains(callId); }
    bool isMuted(const CallId &callId) const;
    bool isHeld(const CallId &callId) const;
    // The descriptions of the last applyReofferAnswer: the local re-offer, then the remote answer.
    const std::optional<std::pair<SessionDescription, SessionDescription>> &lastReofferAnswer() const {
        return lastReofferAnswer_;
    }

    void failNext(const QString &operation, CallingFailure failure);
    void refuseNext(const QString &operation, CallingFailure failure);
    void holdNext(const QString &operation);
    void release(const QString &operation);
    bool isWaiting(const QString &operation) const;
    void respondNext(const QString &operation, SessionDescription description);

    // Publishes an event as the engine would (for instance media becoming active).
    void emitEvent(RtcMediaEvent event);
    void emitState(const CallId &callId, RtcMediaState state);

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
    struct Context {
        bool muted = false;
        bool held = false;
        async::Future<void> closing;
    };
    struct Script {
        std::optional<CallingFailure> failure;
        bool native = true;  // whether the failure is also published as an event
        std::optional<SessionDescription> description;
        bool hold = false;
    };

    // Records the call, then waits for a held operation and applies a scripted failure.
    async::Future<void> step(QString operation, QString arguments, std::optional<CallId> callId);
    std::optional<SessionDescription> takeDescription(const QString &operation);
    Context &contextOf(const CallId &callId);
    void requireCreatable() const;

    QStringList calls_;
    bool sharedAudioCapture_ = false;
    bool disposed_ = false;
    std::map<QString, Script> scripts_;
    QHash<QString, async::Completer<void>> waiting_;
    QHash<CallId, Context> contexts_;
    std::optional<std::pair<SessionDescription, SessionDescription>> lastReofferAnswer_;
    async::Future<void> disposing_;
    async::StreamController<RtcMediaEvent> events_{async::Delivery::asynchronous};
    async::StreamController<RtcNativeAudioTransition> audioTransitions_{async::Delivery::asynchronous};
};

}  // namespace vexo
