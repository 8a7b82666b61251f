#pragma once

// The records the plugin's replies are decoded into. Each parse function reads one reply map in a
// fixed order and throws FormatError with the message of the first rule broken ("requestId must be
// an int", "postcondition must be a map", "callGeneration must be positive" ...); VexoWebRtcNative
// labels those with the method. Enumerations are read leniently: a name of a value gives that
// value, anything else the fallback (`unknown`, or no value where the field may be absent).
// What a record holds has passed its parser; the fields the plugin sends only as evidence
// (operationId, captureState, currentDirection, the build texts of describe) are checked and dropped.
//
//     const auto receipt = parseVexoWebRtcOperationReceipt(reply.asMap());
//     if (receipt.postcondition.held == true) ...

#include <QByteArray>
#include <QSet>
#include <QString>
#include <optional>

#include "platform/value/value.h"

namespace vexo {

enum class VexoWebRtcSessionDescriptionType { offer, answer, unknown };
enum class VexoWebRtcOperationOutcome { completed, alreadyClosed, deferred, unknown };
enum class VexoWebRtcCaptureState {
    idle,
    starting,
    running,
    stalled,
    stopping,
    stopped,
    failed,
    closed,
    unavailable,
    unknown
};
enum class VexoWebRtcBackendAvailability { available, unavailable, unknown };
enum class VexoWebRtcUnavailableReason {
    nativeEngineNotLinked,
    unsupportedPlatform,
    notInitialized,
    notReady,
    staleGeneration,
    nativeFailure,
    unknown
};

QString wireName(VexoWebRtcSessionDescriptionType type);
QString wireName(VexoWebRtcOperationOutcome outcome);
QString wireName(VexoWebRtcCaptureState state);
QString wireName(VexoWebRtcBackendAvailability availability);
enum class VexoWebRtcMicrophoneState { starting, running, stopped, failed };
enum class VexoWebRtcMicrophoneRecordingState { starting, recording, ready, failed, stopped };
enum class VexoWebRtcTransitionKind {
    captureLevel,
    backend,
    peerConnection,
    capture,
    adm,
    route,
    sender,
    operation,
    gap,
    unknown
};

QString wireName(VexoWebRtcUnavailableReason reason);
QString wireName(VexoWebRtcMicrophoneState state);
QString wireName(VexoWebRtcMicrophoneRecordingState state);
QString wireName(VexoWebRtcTransitionKind kind);

// One SDP with its role. On the wire: {"type": "offer" | "answer", "sdp": text}.
class VexoWebRtcSessionDescription {
public:
    // FormatError "session description type is unknown" for `unknown`, "session description SDP
    // must not be empty" for a blank SDP (kept as given otherwise).
    VexoWebRtcSessionDescription(VexoWebRtcSessionDescriptionType type, QString sdp);

    VexoWebRtcSessionDescriptionType type() const { return type_; }
    const QString &sdp() const { return sdp_; }
    value::Value toValue() const;

    friend bool operator==(const VexoWebRtcSessionDescription &,
                           const VexoWebRtcSessionDescription &) = default;

private:
    VexoWebRtcSessionDescriptionType type_;
    QString sdp_;
};

// The plugin's evidence about a call's media after a command; every field may be absent.
struct VexoWebRtcOperationPostcondition {
    std::optional<QString> signalingState;
    std::optional<QString> iceGatheringState;
    std::optional<QString> peerConnectionState;
    std::optional<bool> held;
    std::optional<bool> mutedPreference;
    std::optional<bool> trackEnabled;
    std::optional<bool> senderEncodingActive;
    std::optional<qint64> sharedCaptureLeases;  // >= 0
    std::optional<qint64> remainingObjects;     // >= 0
    std::optional<bool> pendingHeld;
    std::optional<bool> unmuteDeferred;
    std::optional<QString> preferredDirection;
    std::optional<bool> sharedAudioCapture;
    std::optional<qint64> sourceGeneration;  // >= 0

    friend bool operator==(const VexoWebRtcOperationPostcondition &,
                           const VexoWebRtcOperationPostcondition &) = default;
};

struct VexoWebRtcOperationReceipt {
    qint64 schemaVersion = 0;
    qint64 requestId = 0;  // >= 1
    VexoWebRtcOperationOutcome outcome = VexoWebRtcOperationOutcome::unknown;
    qint64 completedAtMonotonicMicros = 0;  // >= 0
    QString callRef;
    qint64 callGeneration = 0;  // >= 1
    std::optional<QString> sourceRef;
    std::optional<QString> senderRef;
    VexoWebRtcOperationPostcondition postcondition;

