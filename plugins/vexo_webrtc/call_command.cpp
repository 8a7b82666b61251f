#include "plugins/vexo_webrtc/call_command.h"

#include <limits>

#include "native/vexo_webrtc_native/abi/byte_io.h"

namespace vexo_webrtc {

namespace {

namespace command = abi::call_command;
namespace description = abi::description;

constexpr CallCommandKind kKinds[] = {
    {command::kCreateOffer, "call.v1.createOffer", true, false, CallDescriptions::none},
    {command::kCreateAnswer, "call.v1.createAnswer", true, false, CallDescriptions::remoteOffer},
    {command::kCreateReoffer, "call.v1.createReoffer", false, true, CallDescriptions::none},
    {command::kAnswerRemoteOffer, "call.v1.answerRemoteOffer", false, false, CallDescriptions::remoteOffer},
    {command::kApplyRemoteDescription, "call.v1.applyRemoteDescription", false, false,
     CallDescriptions::remoteAnswer},
    {command::kApplyReofferAnswer, "call.v1.applyReofferAnswer", false, true,
     CallDescriptions::remoteAnswerAndLocalOffer},
    {command::kRestoreHeldDirection, "call.v1.restoreHeldDirection", false, true, CallDescriptions::none},
    {command::kSetMuted, "call.v1.setMuted", false, false, CallDescriptions::none},
    {command::kClose, "call.v1.close", false, false, CallDescriptions::none},
};

// Every store lies inside the 400-byte buffer by construction; a failed one would be a wrong offset
// in the interface header, which the record tests show byte by byte.
void put32(std::span<std::byte> record, std::size_t offset, std::uint32_t value) {
    (void)abi::storeU32(record, offset, value);
}

void writeDescription(std::span<std::byte> record, std::size_t at, std::uint32_t type,
                      const std::string &text) {
    put32(record, at + abi::kSizeOffset, description::kSize);
    put32(record, at + description::kType, type);
    put32(record, at + description::kTextReferenceSize, description::kTextReferenceSizeValue);
    put32(record, at + description::kTextLength, static_cast<std::uint32_t>(text.size()));
    (void)abi::storePointer(record, at + description::kText, text.empty() ? nullptr : text.data());
}

}  // namespace

const CallCommandKind *callCommandKind(const QString &method) {
    for (const CallCommandKind &kind : kKinds) {
        if (method == QLatin1String(kind.method)) return &kind;
    }
    return nullptr;
}

std::uint32_t callCommandRecordSize(abi::TableId table) {
    switch (table) {
        case abi::TableId::callV1:
            return command::kSizeV1;
        case abi::TableId::callV2:
            return command::kSizeV2;
        default:
            return command::kSizeV3;
    }
}

void writeCallCommandRecord(std::span<std::byte, command::kSizeV3> buffer, std::uint32_t size,
                            const CallCommand &call, std::int64_t deadlineMicros) {
    const std::span<std::byte> record = std::span<std::byte>(buffer).first(size);
    put32(record, abi::kSizeOffset, size);
    put32(record, command::kKind, call.kind);
    (void)abi::storeU64(record, command::kPendingId, call.pendingId);
    (void)abi::storeI64(record, command::kDeadlineMicros, deadlineMicros);
    (void)abi::storeU64(record, command::kCallHandle, call.nativeCallHandle);
    (void)abi::storeU64(record, command::kCallGeneration, call.callGeneration);
    put32(record, command::kMuteTarget, call.muteTarget ? 1 : 0);
    writeDescription(record, command::kFirstDescription, call.firstType, call.firstText);
    if (size < command::kSizeV2) return;
    writeDescription(record, command::kSecondDescription, call.secondType, call.secondText);
    put32(record, command::kHoldTarget, call.holdTarget ? 1 : 0);
    if (size < command::kSizeV3) return;
    put32(record, command::kSharedAudioCapture, call.sharedAudioCapture ? 1 : 0);
}

std::int64_t callCommandDeadline(std::int64_t engineMicros, std::int64_t remainingMicros) {
    // The engine's clock is the engine's word: any value it reports must give a deadline, not an
    // overflow.
    constexpr std::int64_t kLatest = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kEarliest = std::numeric_limits<std::int64_t>::min();
    if (remainingMicros > 0 && engineMicros > kLatest - remainingMicros) return kLatest;
    if (remainingMicros < 0 && engineMicros < kEarliest - remainingMicros) return kEarliest;
    return engineMicros + remainingMicros;
}

}  // namespace vexo_webrtc
