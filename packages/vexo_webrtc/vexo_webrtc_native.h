#pragma once

// VexoWebRtcNative: the application's side of the native audio plugin's channels. Each request is
// one versioned method call; each reply is decoded into a record and proven against the request
// before the caller sees any of it:
//   - every request but describe opens with the envelope protocolVersion 2, schemaVersion 1,
//     requestId (this instance's counter: 1 for its first request, moved only when a request is
//     sent) and timeoutMicros 10,000,000; the plugin bounds call commands by it, so no wait of
//     our own is added here (a caller that needs a shorter one adds it);
//   - arguments are checked before anything is sent (ArgumentError);
//   - an error reply fails with VexoWebRtcNativeException, a reply outside the protocol or one that
//     does not prove the request with VexoWebRtcProtocolException; any other failure of the call
//     (no plugin registered: MissingPluginException) passes unchanged.
// Use it on the engine's thread. A reply arriving after the instance is gone is still decoded and
// proven for its caller: nothing of the instance is touched once a request is sent.
//
//     VexoWebRtcNative native(engine.messenger());
//     const VexoWebRtcBackendInfo backend = co_await native.describeBackend();
//     const VexoWebRtcDescriptionResult offer = co_await native.createOffer(callRef, true);
//     co_await native.setMuted(callRef, offer.receipt.callGeneration, true);

#include <QString>
#include <memory>
#include <utility>
#include <vector>

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "platform/engine/binary_messenger.h"
#include "platform/engine/event_channel.h"
#include "platform/engine/method_channel.h"
#include "vexo_webrtc/vexo_webrtc_exceptions.h"
#include "vexo_webrtc/vexo_webrtc_records.h"

namespace vexo {

class VexoWebRtcNative {
public:
    static const QString methodChannelName;  // "com.kordel.vexo_webrtc/native_methods"
    static const QString eventChannelName;   // "com.kordel.vexo_webrtc/audio_transitions"
    static constexpr qint64 timeoutMicros = 10'000'000;

    explicit VexoWebRtcNative(engine::BinaryMessenger &messenger);
    VexoWebRtcNative(const VexoWebRtcNative &) = delete;
    VexoWebRtcNative &operator=(const VexoWebRtcNative &) = delete;

    // backend.v1.describe, sent without arguments; also refuses a plugin ABI other than 2 and a
    // diagnostic schema other than 1.
    async::Future<VexoWebRtcBackendInfo> describeBackend();
    // engine.v1.dispose: a completed (or already closed) teardown behind the callback barrier with
    // nothing native left.
    async::Future<VexoWebRtcEngineDisposeReceipt> disposeEngine();

    // The call commands (call.v1.<name>). `expectedCallGeneration` is the generation the call's
    // creation answered; each reply must name it.
    async::Future<VexoWebRtcDescriptionResult> createOffer(QString callRef, bool sharedAudioCapture);
    async::Future<VexoWebRtcDescriptionResult> createAnswer(QString callRef,
                                                            VexoWebRtcSessionDescription remoteOffer,
                                                            bool sharedAudioCapture);
    async::Future<VexoWebRtcDescriptionResult> createReoffer(QString callRef, qint64 expectedCallGeneration,
                                                             bool held);
    async::Future<VexoWebRtcDescriptionResult> answerRemoteOffer(QString callRef,
                                                                 qint64 expectedCallGeneration,
                                                                 VexoWebRtcSessionDescription remoteOffer);
    async::Future<VexoWebRtcOperationReceipt> applyRemoteDescription(
        QString callRef, qint64 expectedCallGeneration, VexoWebRtcSessionDescription description);
    async::Future<VexoWebRtcOperationReceipt> applyReofferAnswer(QString callRef,
                                                                 qint64 expectedCallGeneration, bool held,
                                                                 VexoWebRtcSessionDescription localOffer,
                                                                 VexoWebRtcSessionDescription remoteAnswer);
    async::Future<VexoWebRtcOperationReceipt> restoreHeldDirection(QString callRef,
                                                                   qint64 expectedCallGeneration, bool held);
    async::Future<VexoWebRtcOperationReceipt> setMuted(QString callRef, qint64 expectedCallGeneration,
                                                       bool muted);
    async::Future<VexoWebRtcOperationReceipt> close(QString callRef, qint64 expectedCallGeneration);

    // The microphone test (microphone.v1.<name>) and the five-second recording
    // (microphoneRecording.v1.<name>). `generation` is the one start answered (ArgumentError below
    // 1); each reply must echo it.
    async::Future<VexoWebRtcMicrophoneSnapshot> startMicrophoneTest();
    async::Future<VexoWebRtcMicrophoneSnapshot> readMicrophoneTest(qint64 generation);
    // Also demands a stopped session.
    async::Future<VexoWebRtcMicrophoneSnapshot> stopMicrophoneTest(qint64 generation);
    async::Future<VexoWebRtcMicrophoneRecordingSnapshot> startMicrophoneRecording();
    async::Future<VexoWebRtcMicrophoneRecordingSnapshot> readMicrophoneRecording(qint64 generation);
    // The canonical WAV file of a "ready" recording, bytes as received.
    async::Future<VexoWebRtcMicrophoneRecording> finishMicrophoneRecording(qint64 generation);
    // Also demands a stopped recording.
    async::Future<VexoWebRtcMicrophoneRecordingSnapshot> discardMicrophoneRecording(qint64 generation);

    // The plugin's transition events, decoded; an event that does not decode, and a refused listen,
    // arrive as error events and the stream goes on. The plugin keeps a single sink, so only one
    // owner (the media engine) may listen: a second instance listening takes the events over.
    async::Stream<VexoWebRtcAudioTransition> audioTransitions();

private:
    using Fields = std::vector<std::pair<QString, value::Value>>;
    // The envelope with the next request id, followed by `fields`.
    value::Value request(Fields fields);

    engine::MethodChannel methods_;
    std::unique_ptr<engine::EventChannel> events_;
    async::Stream<value::Value> eventStream_;
    qint64 requestCounter_ = 0;
    std::unique_ptr<async::StreamController<VexoWebRtcAudioTransition>> audioTransitions_;
    async::StreamSubscription eventSubscription_;  // while audioTransitions has listeners
};

}  // namespace vexo
