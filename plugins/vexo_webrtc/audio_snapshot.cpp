#include "plugins/vexo_webrtc/audio_snapshot.h"

#include <algorithm>
#include <vector>

#include "native/vexo_webrtc_native/abi/byte_io.h"
#include "plugins/vexo_webrtc/audio_state_vocabulary.h"

namespace vexo_webrtc {

using vexo::value::Value;
namespace abi = vexo_webrtc_native::abi;
namespace record = abi::state_record;

namespace {

static_assert(record::kPendingOperations + record::kMaxPendingOperations * record::kPendingOperationSize <=
                  record::kSize,
              "the pending operations lie inside the state record");

constexpr int kSchemaVersion = 1;

// Reads the fields of one state record; a field whose mask bit is clear reads as null.
class StateFields {
public:
    explicit StateFields(StateRecordView bytes)
        : bytes_(bytes), mask_(abi::loadU64(bytes_, record::kValidFieldMask).value_or(0)) {}

    std::uint32_t u32(std::size_t offset) const { return abi::loadU32(bytes_, offset).value_or(0); }
    std::uint64_t u64(std::size_t offset) const { return abi::loadU64(bytes_, offset).value_or(0); }

    Value name(const Vocabulary &vocabulary, std::size_t offset) const {
        return vocabulary.name(u32(offset));
    }
    bool valid(std::uint64_t bit) const { return (mask_ & bit) != 0; }

    // A 64-bit field, signed or unsigned: negative as a signed number reads as null.
    Value number(std::size_t offset, std::uint64_t bit) const {
        return valid(bit) ? optionalNumber(u64(offset)) : Value();
    }
    Value number32(std::size_t offset, std::uint64_t bit) const {
        return valid(bit) ? Value(qint64{u32(offset)}) : Value();
    }
    Value reference(std::size_t offset, std::uint64_t bit) const {
        return valid(bit) ? Value(snapshotReference(u64(offset))) : Value();
    }
    Value flag(std::size_t offset, std::uint64_t bit) const {
        return valid(bit) ? Value(u32(offset) != 0) : Value();
    }

private:
    StateRecordView bytes_;
    std::uint64_t mask_;
};

// Deadlines and target generations use 0 for "none".
Value noneWhenZero(std::uint64_t value) {
    return value == 0 ? Value() : optionalNumber(value);
}

Value captureSection(const StateFields &f) {
    return Value::map({
        {"state", f.name(kCaptureState, record::kCaptureState)},
        {"fidelity", f.name(kFidelity, record::kCaptureFidelity)},
        {"unavailableReason", f.name(kUnavailableReason, record::kCaptureUnavailableReason)},
        {"sourceRef", f.reference(record::kCaptureSourceRef, record::kValidCaptureSourceRef)},
        {"sourceGeneration",
         f.number(record::kCaptureSourceGeneration, record::kValidCaptureSourceGeneration)},
        {"capturedSampleFrames", f.number(record::kCapturedSampleFrames, record::kValidCapturedSampleFrames)},
        {"sampleRateHz", f.number32(record::kCaptureSampleRateHz, record::kValidCaptureSampleRate)},
        {"channelCount", f.number32(record::kCaptureChannelCount, record::kValidCaptureChannelCount)},
        {"lastProgressMonotonicMicros",
         f.number(record::kCaptureLastProgressMicros, record::kValidCaptureLastProgress)},
        {"sharedLeaseCount",
         f.number32(record::kSharedCaptureLeaseCount, record::kValidSharedCaptureLeaseCount)},
        {"lastFailure", Value()},
    });
}

Value deviceSection(const StateFields &f) {
    return Value::map({
        {"recordingState", f.name(kDeviceState, record::kAdmRecordingState)},
        {"playoutState", f.name(kDeviceState, record::kAdmPlayoutState)},
        {"fidelity", f.name(kFidelity, record::kAdmFidelity)},
        {"unavailableReason", f.name(kUnavailableReason, record::kAdmUnavailableReason)},
        {"lastFailure", Value()},
    });
}

Value routeSection(const StateFields &f) {
    return Value::map({
        {"state", f.name(kRouteState, record::kRouteState)},
        {"fidelity", f.name(kFidelity, record::kRouteFidelity)},
        {"unavailableReason", f.name(kUnavailableReason, record::kRouteUnavailableReason)},
        {"selectedDeviceRef", f.reference(record::kSelectedDeviceRef, record::kValidSelectedDeviceRef)},
        {"activeDeviceRef", f.reference(record::kActiveDeviceRef, record::kValidActiveDeviceRef)},
        {"routeGeneration", f.number(record::kRouteGeneration, record::kValidRouteGeneration)},
        {"lastFailure", Value()},
    });
}

Value senderSection(const StateFields &f) {
    return Value::map({
        {"state", f.name(kSenderState, record::kSenderState)},
        {"fidelity", f.name(kFidelity, record::kSenderFidelity)},
        {"unavailableReason", f.name(kUnavailableReason, record::kSenderUnavailableReason)},
        {"senderRef", f.reference(record::kSenderRef, record::kValidSenderRef)},
        {"senderGeneration", f.number(record::kSenderGeneration, record::kValidSenderGeneration)},
        {"trackRef", f.reference(record::kTrackRef, record::kValidTrackRef)},
        {"trackGeneration", f.number(record::kTrackGeneration, record::kValidTrackGeneration)},
        {"boundSourceRef", f.reference(record::kBoundSourceRef, record::kValidBoundSourceRef)},
        {"boundSourceGeneration",
         f.number(record::kBoundSourceGeneration, record::kValidBoundSourceGeneration)},
        {"packetsSent", f.number(record::kPacketsSent, record::kValidPacketsSent)},
        {"bytesSent", f.number(record::kBytesSent, record::kValidBytesSent)},
        {"encodingActive", f.flag(record::kEncodingActive, record::kValidEncodingActive)},
        {"lastProgressMonotonicMicros",
         f.number(record::kSenderLastProgressMicros, record::kValidSenderLastProgress)},
        {"lastFailure", Value()},
    });
}

Value pendingOperations(const StateFields &f) {
    // The record has room for 32; a larger count from the engine must not lead past them.
    const std::size_t count =
        std::min<std::size_t>(f.u32(record::kPendingOperationCount), record::kMaxPendingOperations);
    std::vector<Value> operations;
    operations.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = record::kPendingOperations + i * record::kPendingOperationSize;
        operations.push_back(Value::map({
            {"operationId", snapshotReference(f.u64(at + record::kOperationId))},
            {"kind", kOperationType.name(f.u32(at + record::kOperationType))},
            {"state", kOperationState.name(f.u32(at + record::kOperationState))},
            {"startedMonotonicMicros", optionalNumber(f.u64(at + record::kOperationStartMicros))},
            {"deadlineMonotonicMicros", noneWhenZero(f.u64(at + record::kOperationDeadlineMicros))},
            {"targetGeneration", noneWhenZero(f.u64(at + record::kOperationTargetGeneration))},
            {"failure", Value()},
        }));
    }
    return Value::list(std::move(operations));
}

}  // namespace

