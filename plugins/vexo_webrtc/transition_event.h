#pragma once

// The events of the channel "com.kordel.vexo_webrtc/audio_transitions": an engine transition
// record as the map the application receives (built on the platform thread, where the call
// registry may be read), and the backend event the plugin makes itself when no engine callback
// could be attached. Every number of the engine that does not fit a signed 64-bit integer travels
// as null; generations and ids of 0 mean "none" and travel as null too.
//
//     Value event = transitionEvent(record, liveCallReference(calls, handle, generation),
//                                   clock.monotonicMicros(), clock.wallClockMicros());
//     Value backend = synthesizedBackendEvent(++eventSequence, clock.monotonicMicros(), false, true);

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/value/value.h"
#include "plugins/vexo_webrtc/call_command.h"
#include "plugins/vexo_webrtc/transition_buffer.h"

namespace vexo_webrtc {

// The reference of the call that is live (not closed) under that native handle and generation;
// nothing for handle 0 or when no such call is known.
std::optional<std::string> liveCallReference(const std::map<std::string, CallEntry> &calls,
                                             std::uint64_t callHandle, std::uint64_t callGeneration);

// The record's call handle and generation, the key of liveCallReference.
std::uint64_t transitionCallHandle(const EngineTransitionRecord &record);
std::uint64_t transitionCallGeneration(const EngineTransitionRecord &record);

// callRef: the call's reference (UTF-8), or nothing. now: the plugin's monotonic clock, against
// which the age of a capture level's samples is measured; wallClock: when it is delivered.
vexo::value::Value transitionEvent(const EngineTransitionRecord &record,
                                   const std::optional<std::string> &callRef, std::int64_t nowMonotonicMicros,
                                   std::int64_t wallClockMicros);

// available: an engine instance exists and its last status was 0; engineLinked: the library says
// a native engine is linked, which tells a failing engine from a missing one.
vexo::value::Value synthesizedBackendEvent(std::uint64_t sequence, std::int64_t nowMonotonicMicros,
                                           bool available, bool engineLinked);

}  // namespace vexo_webrtc
