#include "plugins/vexo_webrtc/audio_state_vocabulary.h"

#include <limits>

namespace vexo_webrtc {

using vexo::value::Value;

namespace {

Value latin1(std::string_view name) {
    return Value(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
}

constexpr char kUnavailable[] = "unavailable";
constexpr char kNotLinked[] = "nativeEngineNotLinked";

}  // namespace

Value Vocabulary::name(std::uint32_t code) const {
    if (code == 0 && zeroIsNone) return Value();
    if (code >= 1 && code <= names.size()) return latin1(names[code - 1]);
    return latin1(fallback);
}

Value optionalNumber(std::uint64_t value) {
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return Value();
    return Value(static_cast<qint64>(value));
}

Value eventGeneration(std::uint64_t value) {
    return value == 0 ? Value() : optionalNumber(value);
}

QString sourceReference(std::uint64_t number) {
    return QStringLiteral("source-") + snapshotReference(number);
}

QString senderReference(std::uint64_t number) {
    return QStringLiteral("sender-") + snapshotReference(number);
}

QString snapshotReference(std::uint64_t number) {
    return QString::number(static_cast<qulonglong>(number));
}

Value unavailableDeviceRecord() {
    return Value::map({
        {"recordingState", kUnavailable},
        {"playoutState", kUnavailable},
        {"fidelity", kUnavailable},
        {"unavailableReason", kNotLinked},
        {"lastFailure", Value()},
    });
}

Value unavailableCaptureRecord() {
    return Value::map({
        {"state", kUnavailable},
        {"fidelity", kUnavailable},
        {"unavailableReason", kNotLinked},
        {"sourceRef", Value()},
        {"sourceGeneration", Value()},
        {"capturedSampleFrames", Value()},
        {"sampleRateHz", Value()},
        {"channelCount", Value()},
        {"lastProgressMonotonicMicros", Value()},
        {"sharedLeaseCount", Value()},
        {"lastFailure", Value()},
    });
}

Value unavailableRouteRecord() {
    return Value::map({
        {"state", kUnavailable},
        {"fidelity", kUnavailable},
        {"unavailableReason", kNotLinked},
        {"selectedDeviceRef", Value()},
        {"activeDeviceRef", Value()},
        {"routeGeneration", Value()},
        {"lastFailure", Value()},
    });
}

Value unavailableSenderRecord() {
    return Value::map({
        {"state", kUnavailable},
        {"fidelity", kUnavailable},
        {"unavailableReason", kNotLinked},
        {"senderRef", Value()},
        {"senderGeneration", Value()},
        {"trackRef", Value()},
        {"trackGeneration", Value()},
        {"boundSourceRef", Value()},
        {"boundSourceGeneration", Value()},
        {"packetsSent", Value()},
        {"bytesSent", Value()},
        {"encodingActive", Value()},
        {"lastProgressMonotonicMicros", Value()},
        {"lastFailure", Value()},
    });
}

}  // namespace vexo_webrtc
