#include "plugins/vexo_webrtc/transition_buffer.h"

#include <algorithm>
#include <limits>

#include "native/vexo_webrtc_native/abi/byte_io.h"

namespace vexo_webrtc {

namespace abi = vexo_webrtc_native::abi;
namespace event = abi::event_record;

namespace {

static_assert(event::kGapClearedFrom + event::kGapClearedSize <= event::kSize,
              "the gap record's cleared bytes lie inside the record");

std::uint32_t kindOf(const EngineTransitionRecord &record) {
    return abi::loadU32(record, event::kKind).value_or(0);
}
std::uint64_t sequenceOf(const EngineTransitionRecord &record) {
    return abi::loadU64(record, event::kSequence).value_or(0);
}
std::uint64_t callHandleOf(const EngineTransitionRecord &record) {
    return abi::loadU64(record, event::kCallHandle).value_or(0);
}

bool isCaptureLevel(std::uint32_t kind) {
    return kind == event::kKindCaptureLevel || kind == event::kKindCaptureLevel2;
}

}  // namespace

bool TransitionBuffer::Push(const EngineTransitionRecord &record, std::uint64_t token) {
    std::lock_guard guard(lock_);
    if (isCaptureLevel(kindOf(record))) {
        const std::uint64_t handle = callHandleOf(record);
        std::size_t chosen = kSlotCount;
        for (std::size_t i = 0; i < kSlotCount && chosen == kSlotCount; ++i) {
            if (callHandleOf(slots_[i]) == handle) chosen = i;
        }
        if (chosen == kSlotCount) {
            // The oldest level gives way (an empty slot reads as sequence 0, so it goes first).
            chosen = 0;
            for (std::size_t i = 1; i < kSlotCount; ++i) {
                if (sequenceOf(slots_[i]) < sequenceOf(slots_[chosen])) chosen = i;
            }
        }
        slots_[chosen] = record;
        slotTokens_[chosen] = token;
    } else {
        if (count_ == kRingCapacity) {
            overflow_ = ring_[head_];
            overflowToken_ = ringTokens_[head_];
            if (dropped_ != std::numeric_limits<std::uint32_t>::max()) ++dropped_;
            (void)abi::storeU32(overflow_, event::kKind, event::kKindGap);
            (void)abi::storeU32(overflow_, event::kState, dropped_);
            std::fill_n(overflow_.begin() + event::kGapClearedFrom, event::kGapClearedSize, std::byte{0});
            head_ = (head_ + 1) % kRingCapacity;
            --count_;
        }
        const std::size_t tail = (head_ + count_) % kRingCapacity;
        ring_[tail] = record;
        ringTokens_[tail] = token;
        ++count_;
    }
    const bool wake = !wakePending_;
    wakePending_ = true;
    return wake;
}

std::optional<BufferedTransition> TransitionBuffer::Pop() {
    std::lock_guard guard(lock_);
    if (dropped_ != 0) {
        dropped_ = 0;
        return BufferedTransition{overflow_, overflowToken_};
    }
    if (count_ != 0) {
        BufferedTransition next{ring_[head_], ringTokens_[head_]};
        head_ = (head_ + 1) % kRingCapacity;
        --count_;
        return next;
    }
    std::size_t chosen = kSlotCount;
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        if (callHandleOf(slots_[i]) == 0) continue;
        if (chosen == kSlotCount || sequenceOf(slots_[i]) < sequenceOf(slots_[chosen])) chosen = i;
    }
    if (chosen == kSlotCount) return std::nullopt;
    BufferedTransition next{slots_[chosen], slotTokens_[chosen]};
    slots_[chosen] = {};
    slotTokens_[chosen] = 0;
    return next;
}

void TransitionBuffer::Clear() {
    std::lock_guard guard(lock_);
    head_ = 0;
    count_ = 0;
    dropped_ = 0;
    slots_ = {};
    slotTokens_ = {};
    wakePending_ = false;
}

bool TransitionBuffer::FinishDelivery() {
    std::lock_guard guard(lock_);
    const bool slotOccupied =
        std::any_of(slots_.begin(), slots_.end(), [](const auto &slot) { return callHandleOf(slot) != 0; });
    wakePending_ = count_ > 0 || dropped_ > 0 || slotOccupied;
    return wakePending_;
}

void TransitionBuffer::ClearWakePending() {
    std::lock_guard guard(lock_);
    wakePending_ = false;
}

}  // namespace vexo_webrtc
