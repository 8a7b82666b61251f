#pragma once

// The reply of audio.v1.snapshot: the engine's whole audio state at one moment, read from the state
// record that the engine filled, or, when the engine cannot report, the same shape with every
// section unavailable. The backend section is the describe map, built by the caller at the same
// moment. Built on the plugin's worker thread; the result is a Value and may go to any thread.
//
//     if (status == kStatusOk && readableStateRecord(record)) reply = liveAudioSnapshot(record, describe());
//     else reply = unavailableAudioSnapshot(++sequence, clock.monotonicMicros(), describe());

#include <cstddef>
#include <cstdint>
#include <span>

#include "native/vexo_webrtc_native/abi/engine_abi.h"
#include "platform/value/value.h"

namespace vexo_webrtc {

using StateRecordView = std::span<const std::byte, vexo_webrtc_native::abi::state_record::kSize>;

// True when the record carries the one version whose layout the plugin reads.
bool readableStateRecord(StateRecordView record);

// Values stand only where the record's valid-field mask says so (0 included); at most the first 32
// pending operations are read, whatever count the engine reports.
vexo::value::Value liveAudioSnapshot(StateRecordView record, vexo::value::Value backend);

vexo::value::Value unavailableAudioSnapshot(std::uint64_t sequence, std::int64_t monotonicMicros,
                                            vexo::value::Value backend);

}  // namespace vexo_webrtc
