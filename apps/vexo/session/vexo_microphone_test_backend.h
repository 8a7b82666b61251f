#pragma once

// The microphone test and recording backend over the native audio plugin. It talks through a channel
// client of its own (its requests numbered from 1, apart from the media engine's) and never listens
// to the plugin's transition events, which belong to the media engine alone. Answers become the
// contract values; failures become RtcMicrophoneTestException:
//   - no plugin on the channel: unsupported;
//   - the plugin's codes "unsupported", "microphone_busy" and "microphone_stale_generation":
//     unsupported, busy and stale; any other code: failed (with the plugin's message);
//   - a reply outside the protocol or one that proves nothing (VexoWebRtcProtocolException, format
//     errors) passes unchanged.
// discardRecording() and stopTest() count a stale generation as already ended.
//
//     auto backend = createVexoMicrophoneTestBackend(engine.messenger());
//     const RtcMicrophoneRecordingSnapshot started = co_await backend->startRecording();
//
// Use it on the engine's thread; the messenger must outlive it.

#include <memory>

#include "platform/engine/binary_messenger.h"
#include "vexo_calling/media/rtc_microphone_test_backend.h"

namespace vexo {

std::shared_ptr<RtcMicrophoneBackend> createVexoMicrophoneTestBackend(engine::BinaryMessenger &messenger);

}  // namespace vexo
