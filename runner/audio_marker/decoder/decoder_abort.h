#pragma once

// The caller's optional request to stop a decode early: the owner of a running decode (the probe,
// when it is being destroyed) sets the flag from another thread, and the decoder looks at it at
// each scan position and each candidate. Nothing else sets it, so a decode that is not stopped
// behaves as if the flag did not exist.
//
//     std::atomic<bool> stop{false};
//     auto result = decodeAudioMarker(paths, 48000, std::nullopt, 4.0, &stop);

#include <atomic>

namespace vexo::audio_marker {

using DecoderAbort = const std::atomic<bool> *;

inline bool abortRequested(DecoderAbort abort) {
    return abort != nullptr && abort->load(std::memory_order_relaxed);
}

}  // namespace vexo::audio_marker
