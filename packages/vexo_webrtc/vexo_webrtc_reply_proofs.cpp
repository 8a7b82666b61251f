#include "vexo_webrtc/vexo_webrtc_reply_proofs.h"

#include <type_traits>

#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "vexo_webrtc/vexo_webrtc_call_gates.h"
#include "vexo_webrtc/vexo_webrtc_exceptions.h"

namespace vexo {
namespace {

using value::Value;
using Type = VexoWebRtcSessionDescriptionType;

QString callMethod(const char *name) {
    return QStringLiteral("call.v1.") + QLatin1StringView(name);
}

[[noreturn]] void protocolFailure(const QString &message) {
    throw VexoWebRtcProtocolException(message);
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
    // `what` is the text, or what makes it: texts with numbers are only formatted for a failure.
    template <class What>
    void require(bool holds, const What &what) const {
        if (holds) return;
        if constexpr (std::is_invocable_v<What>) {
            protocolFailure(method_ + QStringLiteral(" did not prove ") + what());
        } else {
            protocolFailure(method_ + QStringLiteral(" did not prove ") + what);
        }
    }

private:
    const QString &method_;
};

bool present(const std::optional<QString> &reference) {
    return reference.has_value() && !text::trim(*reference).isEmpty();
}

// The observed gates against those the confirmed hold and mute switches call for. An absent held
// or unmuteDeferred is never false: a gate that depends on it is expected closed.
bool gatesMatch(const VexoWebRtcOperationPostcondition &p) {
    if (!p.mutedPreference.has_value()) return false;
    const VexoWebRtcCallGates expected =
        expectedVexoWebRtcCallGates({.held = p.held != false,
                                     .muted = *p.mutedPreference,
                                     .unmuteDeferred = p.unmuteDeferred != false,
                                     .sharedCapture = p.sharedAudioCapture == true});
    return p.trackEnabled == expected.trackEnabled && p.senderEncodingActive == expected.senderEncodingActive;
}

void proveCallReceipt(const VexoWebRtcCallRequest &sent, const VexoWebRtcOperationReceipt &receipt) {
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
        proof.require(receipt.callGeneration == *sent.expectedCallGeneration, [&] {
            return QStringLiteral("call generation %1 (received %2)")
                .arg(*sent.expectedCallGeneration)
                .arg(receipt.callGeneration);
        });
    }
    const bool deferredUnmute =
        setMuted && sent.muted == false && outcome == VexoWebRtcOperationOutcome::deferred;
    proof.require(outcome == VexoWebRtcOperationOutcome::completed ||
                      (close && outcome == VexoWebRtcOperationOutcome::alreadyClosed) || deferredUnmute,
                  [&] {
                      return QStringLiteral("an operation-specific successful outcome (received %1)")
                          .arg(wireName(outcome));
                  });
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
                p.trackEnabled ==
                    expectedVexoWebRtcCallGates({.muted = *p.mutedPreference, .sharedCapture = true})
                        .trackEnabled,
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
        proof.require(signaling == expected, [&] {
            return QStringLiteral("an installed remote description in %1 signaling state").arg(expected);
        });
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
            const VexoWebRtcCallGates waiting = expectedVexoWebRtcCallGates(
                {.held = true, .unmuteDeferred = true, .sharedCapture = p.sharedAudioCapture == true});
            proof.require(p.held == true && p.trackEnabled == waiting.trackEnabled &&
                              p.senderEncodingActive == waiting.senderEncodingActive,
                          QStringLiteral("a held call with a closed sender; shared track follows the global "
                                         "preference"));
        } else {
            proof.require(p.trackEnabled == expectedVexoWebRtcCallGates({.muted = muted}).trackEnabled &&
                              (muted || p.held == false),
                          QStringLiteral("the requested track state (held unmute must be deferred)"));
        }
    } else {
        protocolFailure(QStringLiteral("Unsupported receipt operation ") + method);
    }
}

Type expectedDescriptionType(const QString &method) {
    return method == callMethod("createAnswer") || method == callMethod("answerRemoteOffer") ? Type::answer
                                                                                             : Type::offer;
}

}  // namespace

VexoWebRtcOperationReceipt decodeVexoWebRtcCallReceipt(const VexoWebRtcCallRequest &sent,
                                                       const Value &reply) {
    VexoWebRtcOperationReceipt receipt = decode(sent.method, reply, parseVexoWebRtcOperationReceipt);
    proveCallReceipt(sent, receipt);
    return receipt;
}

