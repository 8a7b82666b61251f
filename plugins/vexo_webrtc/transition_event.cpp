#include "plugins/vexo_webrtc/transition_event.h"

#include <QString>
#include <limits>

#include "native/vexo_webrtc_native/abi/byte_io.h"
#include "plugins/vexo_webrtc/audio_state_vocabulary.h"

namespace vexo_webrtc {

using vexo::value::Value;
namespace abi = vexo_webrtc_native::abi;
namespace event = abi::event_record;

namespace {

constexpr int kSchemaVersion = 1;

std::uint32_t u32(const EngineTransitionRecord &record, std::size_t offset) {
    return abi::loadU32(record, offset).value_or(0);
}
std::uint64_t u64(const EngineTransitionRecord &record, std::size_t offset) {
    return abi::loadU64(record, offset).value_or(0);
}

const char *kindName(std::uint32_t kind) {
    switch (kind) {
        case event::kKindBackend:
            return "backend";
        case event::kKindPeerConnection:
            return "peerConnection";
        case event::kKindCapture:
            return "capture";
        case event::kKindAdm:
            return "adm";
        case event::kKindRoute:
            return "route";
        case event::kKindSender:
            return "sender";
        case event::kKindOperation:
            return "operation";
        case event::kKindGap:
            return "gap";
        case event::kKindCaptureLevel:
        case event::kKindCaptureLevel2:
            return "captureLevel";
        default:
            return "unknown";
    }
}

Value stateName(std::uint32_t kind, std::uint32_t state) {
    switch (kind) {
        case event::kKindBackend:
            return kBackendAvailability.name(state);
        case event::kKindPeerConnection:
            return kPeerConnectionState.name(state);
        case event::kKindCapture:
            return kCaptureState.name(state);
        case event::kKindRoute:
            return kRouteState.name(state);
        case event::kKindSender:
            return kSenderState.name(state);
        case event::kKindOperation:
            return kOperationState.name(state);
        case event::kKindGap:
            // The gap's state field counts the dropped records; the event names only the cause.
            return "overflow";
        case event::kKindCaptureLevel:
        case event::kKindCaptureLevel2:
            return kCaptureLevelState.name(state);
        default:
            // The audio device's states and unknown kinds have no vocabulary of their own.
            return "unknown";
    }
}

Value decimalOrNull(std::uint64_t value) {
    if (value == 0) return Value();
    return QString::number(value);
}

// The age of samples taken at sampleTime; null when they lie after now (or beyond any time now can
// be), so that an engine on another clock never yields a negative age.
Value sampleAge(std::int64_t now, std::uint64_t sampleTime) {
    if (sampleTime > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return Value();
    const auto sample = static_cast<std::int64_t>(sampleTime);
    if (sample > now) return Value();
    return now - sample;
}

}  // namespace

std::optional<std::string> liveCallReference(const std::map<std::string, CallEntry> &calls,
                                             std::uint64_t callHandle, std::uint64_t callGeneration) {
    if (callHandle == 0) return std::nullopt;
    for (const auto &[callRef, entry] : calls) {
        if (!entry.closed && entry.nativeCallHandle == callHandle &&
            static_cast<std::uint64_t>(entry.callGeneration) == callGeneration) {
            return callRef;
        }
    }
    return std::nullopt;
}

std::uint64_t transitionCallHandle(const EngineTransitionRecord &record) {
    return u64(record, event::kCallHandle);
}

std::uint64_t transitionCallGeneration(const EngineTransitionRecord &record) {
    return u64(record, event::kCallGeneration);
}

Value transitionEvent(const EngineTransitionRecord &record, const std::optional<std::string> &callRef,
                      std::int64_t nowMonotonicMicros, std::int64_t wallClockMicros) {
    const std::uint32_t kind = u32(record, event::kKind);
    std::vector<std::pair<QString, Value>> entries{
        {QStringLiteral("schemaVersion"), kSchemaVersion},
        {QStringLiteral("sequence"), optionalNumber(u64(record, event::kSequence))},
        {QStringLiteral("monotonicTimestampMicros"), optionalNumber(u64(record, event::kTimestampMicros))},
        {QStringLiteral("kind"), kindName(kind)},
        {QStringLiteral("state"), stateName(kind, u32(record, event::kState))},
        {QStringLiteral("unavailableReason"),
         kUnavailableReason.name(u32(record, event::kUnavailableReason))},
        {QStringLiteral("sourceGeneration"), eventGeneration(u64(record, event::kSourceGeneration))},
        {QStringLiteral("trackGeneration"), eventGeneration(u64(record, event::kTrackGeneration))},
        {QStringLiteral("senderGeneration"), eventGeneration(u64(record, event::kSenderGeneration))},
        {QStringLiteral("routeGeneration"), eventGeneration(u64(record, event::kRouteGeneration))},
        {QStringLiteral("operationId"), decimalOrNull(u64(record, event::kOperationId))},
        {QStringLiteral("callRef"),
         callRef ? Value(QString::fromUtf8(callRef->data(), static_cast<qsizetype>(callRef->size())))
                 : Value()},
        {QStringLiteral("callGeneration"), eventGeneration(u64(record, event::kCallGeneration))},
    };
    if (kind == event::kKindCaptureLevel || kind == event::kKindCaptureLevel2) {
        const std::uint64_t sampleTime = u64(record, event::kSampleTimeMicros);
        entries.insert(
            entries.end(),
            {
                {QStringLiteral("sourceRef"), sourceReference(u64(record, event::kSourceId))},
                {QStringLiteral("captureLevel"),
                 static_cast<double>(u64(record, event::kLevelMillionths)) / 1'000'000.0},
                {QStringLiteral("sampleTimeMicros"), optionalNumber(sampleTime)},
                {QStringLiteral("sampleSequence"), optionalNumber(u64(record, event::kSampleSequence))},
                {QStringLiteral("sampleStartMicros"), optionalNumber(u64(record, event::kSampleStartMicros))},
                {QStringLiteral("sampleAgeMicros"), sampleAge(nowMonotonicMicros, sampleTime)},
                {QStringLiteral("deliveryTimeUnixMicros"), wallClockMicros},
            });
    }
    return Value::map(std::move(entries));
}

Value synthesizedBackendEvent(std::uint64_t sequence, std::int64_t nowMonotonicMicros, bool available,
                              bool engineLinked) {
    Value reason;
    if (!available) reason = engineLinked ? "nativeFailure" : "nativeEngineNotLinked";
    return Value::map({
        {"schemaVersion", kSchemaVersion},
        {"sequence", optionalNumber(sequence)},
        {"monotonicTimestampMicros", nowMonotonicMicros},
        {"kind", "backend"},
        {"state", available ? "available" : "unavailable"},
        {"unavailableReason", reason},
        {"sourceGeneration", Value()},
        {"trackGeneration", Value()},
        {"senderGeneration", Value()},
        {"routeGeneration", Value()},
        {"operationId", Value()},
        {"callRef", Value()},
    });
}

}  // namespace vexo_webrtc
