#pragma once

// What the recording player shows and what it asks of the workspace host's recording controller:
// the playback state the controller publishes, and the operations a details view and the player
// call. One controller serves every details view of a session; the views never load or play audio
// themselves.
//
//     controller.states().listen(lifetime, [](const VexoCallRecordingPlaybackState &s) { ... });
//     controller.open({.callId = 42, .url = address});   // loading, then ready or failed
//     controller.togglePlayback();                        // audio errors reach the caller

#include <QString>
#include <optional>

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "platform/time/date_time.h"
#include "vexo_ui/history/presentation/vexo_call_recording_reference.h"

namespace vexo {

enum class VexoCallRecordingPlaybackPhase { idle, loading, ready, playing, paused, failed };

struct VexoCallRecordingPlaybackState {
    VexoCallRecordingPlaybackPhase phase = VexoCallRecordingPlaybackPhase::idle;
    Duration position = {};
    // The recording's length; zero while unknown.
    Duration duration = {};
    // Set in the failed phase.
    std::optional<QString> errorMessage = {};
    friend bool operator==(const VexoCallRecordingPlaybackState &,
                           const VexoCallRecordingPlaybackState &) = default;
};

class VexoCallRecordingPlaybackController {
public:
    virtual ~VexoCallRecordingPlaybackController() = default;

    virtual const VexoCallRecordingPlaybackState &state() const = 0;
    // Replay-latest: a new listener first gets the current state.
    virtual async::Stream<VexoCallRecordingPlaybackState> states() const = 0;

    // Completes when the load has ended; a reference equal to the loaded one is not loaded again.
    virtual async::Future<void> open(VexoCallRecordingReference reference) = 0;
    // Forgets the loaded recording and publishes idle.
    virtual async::Future<void> close() = 0;
    // Errors of the audio player are not caught.
    virtual void togglePlayback() = 0;
    virtual void stop() = 0;
    virtual void seek(Duration position) = 0;
    // Saves the loaded recording; completes when saving has finished, fails with its error.
    virtual async::Future<void> downloadLoadedRecording() = 0;
};

}  // namespace vexo
