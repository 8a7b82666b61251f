#pragma once

// A recording controller for tests: it records every call, publishes the states a test scripts,
// and leaves each open, close and download pending until the test settles it.
//
//     FakeRecordingController controller;
//     controller.publish({.phase = VexoCallRecordingPlaybackPhase::ready, .duration = 5s});
//     player.press download ...;  controller.downloads.front().completeError(IoError("disk"));

#include <QList>
#include <deque>
#include <functional>

#include "vexo_ui/history/presentation/vexo_call_recording_playback.h"

namespace vexo {

class FakeRecordingController final : public VexoCallRecordingPlaybackController {
public:
    FakeRecordingController()
        : states_(async::StreamController<VexoCallRecordingPlaybackState>::replayLatest(
              async::Delivery::synchronous, state_)) {}

    const VexoCallRecordingPlaybackState &state() const override { return state_; }
    async::Stream<VexoCallRecordingPlaybackState> states() const override { return states_.stream(); }

    // Publishes even an equal state: the player must cope with repeats.
    void publish(VexoCallRecordingPlaybackState state) {
        state_ = std::move(state);
        states_.add(state_);
    }

    async::Future<void> open(VexoCallRecordingReference reference) override {
        opened.append(reference);
        return opens.emplace_back().future();
    }
    async::Future<void> close() override {
        ++closeCount;
        return closes.emplace_back().future();
    }
    void togglePlayback() override {
        ++toggleCount;
        if (onToggle) onToggle();
    }
    void stop() override { ++stopCount; }
    void seek(Duration position) override { seeks.append(position); }
    async::Future<void> downloadLoadedRecording() override { return downloads.emplace_back().future(); }

    QList<VexoCallRecordingReference> opened;
    int closeCount = 0;
    int toggleCount = 0;
    int stopCount = 0;
    QList<Duration> seeks;
    // Runs inside togglePlayback(), for instance to throw what an audio player would.
    std::function<void()> onToggle;
    std::deque<async::Completer<void>> opens;
    std::deque<async::Completer<void>> closes;
    std::deque<async::Completer<void>> downloads;

private:
    VexoCallRecordingPlaybackState state_;
    async::StreamController<VexoCallRecordingPlaybackState> states_;
};

}  // namespace vexo