    friend bool operator==(const VexoWebRtcOperationReceipt &, const VexoWebRtcOperationReceipt &) = default;
};

struct VexoWebRtcDescriptionResult {
    VexoWebRtcOperationReceipt receipt;
    VexoWebRtcSessionDescription description;
};

struct VexoWebRtcBackendInfo {
    QString platform;
    qint64 pluginAbiVersion = 0;
    qint64 diagnosticSchemaVersion = 0;
    QString implementation;
    bool nativeEngineLinked = false;
    VexoWebRtcBackendAvailability availability = VexoWebRtcBackendAvailability::unknown;
    std::optional<VexoWebRtcUnavailableReason> unavailableReason;
    QSet<QString> capabilities;
    // Why the engine library did not load, in the operating system's own words; absent when it
    // loaded or the system gave no text.
    std::optional<QString> loadError;
};

struct VexoWebRtcEngineDisposeReceipt {
    qint64 schemaVersion = 0;
    qint64 requestId = 0;
    VexoWebRtcOperationOutcome outcome = VexoWebRtcOperationOutcome::unknown;
    bool callbackBarrierReached = false;
    qint64 remainingObjects = 0;
    qint64 sharedCaptureLeases = 0;
};

// The microphone test's session as the plugin last observed it; a level comes with its format.
struct VexoWebRtcMicrophoneSnapshot {
    qint64 generation = 0;  // >= 1
    VexoWebRtcMicrophoneState state = VexoWebRtcMicrophoneState::failed;
    QString profile;  // not empty
    std::optional<QString> error;
    std::optional<double> inputLevel;      // 0..1
    std::optional<double> processedLevel;  // 0..1
    std::optional<qint64> inputRateHz;     // the four: >= 1
    std::optional<qint64> processedRateHz;
    std::optional<qint64> inputChannels;
    std::optional<qint64> processedChannels;

    friend bool operator==(const VexoWebRtcMicrophoneSnapshot &,
                           const VexoWebRtcMicrophoneSnapshot &) = default;
};

// A five-second recording in progress (or ended); "ready" means all five seconds are held.
struct VexoWebRtcMicrophoneRecordingSnapshot {
    qint64 generation = 0;  // >= 1
    VexoWebRtcMicrophoneRecordingState state = VexoWebRtcMicrophoneRecordingState::failed;
    qint64 durationMillis = 0;             // 0..5000
    std::optional<double> inputLevel;      // 0..1
    std::optional<double> processedLevel;  // 0..1
    std::optional<QString> profile;
    std::optional<QString> error;
    std::optional<qint64> rateHz;         // 1..48000
    std::optional<qint64> channels;       // 1..2
    std::optional<qint64> inputRateHz;    // 1..192000
    std::optional<qint64> inputChannels;  // 1..2

    friend bool operator==(const VexoWebRtcMicrophoneRecordingSnapshot &,
                           const VexoWebRtcMicrophoneRecordingSnapshot &) = default;
};

// A finished recording: `wav` is the plugin's bytes as received, one canonical 16-bit PCM WAV
// file of exactly `durationMillis` at `rateHz` and `channels`.
struct VexoWebRtcMicrophoneRecording {
    qint64 generation = 0;  // >= 1
    QByteArray wav;
    qint64 rateHz = 0;          // 8000..48000
    qint64 channels = 0;        // 1..2
    qint64 durationMillis = 0;  // 5000
};

// One event of the transition channel. A "captureLevel" event always carries its level, source
// identity and sample window; its sampleAgeMicros is null when the sample is stamped after the
// plugin's now.
struct VexoWebRtcAudioTransition {
    qint64 schemaVersion = 0;
    qint64 sequence = 0;
    qint64 monotonicTimestampMicros = 0;
    VexoWebRtcTransitionKind kind = VexoWebRtcTransitionKind::unknown;
    QString state;
    std::optional<VexoWebRtcUnavailableReason> unavailableReason;
    std::optional<qint64> sourceGeneration;
    std::optional<qint64> trackGeneration;
    std::optional<qint64> senderGeneration;
    std::optional<qint64> routeGeneration;
    std::optional<QString> operationId;
    std::optional<QString> callRef;
    std::optional<qint64> callGeneration;  // >= 1
    std::optional<QString> sourceRef;
    std::optional<double> captureLevel;  // 0..1
    std::optional<qint64> sampleTimeMicros;
    std::optional<qint64> sampleStartMicros;
    std::optional<qint64> sampleSequence;
    std::optional<qint64> sampleAgeMicros;
    std::optional<qint64> deliveryTimeUnixMicros;

    friend bool operator==(const VexoWebRtcAudioTransition &, const VexoWebRtcAudioTransition &) = default;
};

// Each throws FormatError (see the top of this file).
VexoWebRtcOperationReceipt parseVexoWebRtcOperationReceipt(const value::ValueMap &reply);
VexoWebRtcDescriptionResult parseVexoWebRtcDescriptionResult(const value::ValueMap &reply);
VexoWebRtcBackendInfo parseVexoWebRtcBackendInfo(const value::ValueMap &reply);
VexoWebRtcEngineDisposeReceipt parseVexoWebRtcEngineDisposeReceipt(const value::ValueMap &reply);
VexoWebRtcMicrophoneSnapshot parseVexoWebRtcMicrophoneSnapshot(const value::ValueMap &reply);
VexoWebRtcMicrophoneRecordingSnapshot parseVexoWebRtcMicrophoneRecordingSnapshot(
    const value::ValueMap &reply);
// Also checks that `wav` is the canonical five-second file its fields describe.
VexoWebRtcMicrophoneRecording parseVexoWebRtcMicrophoneRecording(const value::ValueMap &reply);
VexoWebRtcAudioTransition parseVexoWebRtcAudioTransition(const value::ValueMap &event);

}  // namespace vexo
