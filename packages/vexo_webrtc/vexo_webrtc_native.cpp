#include "vexo_webrtc/vexo_webrtc_native.h"

#include <optional>

#include "platform/errors/errors.h"
#include "platform/text/text.h"

namespace vexo {
namespace {

using value::Value;
using value::ValueMap;
using Type = VexoWebRtcSessionDescriptionType;

// What a call command sent, as far as its reply must prove it.
struct SentCall {
    QString method;
    qint64 requestId = 0;
    QString callRef;
    std::optional<qint64> expectedCallGeneration;
    std::optional<bool> sharedAudioCapture;
    std::optional<bool> held;
    std::optional<bool> muted;
    std::optional<Type> remoteDescriptionType;    // applyRemoteDescription
    std::optional<Type> expectedDescriptionType;  // the four commands that produce a description
};

QString callMethod(const char *name) {
    return QStringLiteral("call.v1.") + QLatin1StringView(name);
}

SentCall sentCall(QString method, qint64 requestId, QString callRef) {
    SentCall sent;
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

[[noreturn]] void protocolFailure(const QString &message) {
    throw VexoWebRtcProtocolException(message);
}

async::Future<Value> invoke(engine::MethodChannel channel, QString method, Value arguments) {
    try {
        co_return co_await channel.invokeMethod(std::move(method), std::move(arguments));
    } catch (const engine::PlatformException &error) {
        throw VexoWebRtcNativeException::fromPlatformException(error);
    }
}

// The reply as a record, with every format error of it labelled.
template <class Parse>
auto decode(const QString &label, const Value &reply, Parse parse) -> decltype(parse(reply.asMap())) {
    if (!reply.isMap()) protocolFailure(label + QStringLiteral(": payload must be a map"));
    try {
        return parse(reply.asMap());
    } catch (const FormatError &error) {
        protocolFailure(label + QStringLiteral(": ") + error.message());
    }
}

void proveRequest(const QString &method, qint64 schemaVersion, qint64 received, qint64 sent,
                  const char *schema) {
    if (schemaVersion != 1) {
        protocolFailure(QStringLiteral("%1 uses %2 schema %3; expected 1")
                            .arg(method, QLatin1StringView(schema), QString::number(schemaVersion)));
    }
    if (received != sent) {
        protocolFailure(
            QStringLiteral("%1 completed request %2; expected %3").arg(method).arg(received).arg(sent));
    }
}

class Proof {
public:
    explicit Proof(const QString &method) : method_(method) {}
    void require(bool holds, const QString &what) const {
        if (!holds) protocolFailure(method_ + QStringLiteral(" did not prove ") + what);
    }

private:
    const QString &method_;
};

bool present(const std::optional<QString> &reference) {
    return reference.has_value() && !text::trim(*reference).isEmpty();
}

// The track and sender gates the confirmed hold and mute preferences call for.
bool gatesMatch(const VexoWebRtcOperationPostcondition &p) {
    if (!p.mutedPreference.has_value()) return false;
    const bool muted = *p.mutedPreference;
    const bool expectedTrack = !muted && (p.sharedAudioCapture == true || p.unmuteDeferred == false);
    const bool expectedSender = p.held == false && !muted && p.unmuteDeferred == false;
    return p.trackEnabled == expectedTrack && p.senderEncodingActive == expectedSender;
}

void proveCallReceipt(const SentCall &sent, const VexoWebRtcOperationReceipt &receipt) {
    const QString &method = sent.method;
    const Proof proof(method);
    const VexoWebRtcOperationPostcondition &p = receipt.postcondition;
    const auto outcome = receipt.outcome;
    const bool close = method == callMethod("close");
    const bool setMuted = method == callMethod("setMuted");

    proveRequest(method, receipt.schemaVersion, receipt.requestId, sent.requestId, "call");
    if (receipt.callRef != sent.callRef) {
        protocolFailure(
            QStringLiteral("%1 completed for %2; expected %3").arg(method, receipt.callRef, sent.callRef));
    }
    if (sent.expectedCallGeneration) {
        proof.require(receipt.callGeneration == *sent.expectedCallGeneration,
                      QStringLiteral("call generation %1 (received %2)")
                          .arg(*sent.expectedCallGeneration)
                          .arg(receipt.callGeneration));
    }
    const bool deferredUnmute =
        setMuted && sent.muted == false && outcome == VexoWebRtcOperationOutcome::deferred;
    proof.require(
        outcome == VexoWebRtcOperationOutcome::completed ||
            (close && outcome == VexoWebRtcOperationOutcome::alreadyClosed) || deferredUnmute,
        QStringLiteral("an operation-specific successful outcome (received %1)").arg(wireName(outcome)));
    if (close) {
        proof.require(p.signalingState == QStringLiteral("closed") &&
                          p.peerConnectionState == QStringLiteral("closed") && p.remainingObjects == 0,
                      QStringLiteral("closed signaling and peer state with no call-owned objects"));
        return;
    }
    if (sent.sharedAudioCapture == true || p.sharedAudioCapture == true) {
        proof.require(
            p.sharedAudioCapture == true && p.sharedCaptureLeases >= 1 && p.sharedCaptureLeases <= 8 &&
                p.sourceGeneration >= 1 && p.mutedPreference.has_value() &&
                p.trackEnabled == !*p.mutedPreference,
            QStringLiteral("explicit shared source generation, bounded live leases and the pool-wide "
                           "track preference"));
    }
    if (sent.sharedAudioCapture == false) {
        proof.require(p.sharedAudioCapture != true,
                      QStringLiteral("independent capture for an independent creation request"));
    }
    const auto &peer = p.peerConnectionState;
    proof.require(peer == QStringLiteral("new") || peer == QStringLiteral("connecting") ||
                      peer == QStringLiteral("connected") || peer == QStringLiteral("disconnected"),
                  QStringLiteral("an open, known peer-connection state"));
    proof.require(present(receipt.sourceRef) && present(receipt.senderRef),
                  QStringLiteral("nonempty source and sender references"));

    const auto &signaling = p.signalingState;
    const bool gatheringComplete = p.iceGatheringState == QStringLiteral("complete");
    if (method == callMethod("createOffer")) {
        proof.require(signaling == QStringLiteral("haveLocalOffer") && gatheringComplete,
                      QStringLiteral("an installed local offer with complete ICE gathering"));
    } else if (method == callMethod("createAnswer") || method == callMethod("answerRemoteOffer")) {
        proof.require(
            signaling == QStringLiteral("stable") && gatheringComplete,
            QStringLiteral("an installed local answer with stable signaling and complete ICE gathering"));
    } else if (method == callMethod("applyRemoteDescription")) {
        const QString expected = sent.remoteDescriptionType == Type::offer ? QStringLiteral("haveRemoteOffer")
                                                                           : QStringLiteral("stable");
        proof.require(signaling == expected,
                      QStringLiteral("an installed remote description in %1 signaling state").arg(expected));
    } else if (method == callMethod("createReoffer")) {
        const bool held = sent.held.value_or(false);
        const bool localOffer = signaling == QStringLiteral("haveLocalOffer");
        proof.require((signaling == QStringLiteral("stable") || localOffer) && gatheringComplete,
                      QStringLiteral("a prepared or installed local reoffer with complete ICE gathering"));
        proof.require(
            p.pendingHeld == held && p.held == !held && p.preferredDirection == QStringLiteral("sendrecv") &&
                p.unmuteDeferred.has_value(),
            QStringLiteral("a pending hold target without premature confirmation and native sendrecv "
                           "direction"));
        if (localOffer) {
            proof.require(p.senderEncodingActive == false,
                          QStringLiteral("a closed sender gate for the installed local reoffer"));
        } else {
            proof.require(gatesMatch(p),
                          QStringLiteral("unchanged gates matching the confirmed hold and mute preferences"));
        }
    } else if (method == callMethod("applyReofferAnswer") || method == callMethod("restoreHeldDirection")) {
        proof.require(signaling == QStringLiteral("stable") && p.held == sent.held.value_or(false) &&
                          !p.pendingHeld.has_value() && p.unmuteDeferred.has_value() &&
                          p.preferredDirection == QStringLiteral("sendrecv"),
                      QStringLiteral("stable signaling with the requested confirmed hold state"));
        proof.require(gatesMatch(p),
                      QStringLiteral("observed track/sender gates matching confirmed hold and mute "
                                     "preferences (not RTP readiness)"));
    } else if (setMuted) {
        const bool muted = sent.muted.value_or(false);
        proof.require(p.mutedPreference == muted && p.held.has_value(),
                      QStringLiteral("the requested microphone preference and a known hold state"));
        if (deferredUnmute) {
            proof.require(p.held == true && p.trackEnabled == (p.sharedAudioCapture == true) &&
                              p.senderEncodingActive == false,
                          QStringLiteral("a held call with a closed sender; shared track follows the global "
                                         "preference"));
        } else {
            proof.require(p.trackEnabled == !muted && (muted || p.held == false),
                          QStringLiteral("the requested track state (held unmute must be deferred)"));
        }
    } else {
        protocolFailure(QStringLiteral("Unsupported receipt operation ") + method);
    }
}

async::Future<VexoWebRtcOperationReceipt> runCall(engine::MethodChannel channel, SentCall sent,
                                                  Value arguments) {
    const Value reply = co_await invoke(std::move(channel), sent.method, std::move(arguments));
    VexoWebRtcOperationReceipt receipt = decode(sent.method, reply, parseVexoWebRtcOperationReceipt);
    proveCallReceipt(sent, receipt);
    co_return receipt;
}

async::Future<VexoWebRtcDescriptionResult> runDescriptionCall(engine::MethodChannel channel, SentCall sent,
                                                              Value arguments) {
    const Value reply = co_await invoke(std::move(channel), sent.method, std::move(arguments));
    VexoWebRtcDescriptionResult result = decode(sent.method, reply, parseVexoWebRtcDescriptionResult);
    proveCallReceipt(sent, result.receipt);
    const Type expected = sent.expectedDescriptionType.value_or(Type::offer);
    if (result.description.type() != expected) {
        protocolFailure(QStringLiteral("%1 returned %2; expected %3")
                            .arg(sent.method, wireName(result.description.type()), wireName(expected)));
    }
    co_return result;
}

async::Future<VexoWebRtcBackendInfo> runDescribe(engine::MethodChannel channel) {
    const Value reply = co_await invoke(std::move(channel), QStringLiteral("backend.v1.describe"), Value());
    VexoWebRtcBackendInfo info = decode(QStringLiteral("describeBackend"), reply, parseVexoWebRtcBackendInfo);
    if (info.pluginAbiVersion != 2) {
        protocolFailure(
            QStringLiteral("Unsupported native plugin ABI %1; expected 2").arg(info.pluginAbiVersion));
    }
    if (info.diagnosticSchemaVersion != 1) {
        protocolFailure(QStringLiteral("backend uses diagnostic schema %1; expected 1")
                            .arg(info.diagnosticSchemaVersion));
    }
    co_return info;
}

async::Future<VexoWebRtcEngineDisposeReceipt> runDispose(engine::MethodChannel channel, qint64 requestId,
                                                         Value arguments) {
    const QString method = QStringLiteral("engine.v1.dispose");
    const Value reply = co_await invoke(std::move(channel), method, std::move(arguments));
    VexoWebRtcEngineDisposeReceipt receipt = decode(method, reply, parseVexoWebRtcEngineDisposeReceipt);
    const Proof proof(method);
    proveRequest(method, receipt.schemaVersion, receipt.requestId, requestId, "call");
    proof.require(receipt.outcome == VexoWebRtcOperationOutcome::completed ||
                      receipt.outcome == VexoWebRtcOperationOutcome::alreadyClosed,
                  QStringLiteral("a completed or alreadyClosed teardown outcome"));
    proof.require(
        receipt.callbackBarrierReached && receipt.remainingObjects == 0 && receipt.sharedCaptureLeases == 0,
        QStringLiteral("a callback barrier with no remaining native objects or capture leases"));
    co_return receipt;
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
        SentCall sent = sentCall(callMethod("createOffer"), requestCounter_, std::move(callRef));
        sent.sharedAudioCapture = sharedAudioCapture;
        sent.expectedDescriptionType = Type::offer;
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
        SentCall sent = sentCall(callMethod("createAnswer"), requestCounter_, std::move(callRef));
        sent.sharedAudioCapture = sharedAudioCapture;
        sent.expectedDescriptionType = Type::answer;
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
        SentCall sent = sentCall(callMethod("createReoffer"), requestCounter_, std::move(callRef));
        sent.expectedCallGeneration = expectedCallGeneration;
        sent.held = held;
        sent.expectedDescriptionType = Type::offer;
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
        SentCall sent = sentCall(callMethod("answerRemoteOffer"), requestCounter_, std::move(callRef));
        sent.expectedCallGeneration = expectedCallGeneration;
        sent.expectedDescriptionType = Type::answer;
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
        SentCall sent = sentCall(callMethod("applyRemoteDescription"), requestCounter_, std::move(callRef));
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
        SentCall sent = sentCall(callMethod("applyReofferAnswer"), requestCounter_, std::move(callRef));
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
        SentCall sent = sentCall(callMethod("restoreHeldDirection"), requestCounter_, std::move(callRef));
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
        SentCall sent = sentCall(callMethod("setMuted"), requestCounter_, std::move(callRef));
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
        SentCall sent = sentCall(callMethod("close"), requestCounter_, std::move(callRef));
        sent.expectedCallGeneration = expectedCallGeneration;
        return runCall(methods_, std::move(sent), std::move(arguments));
    });
}

}  // namespace vexo