VexoWebRtcDescriptionResult decodeVexoWebRtcCallDescription(const VexoWebRtcCallRequest &sent,
                                                            const Value &reply) {
    VexoWebRtcDescriptionResult result = decode(sent.method, reply, parseVexoWebRtcDescriptionResult);
    proveCallReceipt(sent, result.receipt);
    const Type expected = expectedDescriptionType(sent.method);
    if (result.description.type() != expected) {
        protocolFailure(QStringLiteral("%1 returned %2; expected %3")
                            .arg(sent.method, wireName(result.description.type()), wireName(expected)));
    }
    return result;
}

VexoWebRtcBackendInfo decodeVexoWebRtcBackendInfo(const Value &reply) {
    VexoWebRtcBackendInfo info = decode(QStringLiteral("describeBackend"), reply, parseVexoWebRtcBackendInfo);
    if (info.pluginAbiVersion != 2) {
        protocolFailure(
            QStringLiteral("Unsupported native plugin ABI %1; expected 2").arg(info.pluginAbiVersion));
    }
    if (info.diagnosticSchemaVersion != 1) {
        protocolFailure(QStringLiteral("backend uses diagnostic schema %1; expected 1")
                            .arg(info.diagnosticSchemaVersion));
    }
    return info;
}

VexoWebRtcEngineDisposeReceipt decodeVexoWebRtcEngineDisposeReceipt(qint64 requestId, const Value &reply) {
    const QString method = QStringLiteral("engine.v1.dispose");
    VexoWebRtcEngineDisposeReceipt receipt = decode(method, reply, parseVexoWebRtcEngineDisposeReceipt);
    const Proof proof(method);
    proveRequest(method, receipt.schemaVersion, receipt.requestId, requestId, "call");
    proof.require(receipt.outcome == VexoWebRtcOperationOutcome::completed ||
                      receipt.outcome == VexoWebRtcOperationOutcome::alreadyClosed,
                  QStringLiteral("a completed or alreadyClosed teardown outcome"));
    proof.require(
        receipt.callbackBarrierReached && receipt.remainingObjects == 0 && receipt.sharedCaptureLeases == 0,
        QStringLiteral("a callback barrier with no remaining native objects or capture leases"));
    return receipt;
}

namespace {

void proveGeneration(const QString &method, std::optional<qint64> sent, qint64 received, const char *what) {
    if (sent && *sent != received) {
        protocolFailure(
            method +
            QStringLiteral(" did not prove the requested %1 generation").arg(QLatin1StringView(what)));
    }
}

}  // namespace

VexoWebRtcMicrophoneSnapshot decodeVexoWebRtcMicrophoneSnapshot(const QString &method,
                                                                std::optional<qint64> generation,
                                                                const Value &reply) {
    VexoWebRtcMicrophoneSnapshot snapshot = decode(method, reply, parseVexoWebRtcMicrophoneSnapshot);
    proveGeneration(method, generation, snapshot.generation, "microphone");
    if (method == QLatin1StringView("microphone.v1.stop")) {
        Proof(method).require(snapshot.state == VexoWebRtcMicrophoneState::stopped,
                              QStringLiteral("a stopped microphone session"));
    }
    return snapshot;
}

VexoWebRtcMicrophoneRecordingSnapshot decodeVexoWebRtcMicrophoneRecordingSnapshot(
    const QString &method, std::optional<qint64> generation, const Value &reply) {
    VexoWebRtcMicrophoneRecordingSnapshot snapshot =
        decode(method, reply, parseVexoWebRtcMicrophoneRecordingSnapshot);
    proveGeneration(method, generation, snapshot.generation, "recording");
    if (method == QLatin1StringView("microphoneRecording.v1.discard")) {
        Proof(method).require(snapshot.state == VexoWebRtcMicrophoneRecordingState::stopped,
                              QStringLiteral("a discarded recording"));
    }
    return snapshot;
}

VexoWebRtcMicrophoneRecording decodeVexoWebRtcMicrophoneRecording(const QString &method, qint64 generation,
                                                                  const Value &reply) {
    VexoWebRtcMicrophoneRecording recording = decode(method, reply, parseVexoWebRtcMicrophoneRecording);
    proveGeneration(method, generation, recording.generation, "recording");
    return recording;
}

VexoWebRtcAudioTransition decodeVexoWebRtcAudioTransition(const Value &event) {
    VexoWebRtcAudioTransition transition =
        decode(QStringLiteral("audioTransitions"), event, parseVexoWebRtcAudioTransition);
    if (transition.schemaVersion != 1) {
        protocolFailure(QStringLiteral("audioTransitions uses diagnostic schema %1; expected 1")
                            .arg(transition.schemaVersion));
    }
    return transition;
}

}  // namespace vexo
