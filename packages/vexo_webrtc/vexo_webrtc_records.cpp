#include "vexo_webrtc/vexo_webrtc_records.h"

#include <array>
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

}  // namespace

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

}  // namespace vexo