bool readableStateRecord(StateRecordView bytes) {
    return abi::loadU32(bytes, record::kRecordVersion) == record::kRecordVersionValue;
}

Value liveAudioSnapshot(StateRecordView bytes, Value backend) {
    const StateFields fields(bytes);
    return Value::map({
        {"schemaVersion", kSchemaVersion},
        {"sequence", optionalNumber(fields.u64(record::kSequence))},
        {"monotonicTimestampMicros", optionalNumber(fields.u64(record::kMonotonicMicros))},
        {"backend", std::move(backend)},
        {"capture", captureSection(fields)},
        {"adm", deviceSection(fields)},
        {"route", routeSection(fields)},
        {"sender", senderSection(fields)},
        {"pendingOperations", pendingOperations(fields)},
    });
}

Value unavailableAudioSnapshot(std::uint64_t sequence, std::int64_t monotonicMicros, Value backend) {
    return Value::map({
        {"schemaVersion", kSchemaVersion},
        {"sequence", optionalNumber(sequence)},
        {"monotonicTimestampMicros", qint64{monotonicMicros}},
        {"backend", std::move(backend)},
        {"capture", unavailableCaptureRecord()},
        {"adm", unavailableDeviceRecord()},
        {"route", unavailableRouteRecord()},
        {"sender", unavailableSenderRecord()},
        {"pendingOperations", Value::list({})},
    });
}

}  // namespace vexo_webrtc
