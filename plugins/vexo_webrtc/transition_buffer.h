#pragma once

// TransitionBuffer: where the engine's transition records wait for the platform thread. The
// engine's threads Push, the platform thread Pops; both hold the buffer's own lock only for a copy
// of one record, so the engine never waits for the platform thread, and the storage is fixed (8
// coalescing slots, a ring of 128, one overflow record): nothing is allocated on an engine thread.
//
// Capture levels (kinds 9 and 10) never enter the ring: each call keeps only its newest level in a
// slot. Every other record goes to the ring; when it is full the oldest is dropped and counted in
// one gap record, which Pop hands out ahead of everything else. Each record keeps the listen token
// it was pushed with, so the platform thread can drop what belongs to an earlier listener.
//
//     if (buffer.Push(record, token)) postWake();                     // engine thread
//     while (auto next = buffer.Pop()) deliver(next->record, next->token);   // platform thread
//     if (buffer.FinishDelivery()) postWake();

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

#include "native/vexo_webrtc_native/abi/engine_abi.h"

namespace vexo_webrtc {

// The engine's record, copied whole.
using EngineTransitionRecord = std::array<std::byte, vexo_webrtc_native::abi::event_record::kSize>;

struct BufferedTransition {
    EngineTransitionRecord record;
    std::uint64_t token = 0;
};

class TransitionBuffer {
public:
    static constexpr std::size_t kSlotCount = 8;
    static constexpr std::size_t kRingCapacity = 128;

    // Any thread. True when no wake-up is outstanding, so the caller must post one.
    bool Push(const EngineTransitionRecord &record, std::uint64_t token);
    // Platform thread: the gap record first, then the ring's oldest, then the level with the
    // smallest sequence; nothing when empty.
    std::optional<BufferedTransition> Pop();
    void Clear();
    // Platform thread, after a delivery: true when records are left, and the wake-up then counts as
    // outstanding again (the caller posts it).
    bool FinishDelivery();
    // A wake-up that could not be posted: the next Push asks for one again.
    void ClearWakePending();

private:
    std::mutex lock_;
    std::array<EngineTransitionRecord, kSlotCount> slots_{};
    std::array<std::uint64_t, kSlotCount> slotTokens_{};
    std::array<EngineTransitionRecord, kRingCapacity> ring_{};
    std::array<std::uint64_t, kRingCapacity> ringTokens_{};
    std::uint64_t overflowToken_ = 0;
    EngineTransitionRecord overflow_{};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    std::uint32_t dropped_ = 0;  // stops at its maximum
    bool wakePending_ = false;
};

}  // namespace vexo_webrtc
