#include "vexo_webrtc/vexo_webrtc_records.h"

#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include "platform/errors/errors.h"
#include "platform/text/text.h"

namespace vexo {
namespace {

using value::Value;
using value::ValueMap;

// One table per enumeration, in the order of its values; the last value is the fallback.
constexpr std::array<std::string_view, 3> kDescriptionTypes{"offer", "answer", "unknown"};
constexpr std::array<std::string_view, 4> kOutcomes{"completed", "alreadyClosed", "deferred", "unknown"};
constexpr std::array<std::string_view, 10> kCaptureStates{"idle",        "starting", "running", "stalled",
                                                          "stopping",    "stopped",  "failed",  "closed",
                                                          "unavailable", "unknown"};
constexpr std::array<std::string_view, 3> kAvailabilities{"available", "unavailable", "unknown"};
constexpr std::array<std::string_view, 7> kUnavailableReasons{
    "nativeEngineNotLinked", "unsupportedPlatform", "notInitialized", "notReady",
    "staleGeneration",       "nativeFailure",       "unknown"};

constexpr std::array<std::string_view, 4> kMicrophoneStates{"starting", "running", "stopped", "failed"};
constexpr std::array<std::string_view, 5> kRecordingStates{"starting", "recording", "ready", "failed",
                                                           "stopped"};
constexpr std::array<std::string_view, 10> kTransitionKinds{
    "captureLevel", "backend", "peerConnection", "capture", "adm",
    "route",        "sender",  "operation",      "gap",     "unknown"};

template <class E, std::size_t N>
QString nameIn(const std::array<std::string_view, N> &names, E value) {
    const auto &name = names.at(static_cast<std::size_t>(value));
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// The value named by `field` when it is a text equal to one of the names; otherwise none.
template <class E, std::size_t N>
std::optional<E> lenient(const std::array<std::string_view, N> &names, const Value *field) {
    if (field == nullptr || !field->isString()) return std::nullopt;
    const QString &text = field->asString();
    for (std::size_t i = 0; i < N; ++i) {
        if (text == QLatin1StringView(names[i].data(), static_cast<qsizetype>(names[i].size()))) {
            return static_cast<E>(i);
        }
    }
    return std::nullopt;
}

[[noreturn]] void fail(const QString &message) {
    throw FormatError(message);
}

// An absent key and a null value are alike for the optional fields.
const Value *present(const ValueMap &map, const QString &key) {
    const Value *field = map.find(key);
    return field == nullptr || field->isNull() ? nullptr : field;
}

qint64 requiredInt(const ValueMap &map, const QString &key) {
    const Value *field = map.find(key);
    if (field == nullptr || !field->isInt()) fail(key + QStringLiteral(" must be an int"));
    return field->asInt();
}

QString requiredString(const ValueMap &map, const QString &key) {
    const Value *field = map.find(key);
    if (field == nullptr || !field->isString()) fail(key + QStringLiteral(" must be a String"));
    return field->asString();
}

bool requiredBool(const ValueMap &map, const QString &key) {
    const Value *field = map.find(key);
    if (field == nullptr || !field->isBool()) fail(key + QStringLiteral(" must be a bool"));
    return field->asBool();
}

const ValueMap &requiredMap(const ValueMap &map, const QString &key) {
    const Value *field = map.find(key);
    if (field == nullptr || !field->isMap()) fail(key + QStringLiteral(" must be a map"));
    return field->asMap();
}

std::optional<qint64> optionalInt(const ValueMap &map, const QString &key) {
    const Value *field = present(map, key);
    if (field == nullptr) return std::nullopt;
    if (!field->isInt()) fail(key + QStringLiteral(" must be an int or null"));
    return field->asInt();
}

std::optional<QString> optionalString(const ValueMap &map, const QString &key) {
    const Value *field = present(map, key);
    if (field == nullptr) return std::nullopt;
    if (!field->isString()) fail(key + QStringLiteral(" must be a String or null"));
    return field->asString();
}

std::optional<bool> optionalBool(const ValueMap &map, const QString &key) {
    const Value *field = present(map, key);
    if (field == nullptr) return std::nullopt;
    if (!field->isBool()) fail(key + QStringLiteral(" must be a bool or null"));
    return field->asBool();
}

std::optional<qint64> optionalCount(const ValueMap &map, const QString &key) {
    const std::optional<qint64> count = optionalInt(map, key);
    if (count && *count < 0) fail(key + QStringLiteral(" must be nonnegative"));
    return count;
}

qint64 positive(qint64 number, const QString &key) {
    if (number < 1) fail(key + QStringLiteral(" must be positive"));
    return number;
}

// The three keys every receipt opens its checks with.
struct Completion {
    qint64 requestId;
    qint64 completedAtMonotonicMicros;
};

Completion readCompletion(const ValueMap &reply) {
    const qint64 requestId =
        positive(requiredInt(reply, QStringLiteral("requestId")), QStringLiteral("requestId"));
    if (text::trim(requiredString(reply, QStringLiteral("operationId"))).isEmpty()) {
        fail(QStringLiteral("operationId must not be empty"));
    }
    const qint64 completedAt = requiredInt(reply, QStringLiteral("completedAtMonotonicMicros"));
    if (completedAt < 0) fail(QStringLiteral("completedAtMonotonicMicros must be nonnegative"));
    return {requestId, completedAt};
}

VexoWebRtcOperationOutcome readOutcome(const ValueMap &reply) {
    return lenient<VexoWebRtcOperationOutcome>(kOutcomes, reply.find(QStringLiteral("outcome")))
        .value_or(VexoWebRtcOperationOutcome::unknown);
}

VexoWebRtcOperationPostcondition readPostcondition(const ValueMap &map) {
    VexoWebRtcOperationPostcondition postcondition;
    postcondition.sharedCaptureLeases = optionalCount(map, QStringLiteral("sharedCaptureLeases"));
    postcondition.remainingObjects = optionalCount(map, QStringLiteral("remainingObjects"));
    postcondition.sourceGeneration = optionalCount(map, QStringLiteral("sourceGeneration"));
    postcondition.signalingState = optionalString(map, QStringLiteral("signalingState"));
    postcondition.iceGatheringState = optionalString(map, QStringLiteral("iceGatheringState"));
    postcondition.peerConnectionState = optionalString(map, QStringLiteral("peerConnectionState"));
    // captureState is read leniently and only as evidence: any value passes.
    postcondition.held = optionalBool(map, QStringLiteral("held"));
    postcondition.mutedPreference = optionalBool(map, QStringLiteral("mutedPreference"));
    postcondition.trackEnabled = optionalBool(map, QStringLiteral("trackEnabled"));
    postcondition.senderEncodingActive = optionalBool(map, QStringLiteral("senderEncodingActive"));
    postcondition.pendingHeld = optionalBool(map, QStringLiteral("pendingHeld"));
    postcondition.unmuteDeferred = optionalBool(map, QStringLiteral("unmuteDeferred"));
    postcondition.preferredDirection = optionalString(map, QStringLiteral("preferredDirection"));
    optionalString(map, QStringLiteral("currentDirection"));
    postcondition.sharedAudioCapture = optionalBool(map, QStringLiteral("sharedAudioCapture"));
    return postcondition;
}

// The level of a field that is absent or null (none), or a finite number from 0 to 1; anything
// else: `message`.
std::optional<double> optionalLevel(const ValueMap &map, const QString &key, const QString &message) {
    const Value *field = present(map, key);
    if (field == nullptr) return std::nullopt;
    double level = 0;
    if (field->isInt()) {
        level = static_cast<double>(field->asInt());
    } else if (field->isDouble()) {
        level = field->asDouble();
    } else {
        fail(message);
    }
    if (!std::isfinite(level) || level < 0 || level > 1) fail(message);
    return level;
}

// An absent or null field (none), or an integer within [low, high]; anything else: `message`.
std::optional<qint64> optionalInRange(const ValueMap &map, const QString &key, qint64 low, qint64 high,
                                      const QString &message) {
    const Value *field = present(map, key);
    if (field == nullptr) return std::nullopt;
    if (!field->isInt() || field->asInt() < low || field->asInt() > high) fail(message);
    return field->asInt();
}

qint64 requiredInRange(const ValueMap &map, const QString &key, qint64 low, qint64 high,
                       const QString &message) {
    const Value *field = map.find(key);
    if (field == nullptr || !field->isInt() || field->asInt() < low || field->asInt() > high) fail(message);
    return field->asInt();
}

void requireSchema(const ValueMap &map, const QString &message) {
    const Value *version = map.find(QStringLiteral("schemaVersion"));
    if (version == nullptr || !version->isInt() || version->asInt() != 1) fail(message);
}

QString recordingRange(const QString &key) {
    return QStringLiteral("Invalid microphone recording ") + key;
}

constexpr qint64 kLargestGeneration = std::numeric_limits<qint64>::max();
constexpr qint64 kRecordingMillis = 5000;
constexpr qsizetype kWavHeaderBytes = 44;
constexpr qsizetype kLargestWavBytes = kWavHeaderBytes + 48000 * 2 * 2 * 5;

quint32 littleEndian32(const QByteArray &bytes, qsizetype offset) {
    quint32 number = 0;
    for (int i = 3; i >= 0; --i) number = (number << 8) | static_cast<quint8>(bytes[offset + i]);
    return number;
}

quint32 littleEndian16(const QByteArray &bytes, qsizetype offset) {
    return static_cast<quint32>(static_cast<quint8>(bytes[offset])) |
           (static_cast<quint32>(static_cast<quint8>(bytes[offset + 1])) << 8);
}

bool tagAt(const QByteArray &bytes, qsizetype offset, const char (&tag)[5]) {
    return bytes.mid(offset, 4) == QByteArray(tag, 4);
}

// One RIFF/WAVE file: a 16-byte PCM "fmt " chunk directly followed by the "data" chunk holding
// exactly the five seconds, nothing before, between or after. `bytes` holds at least the header.
bool isFiveSecondPcmWav(const QByteArray &bytes, qint64 rateHz, qint64 channels) {
    const qint64 sampleBytes = rateHz * channels * 2 * kRecordingMillis / 1000;
    const qint64 length = bytes.size();
    return tagAt(bytes, 0, "RIFF") && littleEndian32(bytes, 4) == length - 8 && tagAt(bytes, 8, "WAVE") &&
           tagAt(bytes, 12, "fmt ") && littleEndian32(bytes, 16) == 16 && littleEndian16(bytes, 20) == 1 &&
           littleEndian16(bytes, 22) == channels && littleEndian32(bytes, 24) == rateHz &&
           littleEndian32(bytes, 28) == rateHz * channels * 2 && littleEndian16(bytes, 32) == channels * 2 &&
           littleEndian16(bytes, 34) == 16 && tagAt(bytes, 36, "data") &&
           littleEndian32(bytes, 40) == sampleBytes && length == sampleBytes + kWavHeaderBytes;
}

}  // namespace

QString wireName(VexoWebRtcMicrophoneState state) {
    return nameIn(kMicrophoneStates, state);
}
QString wireName(VexoWebRtcMicrophoneRecordingState state) {
    return nameIn(kRecordingStates, state);
}
QString wireName(VexoWebRtcTransitionKind kind) {
    return nameIn(kTransitionKinds, kind);
}

QString wireName(VexoWebRtcSessionDescriptionType type) {
    return nameIn(kDescriptionTypes, type);
}
QString wireName(VexoWebRtcOperationOutcome outcome) {
    return nameIn(kOutcomes, outcome);
}
QString wireName(VexoWebRtcCaptureState state) {
    return nameIn(kCaptureStates, state);
}
QString wireName(VexoWebRtcBackendAvailability availability) {
    return nameIn(kAvailabilities, availability);
}
QString wireName(VexoWebRtcUnavailableReason reason) {
    return nameIn(kUnavailableReasons, reason);
}

VexoWebRtcSessionDescription::VexoWebRtcSessionDescription(VexoWebRtcSessionDescriptionType type, QString sdp)
    : type_(type), sdp_(std::move(sdp)) {
    if (type_ == VexoWebRtcSessionDescriptionType::unknown)
        fail(QStringLiteral("session description type is unknown"));
    if (text::trim(sdp_).isEmpty()) fail(QStringLiteral("session description SDP must not be empty"));
}

Value VexoWebRtcSessionDescription::toValue() const {
    return Value::map({{QStringLiteral("type"), wireName(type_)}, {QStringLiteral("sdp"), sdp_}});
}

VexoWebRtcOperationReceipt parseVexoWebRtcOperationReceipt(const ValueMap &reply) {
    VexoWebRtcOperationReceipt receipt;
    receipt.callGeneration =
        positive(requiredInt(reply, QStringLiteral("callGeneration")), QStringLiteral("callGeneration"));
    const Completion completion = readCompletion(reply);
    receipt.requestId = completion.requestId;
    receipt.completedAtMonotonicMicros = completion.completedAtMonotonicMicros;
    receipt.schemaVersion = requiredInt(reply, QStringLiteral("schemaVersion"));
    receipt.outcome = readOutcome(reply);
    receipt.callRef = requiredString(reply, QStringLiteral("callRef"));
    receipt.sourceRef = optionalString(reply, QStringLiteral("sourceRef"));
    receipt.senderRef = optionalString(reply, QStringLiteral("senderRef"));
    receipt.postcondition = readPostcondition(requiredMap(reply, QStringLiteral("postcondition")));
    return receipt;
}

VexoWebRtcDescriptionResult parseVexoWebRtcDescriptionResult(const ValueMap &reply) {
    VexoWebRtcOperationReceipt receipt = parseVexoWebRtcOperationReceipt(reply);
    const ValueMap &description = requiredMap(reply, QStringLiteral("description"));
    const auto type =
        lenient<VexoWebRtcSessionDescriptionType>(kDescriptionTypes, description.find(QStringLiteral("type")))
            .value_or(VexoWebRtcSessionDescriptionType::unknown);
    QString sdp = requiredString(description, QStringLiteral("sdp"));
    return {std::move(receipt), VexoWebRtcSessionDescription(type, std::move(sdp))};
}

VexoWebRtcBackendInfo parseVexoWebRtcBackendInfo(const ValueMap &reply) {
    VexoWebRtcBackendInfo info;
    requiredString(reply, QStringLiteral("backendName"));
    info.platform = requiredString(reply, QStringLiteral("platform"));
    requiredString(reply, QStringLiteral("pluginVersion"));
    info.pluginAbiVersion = requiredInt(reply, QStringLiteral("pluginAbiVersion"));
    info.diagnosticSchemaVersion = requiredInt(reply, QStringLiteral("diagnosticSchemaVersion"));
    info.implementation = requiredString(reply, QStringLiteral("implementation"));
    info.nativeEngineLinked = requiredBool(reply, QStringLiteral("nativeEngineLinked"));
    info.availability =
        lenient<VexoWebRtcBackendAvailability>(kAvailabilities, reply.find(QStringLiteral("availability")))
            .value_or(VexoWebRtcBackendAvailability::unknown);
    if (const Value *reason = present(reply, QStringLiteral("unavailableReason"))) {
        info.unavailableReason = lenient<VexoWebRtcUnavailableReason>(kUnavailableReasons, reason)
                                     .value_or(VexoWebRtcUnavailableReason::unknown);
    }
    optionalString(reply, QStringLiteral("libWebRtcRevision"));
    requiredString(reply, QStringLiteral("buildIdentifier"));
    optionalString(reply, QStringLiteral("artifactSha256"));
    const Value *capabilities = reply.find(QStringLiteral("capabilities"));
    if (capabilities == nullptr || !capabilities->isList())
        fail(QStringLiteral("capabilities must be a list"));
    for (const Value &entry : capabilities->asList()) {
        if (!entry.isString()) fail(QStringLiteral("capabilities entries must be Strings"));
        info.capabilities.insert(entry.asString());
    }
    info.loadError = optionalString(reply, QStringLiteral("loadError"));
    return info;
}

VexoWebRtcEngineDisposeReceipt parseVexoWebRtcEngineDisposeReceipt(const ValueMap &reply) {
    VexoWebRtcEngineDisposeReceipt receipt;
    const Completion completion = readCompletion(reply);
    const ValueMap &postcondition = requiredMap(reply, QStringLiteral("postcondition"));
    receipt.schemaVersion = requiredInt(reply, QStringLiteral("schemaVersion"));
    receipt.requestId = completion.requestId;
    receipt.outcome = readOutcome(reply);
    receipt.callbackBarrierReached = requiredBool(postcondition, QStringLiteral("callbackBarrierReached"));
    receipt.remainingObjects = requiredInt(postcondition, QStringLiteral("remainingObjects"));
    receipt.sharedCaptureLeases = requiredInt(postcondition, QStringLiteral("sharedCaptureLeases"));
    return receipt;
}

VexoWebRtcMicrophoneSnapshot parseVexoWebRtcMicrophoneSnapshot(const ValueMap &reply) {
    VexoWebRtcMicrophoneSnapshot snapshot;
    requireSchema(reply, QStringLiteral("Unsupported microphone schema"));
    const auto state =
        lenient<VexoWebRtcMicrophoneState>(kMicrophoneStates, reply.find(QStringLiteral("state")));
    if (!state) fail(QStringLiteral("Invalid microphone state"));
    snapshot.state = *state;
    const Value *profile = reply.find(QStringLiteral("profile"));
    const Value *error = present(reply, QStringLiteral("error"));
    if (profile == nullptr || !profile->isString() || profile->asString().isEmpty() ||
        (error != nullptr && !error->isString())) {
        fail(QStringLiteral("Invalid microphone metadata"));
    }
    snapshot.profile = profile->asString();
    if (error != nullptr) snapshot.error = error->asString();
    snapshot.inputLevel =
        optionalLevel(reply, QStringLiteral("inputLevel"), QStringLiteral("Invalid inputLevel"));
    snapshot.processedLevel =
        optionalLevel(reply, QStringLiteral("processedLevel"), QStringLiteral("Invalid processedLevel"));
    const auto count = [&](const char *key) {
        const QString name = QString::fromLatin1(key);
        return optionalInRange(reply, name, 1, std::numeric_limits<qint64>::max(),
                               QStringLiteral("Invalid ") + name);
    };
    snapshot.inputRateHz = count("inputRateHz");
    snapshot.processedRateHz = count("processedRateHz");
    snapshot.inputChannels = count("inputChannels");
    snapshot.processedChannels = count("processedChannels");
    if ((snapshot.inputLevel && (!snapshot.inputRateHz || !snapshot.inputChannels)) ||
        (snapshot.processedLevel && (!snapshot.processedRateHz || !snapshot.processedChannels))) {
        fail(QStringLiteral("Microphone observation has no format"));
    }
    snapshot.generation = requiredInRange(reply, QStringLiteral("generation"), 1, kLargestGeneration,
                                          QStringLiteral("Invalid generation"));
    return snapshot;
}

VexoWebRtcMicrophoneRecordingSnapshot parseVexoWebRtcMicrophoneRecordingSnapshot(const ValueMap &reply) {
    VexoWebRtcMicrophoneRecordingSnapshot snapshot;
    requireSchema(reply, QStringLiteral("Unsupported recording schema"));
    const auto state =
        lenient<VexoWebRtcMicrophoneRecordingState>(kRecordingStates, reply.find(QStringLiteral("state")));
    if (!state) fail(QStringLiteral("Invalid recording state"));
    snapshot.state = *state;
    const auto ranged = [&](const char *key, qint64 high) {
        const QString name = QString::fromLatin1(key);
        return optionalInRange(reply, name, 1, high, recordingRange(name));
    };
    snapshot.durationMillis = requiredInRange(reply, QStringLiteral("durationMillis"), 0, kRecordingMillis,
                                              recordingRange(QStringLiteral("durationMillis")));
    snapshot.rateHz = ranged("rateHz", 48000);
    snapshot.channels = ranged("channels", 2);
    snapshot.inputLevel =
        optionalLevel(reply, QStringLiteral("inputLevel"), QStringLiteral("Invalid recording inputLevel"));
    snapshot.processedLevel = optionalLevel(reply, QStringLiteral("processedLevel"),
                                            QStringLiteral("Invalid recording processedLevel"));
    snapshot.inputRateHz = ranged("inputRateHz", 192000);
    snapshot.inputChannels = ranged("inputChannels", 2);
    const bool formatted = snapshot.rateHz && snapshot.channels;
    if ((snapshot.processedLevel && !formatted) ||
        (snapshot.inputLevel && (!snapshot.inputRateHz || !snapshot.inputChannels)) ||
        (snapshot.state == VexoWebRtcMicrophoneRecordingState::ready &&
         (snapshot.durationMillis != kRecordingMillis || !formatted))) {
        fail(QStringLiteral("Recording state lacks required evidence"));
    }
    snapshot.generation = requiredInRange(reply, QStringLiteral("generation"), 1, kLargestGeneration,
                                          recordingRange(QStringLiteral("generation")));
    const auto optionalText = [&](const char *key, const char *message) -> std::optional<QString> {
        const Value *field = present(reply, QString::fromLatin1(key));
        if (field == nullptr) return std::nullopt;
        if (!field->isString()) fail(QString::fromLatin1(message));
        return field->asString();
    };
    snapshot.profile = optionalText("profile", "Invalid recording profile");
    snapshot.error = optionalText("error", "Invalid recording error");
    return snapshot;
}

VexoWebRtcMicrophoneRecording parseVexoWebRtcMicrophoneRecording(const ValueMap &reply) {
    VexoWebRtcMicrophoneRecording recording;
    requireSchema(reply, QStringLiteral("Unsupported recording schema"));
    const auto ranged = [&](const char *key, qint64 low, qint64 high) {
        const QString name = QString::fromLatin1(key);
        return requiredInRange(reply, name, low, high, recordingRange(name));
    };
    recording.generation = ranged("generation", 1, kLargestGeneration);
    recording.rateHz = ranged("rateHz", 8000, 48000);
    recording.channels = ranged("channels", 1, 2);
    recording.durationMillis = ranged("durationMillis", kRecordingMillis, kRecordingMillis);
    const Value *wav = reply.find(QStringLiteral("wav"));
    if (wav == nullptr || !wav->isBytes() || wav->asBytes().size() < kWavHeaderBytes ||
        wav->asBytes().size() > kLargestWavBytes) {
        fail(QStringLiteral("Invalid bounded WAV payload"));
    }
    if (!isFiveSecondPcmWav(wav->asBytes(), recording.rateHz, recording.channels)) {
        fail(QStringLiteral("WAV does not match completed five-second PCM recording"));
    }
    recording.wav = wav->asBytes();
    return recording;
}

VexoWebRtcAudioTransition parseVexoWebRtcAudioTransition(const ValueMap &event) {
    VexoWebRtcAudioTransition transition;
    transition.callGeneration = optionalInt(event, QStringLiteral("callGeneration"));
    if (transition.callGeneration && *transition.callGeneration < 1)
        fail(QStringLiteral("callGeneration must be positive or null"));
    transition.captureLevel = optionalLevel(event, QStringLiteral("captureLevel"),
                                            QStringLiteral("captureLevel must be finite and within 0..1"));
    const Value *kind = event.find(QStringLiteral("kind"));
    if (kind != nullptr && kind->isString() && kind->asString() == QLatin1StringView("captureLevel")) {
        const auto sample = [&](const char *key) {
            const QString name = QString::fromLatin1(key);
            const qint64 number = requiredInt(event, name);
            if (number < 0) fail(name + QStringLiteral(" must be nonnegative"));
            return number;
        };
        const qint64 sampleTime = sample("sampleTimeMicros");
        const qint64 sampleStart = sample("sampleStartMicros");
        sample("sampleSequence");
        // The plugin cannot age a sample stamped after its own now and sends null; that is the
        // media engine's invalid sample, not a broken event.
        const std::optional<qint64> sampleAge = optionalInt(event, QStringLiteral("sampleAgeMicros"));
        if (sampleAge && *sampleAge < 0) fail(QStringLiteral("sampleAgeMicros must be nonnegative"));
        sample("deliveryTimeUnixMicros");
        const QString sourceRef = requiredString(event, QStringLiteral("sourceRef"));
        const qint64 sourceGeneration = requiredInt(event, QStringLiteral("sourceGeneration"));
        if (!transition.captureLevel || sourceRef.isEmpty() || sourceGeneration < 1 ||
            !transition.callGeneration || sampleTime < sampleStart) {
            fail(QStringLiteral("Invalid capture level identity/window"));
        }
    }
    transition.schemaVersion = requiredInt(event, QStringLiteral("schemaVersion"));
    transition.sequence = requiredInt(event, QStringLiteral("sequence"));
    transition.monotonicTimestampMicros = requiredInt(event, QStringLiteral("monotonicTimestampMicros"));
    transition.kind =
        lenient<VexoWebRtcTransitionKind>(kTransitionKinds, kind).value_or(VexoWebRtcTransitionKind::unknown);
    transition.state = requiredString(event, QStringLiteral("state"));
    if (const Value *reason = present(event, QStringLiteral("unavailableReason"))) {
        transition.unavailableReason = lenient<VexoWebRtcUnavailableReason>(kUnavailableReasons, reason)
                                           .value_or(VexoWebRtcUnavailableReason::unknown);
    }
    transition.sourceGeneration = optionalInt(event, QStringLiteral("sourceGeneration"));
    transition.trackGeneration = optionalInt(event, QStringLiteral("trackGeneration"));
    transition.senderGeneration = optionalInt(event, QStringLiteral("senderGeneration"));
    transition.routeGeneration = optionalInt(event, QStringLiteral("routeGeneration"));
    transition.operationId = optionalString(event, QStringLiteral("operationId"));
    transition.callRef = optionalString(event, QStringLiteral("callRef"));
    transition.sourceRef = optionalString(event, QStringLiteral("sourceRef"));
    transition.sampleTimeMicros = optionalInt(event, QStringLiteral("sampleTimeMicros"));
    transition.sampleStartMicros = optionalInt(event, QStringLiteral("sampleStartMicros"));
    transition.sampleSequence = optionalInt(event, QStringLiteral("sampleSequence"));
    transition.sampleAgeMicros = optionalInt(event, QStringLiteral("sampleAgeMicros"));
    transition.deliveryTimeUnixMicros = optionalInt(event, QStringLiteral("deliveryTimeUnixMicros"));
    return transition;
}

}  // namespace vexo
