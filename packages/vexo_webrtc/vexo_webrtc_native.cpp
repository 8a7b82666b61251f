#include "vexo_webrtc/vexo_webrtc_native.h"

#include <optional>

#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "vexo_webrtc/vexo_webrtc_reply_proofs.h"

namespace vexo {
namespace {

using value::Value;
using Type = VexoWebRtcSessionDescriptionType;

QString callMethod(const char *name) {
    return QStringLiteral("call.v1.") + QLatin1StringView(name);
}

VexoWebRtcCallRequest sentCall(QString method, qint64 requestId, QString callRef) {
    VexoWebRtcCallRequest sent;
    sent.method = std::move(method);
    sent.requestId = requestId;
    sent.callRef = std::move(callRef);
    return sent;
}

void checkCallRef(const QString &callRef) {
    if (text::trim(callRef).isEmpty()) {
        throw ArgumentError(QStringLiteral("Must not be empty."), QStringLiteral("callRef"),
                            ArgumentError::quoted(callRef));
    }
}

void checkGeneration(qint64 expectedCallGeneration) {
    if (expectedCallGeneration < 1) {
        throw ArgumentError(QStringLiteral("Must be positive."), QStringLiteral("expectedCallGeneration"),
                            QString::number(expectedCallGeneration));
    }
}

void checkRemoteOffer(const VexoWebRtcSessionDescription &remoteOffer) {
    if (remoteOffer.type() != Type::offer) {
        throw ArgumentError(QStringLiteral("An SDP offer is required."), QStringLiteral("remoteOffer"));
    }
}

// Arguments are refused through the returned future, as the reply's failures are.
template <class T, class Body>
async::Future<T> refusingBadArguments(Body body) {
    try {
        return body();
    } catch (const ArgumentError &) {
        return async::Future<T>::failed(std::current_exception());
    }
}

async::Future<Value> invoke(engine::MethodChannel channel, QString method, Value arguments) {
    try {
        co_return co_await channel.invokeMethod(std::move(method), std::move(arguments));
    } catch (const engine::PlatformException &error) {
        throw VexoWebRtcNativeException::fromPlatformException(error);
    }
}

async::Future<VexoWebRtcOperationReceipt> runCall(engine::MethodChannel channel, VexoWebRtcCallRequest sent,
                                                  Value arguments) {
    const Value reply = co_await invoke(std::move(channel), sent.method, std::move(arguments));
    co_return decodeVexoWebRtcCallReceipt(sent, reply);
}

async::Future<VexoWebRtcDescriptionResult> runDescriptionCall(engine::MethodChannel channel,
                                                              VexoWebRtcCallRequest sent, Value arguments) {
    const Value reply = co_await invoke(std::move(channel), sent.method, std::move(arguments));
    co_return decodeVexoWebRtcCallDescription(sent, reply);
}

async::Future<VexoWebRtcBackendInfo> runDescribe(engine::MethodChannel channel) {
    const Value reply = co_await invoke(std::move(channel), QStringLiteral("backend.v1.describe"), Value());
    co_return decodeVexoWebRtcBackendInfo(reply);
}

async::Future<VexoWebRtcEngineDisposeReceipt> runDispose(engine::MethodChannel channel, qint64 requestId,
                                                         Value arguments) {
    const Value reply =
        co_await invoke(std::move(channel), QStringLiteral("engine.v1.dispose"), std::move(arguments));
    co_return decodeVexoWebRtcEngineDisposeReceipt(requestId, reply);
}

void checkMicrophoneGeneration(qint64 generation) {
    if (generation < 1) {
        throw ArgumentError(QStringLiteral("Must be positive."), QStringLiteral("generation"),
                            QString::number(generation));
    }
}

async::Future<VexoWebRtcMicrophoneSnapshot> runMicrophone(engine::MethodChannel channel, QString method,
                                                          std::optional<qint64> generation, Value arguments) {
    const Value reply = co_await invoke(std::move(channel), method, std::move(arguments));
    co_return decodeVexoWebRtcMicrophoneSnapshot(method, generation, reply);
}

async::Future<VexoWebRtcMicrophoneRecordingSnapshot> runRecording(engine::MethodChannel channel,
                                                                  QString method,
                                                                  std::optional<qint64> generation,
                                                                  Value arguments) {
    const Value reply = co_await invoke(std::move(channel), method, std::move(arguments));
    co_return decodeVexoWebRtcMicrophoneRecordingSnapshot(method, generation, reply);
}

async::Future<VexoWebRtcMicrophoneRecording> runFinish(engine::MethodChannel channel, qint64 generation,
                                                       Value arguments) {
    const QString method = QStringLiteral("microphoneRecording.v1.finish");
    const Value reply = co_await invoke(std::move(channel), method, std::move(arguments));
    co_return decodeVexoWebRtcMicrophoneRecording(method, generation, reply);
}

}  // namespace

const QString VexoWebRtcNative::methodChannelName = QStringLiteral("com.kordel.vexo_webrtc/native_methods");
const QString VexoWebRtcNative::eventChannelName = QStringLiteral("com.kordel.vexo_webrtc/audio_transitions");

VexoWebRtcNative::VexoWebRtcNative(engine::BinaryMessenger &messenger)
    : methods_(messenger, methodChannelName),
      events_(std::make_unique<engine::EventChannel>(messenger, eventChannelName)),
      eventStream_(events_->receiveBroadcastStream()) {}

Value VexoWebRtcNative::request(Fields fields) {
    Fields entries{{QStringLiteral("protocolVersion"), 2},
                   {QStringLiteral("schemaVersion"), 1},
                   {QStringLiteral("requestId"), ++requestCounter_},
                   {QStringLiteral("timeoutMicros"), timeoutMicros}};
    for (auto &field : fields) entries.push_back(std::move(field));
    return Value::map(std::move(entries));
}

async::Future<VexoWebRtcBackendInfo> VexoWebRtcNative::describeBackend() {
    return runDescribe(methods_);
}

async::Future<VexoWebRtcEngineDisposeReceipt> VexoWebRtcNative::disposeEngine() {
    Value arguments = request({});
    return runDispose(methods_, requestCounter_, std::move(arguments));
}

async::Future<VexoWebRtcDescriptionResult> VexoWebRtcNative::createOffer(QString callRef,
                                                                         bool sharedAudioCapture) {
    return refusingBadArguments<VexoWebRtcDescriptionResult>([&] {
        checkCallRef(callRef);
        Value arguments = request({{QStringLiteral("callRef"), callRef},
                                   {QStringLiteral("held"), false},
                                   {QStringLiteral("sharedAudioCapture"), sharedAudioCapture}});
        VexoWebRtcCallRequest sent = sentCall(callMethod("createOffer"), requestCounter_, std::move(callRef));
        sent.sharedAudioCapture = sharedAudioCapture;
        return runDescriptionCall(methods_, std::move(sent), std::move(arguments));
    });
}

async::Future<VexoWebRtcDescriptionResult> VexoWebRtcNative::createAnswer(
    QString callRef, VexoWebRtcSessionDescription remoteOffer, bool sharedAudioCapture) {
    return refusingBadArguments<VexoWebRtcDescriptionResult>([&] {
        checkRemoteOffer(remoteOffer);
        checkCallRef(callRef);
        Value arguments = request({{QStringLiteral("callRef"), callRef},
                                   {QStringLiteral("remoteDescription"), remoteOffer.toValue()},
                                   {QStringLiteral("sharedAudioCapture"), sharedAudioCapture}});
        VexoWebRtcCallRequest sent =
            sentCall(callMethod("createAnswer"), requestCounter_, std::move(callRef));
        sent.sharedAudioCapture = sharedAudioCapture;
        return runDescriptionCall(methods_, std::move(sent), std::move(arguments));
    });
}

async::Future<VexoWebRtcDescriptionResult> VexoWebRtcNative::createReoffer(QString callRef,
                                                                           qint64 expectedCallGeneration,
                                                                           bool held) {
    return refusingBadArguments<VexoWebRtcDescriptionResult>([&] {
        checkCallRef(callRef);
        checkGeneration(expectedCallGeneration);
        Value arguments = request({{QStringLiteral("callRef"), callRef},
                                   {QStringLiteral("expectedCallGeneration"), expectedCallGeneration},
                                   {QStringLiteral("held"), held}});
        VexoWebRtcCallRequest sent =
            sentCall(callMethod("createReoffer"), requestCounter_, std::move(callRef));
        sent.expectedCallGeneration = expectedCallGeneration;
        sent.held = held;
        return runDescriptionCall(methods_, std::move(sent), std::move(arguments));
    });
}

async::Future<VexoWebRtcDescriptionResult> VexoWebRtcNative::answerRemoteOffer(
    QString callRef, qint64 expectedCallGeneration, VexoWebRtcSessionDescription remoteOffer) {
    return refusingBadArguments<VexoWebRtcDescriptionResult>([&] {
        checkRemoteOffer(remoteOffer);
        checkCallRef(callRef);
        checkGeneration(expectedCallGeneration);
        Value arguments = request({{QStringLiteral("callRef"), callRef},
                                   {QStringLiteral("expectedCallGeneration"), expectedCallGeneration},
                                   {QStringLiteral("remoteDescription"), remoteOffer.toValue()}});
        VexoWebRtcCallRequest sent =
            sentCall(callMethod("answerRemoteOffer"), requestCounter_, std::move(callRef));
        sent.expectedCallGeneration = expectedCallGeneration;
        return runDescriptionCall(methods_, std::move(sent), std::move(arguments));
    });
}

async::Future<VexoWebRtcOperationReceipt> VexoWebRtcNative::applyRemoteDescription(
    QString callRef, qint64 expectedCallGeneration, VexoWebRtcSessionDescription description) {
    return refusingBadArguments<VexoWebRtcOperationReceipt>([&] {
        checkCallRef(callRef);
        checkGeneration(expectedCallGeneration);
        Value arguments = request({{QStringLiteral("callRef"), callRef},
                                   {QStringLiteral("expectedCallGeneration"), expectedCallGeneration},
                                   {QStringLiteral("remoteDescription"), description.toValue()}});
        VexoWebRtcCallRequest sent =
            sentCall(callMethod("applyRemoteDescription"), requestCounter_, std::move(callRef));
        sent.expectedCallGeneration = expectedCallGeneration;
        sent.remoteDescriptionType = description.type();
        return runCall(methods_, std::move(sent), std::move(arguments));
    });
}

async::Future<VexoWebRtcOperationReceipt> VexoWebRtcNative::applyReofferAnswer(
    QString callRef, qint64 expectedCallGeneration, bool held, VexoWebRtcSessionDescription localOffer,
    VexoWebRtcSessionDescription remoteAnswer) {
    return refusingBadArguments<VexoWebRtcOperationReceipt>([&] {
        if (localOffer.type() != Type::offer || remoteAnswer.type() != Type::answer) {
            throw ArgumentError(
                QStringLiteral("applyReofferAnswer requires a local offer and remote answer."));
        }
        checkCallRef(callRef);
        checkGeneration(expectedCallGeneration);
        Value arguments = request({{QStringLiteral("callRef"), callRef},
                                   {QStringLiteral("expectedCallGeneration"), expectedCallGeneration},
                                   {QStringLiteral("localOffer"), localOffer.toValue()},
                                   {QStringLiteral("remoteAnswer"), remoteAnswer.toValue()},
                                   {QStringLiteral("held"), held}});
        VexoWebRtcCallRequest sent =
            sentCall(callMethod("applyReofferAnswer"), requestCounter_, std::move(callRef));
        sent.expectedCallGeneration = expectedCallGeneration;
        sent.held = held;
        return runCall(methods_, std::move(sent), std::move(arguments));
    });
}

async::Future<VexoWebRtcOperationReceipt> VexoWebRtcNative::restoreHeldDirection(
    QString callRef, qint64 expectedCallGeneration, bool held) {
    return refusingBadArguments<VexoWebRtcOperationReceipt>([&] {
        checkCallRef(callRef);
        checkGeneration(expectedCallGeneration);
        Value arguments = request({{QStringLiteral("callRef"), callRef},
                                   {QStringLiteral("expectedCallGeneration"), expectedCallGeneration},
                                   {QStringLiteral("held"), held}});
        VexoWebRtcCallRequest sent =
            sentCall(callMethod("restoreHeldDirection"), requestCounter_, std::move(callRef));
        sent.expectedCallGeneration = expectedCallGeneration;
        sent.held = held;
        return runCall(methods_, std::move(sent), std::move(arguments));
    });
}

async::Future<VexoWebRtcOperationReceipt> VexoWebRtcNative::setMuted(QString callRef,
                                                                     qint64 expectedCallGeneration,
                                                                     bool muted) {
    return refusingBadArguments<VexoWebRtcOperationReceipt>([&] {
        checkCallRef(callRef);
        checkGeneration(expectedCallGeneration);
        Value arguments = request({{QStringLiteral("callRef"), callRef},
                                   {QStringLiteral("expectedCallGeneration"), expectedCallGeneration},
                                   {QStringLiteral("muted"), muted}});
        VexoWebRtcCallRequest sent = sentCall(callMethod("setMuted"), requestCounter_, std::move(callRef));
        sent.expectedCallGeneration = expectedCallGeneration;
        sent.muted = muted;
        return runCall(methods_, std::move(sent), std::move(arguments));
    });
}

async::Future<VexoWebRtcOperationReceipt> VexoWebRtcNative::close(QString callRef,
                                                                  qint64 expectedCallGeneration) {
    return refusingBadArguments<VexoWebRtcOperationReceipt>([&] {
        checkCallRef(callRef);
        checkGeneration(expectedCallGeneration);
        Value arguments = request({{QStringLiteral("callRef"), callRef},
                                   {QStringLiteral("expectedCallGeneration"), expectedCallGeneration}});
        VexoWebRtcCallRequest sent = sentCall(callMethod("close"), requestCounter_, std::move(callRef));
        sent.expectedCallGeneration = expectedCallGeneration;
        return runCall(methods_, std::move(sent), std::move(arguments));
    });
}

async::Future<VexoWebRtcMicrophoneSnapshot> VexoWebRtcNative::startMicrophoneTest() {
    Value arguments = request({});
    return runMicrophone(methods_, QStringLiteral("microphone.v1.start"), std::nullopt, std::move(arguments));
}

async::Future<VexoWebRtcMicrophoneSnapshot> VexoWebRtcNative::readMicrophoneTest(qint64 generation) {
    return refusingBadArguments<VexoWebRtcMicrophoneSnapshot>([&] {
        checkMicrophoneGeneration(generation);
        Value arguments = request({{QStringLiteral("generation"), generation}});
        return runMicrophone(methods_, QStringLiteral("microphone.v1.snapshot"), generation,
                             std::move(arguments));
    });
}

async::Future<VexoWebRtcMicrophoneSnapshot> VexoWebRtcNative::stopMicrophoneTest(qint64 generation) {
    return refusingBadArguments<VexoWebRtcMicrophoneSnapshot>([&] {
        checkMicrophoneGeneration(generation);
        Value arguments = request({{QStringLiteral("generation"), generation}});
        return runMicrophone(methods_, QStringLiteral("microphone.v1.stop"), generation,
                             std::move(arguments));
    });
}

async::Future<VexoWebRtcMicrophoneRecordingSnapshot> VexoWebRtcNative::startMicrophoneRecording() {
    Value arguments = request({});
    return runRecording(methods_, QStringLiteral("microphoneRecording.v1.start"), std::nullopt,
                        std::move(arguments));
}

async::Future<VexoWebRtcMicrophoneRecordingSnapshot> VexoWebRtcNative::readMicrophoneRecording(
    qint64 generation) {
    return refusingBadArguments<VexoWebRtcMicrophoneRecordingSnapshot>([&] {
        checkMicrophoneGeneration(generation);
        Value arguments = request({{QStringLiteral("generation"), generation}});
        return runRecording(methods_, QStringLiteral("microphoneRecording.v1.snapshot"), generation,
                            std::move(arguments));
    });
}

async::Future<VexoWebRtcMicrophoneRecording> VexoWebRtcNative::finishMicrophoneRecording(qint64 generation) {
    return refusingBadArguments<VexoWebRtcMicrophoneRecording>([&] {
        checkMicrophoneGeneration(generation);
        Value arguments = request({{QStringLiteral("generation"), generation}});
        return runFinish(methods_, generation, std::move(arguments));
    });
}

async::Future<VexoWebRtcMicrophoneRecordingSnapshot> VexoWebRtcNative::discardMicrophoneRecording(
    qint64 generation) {
    return refusingBadArguments<VexoWebRtcMicrophoneRecordingSnapshot>([&] {
        checkMicrophoneGeneration(generation);
        Value arguments = request({{QStringLiteral("generation"), generation}});
        return runRecording(methods_, QStringLiteral("microphoneRecording.v1.discard"), generation,
                            std::move(arguments));
    });
}

async::Stream<VexoWebRtcAudioTransition> VexoWebRtcNative::audioTransitions() {
    if (!audioTransitions_) {
        audioTransitions_ = std::make_unique<async::StreamController<VexoWebRtcAudioTransition>>();
        auto *transitions = audioTransitions_.get();
        // The channel is listened to only while someone listens here, like a mapped broadcast stream.
        transitions->setOnListen([this, transitions] {
            eventSubscription_ = eventStream_.listen(
                [transitions](const Value &event) {
                    try {
                        transitions->add(decodeVexoWebRtcAudioTransition(event));
                    } catch (const VexoWebRtcProtocolException &) {
                        transitions->addError(std::current_exception());
                    }
                },
                [transitions](const async::AsyncError &error) { transitions->addError(error); },
                [transitions] { transitions->close().ignore(); });
        });
        transitions->setOnCancel([this] { return eventSubscription_.cancel(); });
    }
    return audioTransitions_->stream();
}

}  // namespace vexo
