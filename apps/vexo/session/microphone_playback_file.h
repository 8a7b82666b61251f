#pragma once

// createPlaybackFile: a kept microphone sample as a WAV file the audio facility can open by path.
// The file is "recording.wav" in a fresh folder "vexo-mic-playback-…" of the system's temporary
// folder, flushed to the disk before the future completes. Nothing removes it by itself: dispose()
// removes the folder with its contents, when it still exists. A sample outside 1..960,044 bytes (a
// 44-byte header and ten seconds of 48 kHz mono 16-bit samples at most) fails with ArgumentError
// "Invalid bounded microphone recording"; a write that fails removes the folder and fails with
// what went wrong.
//
//     const MicrophonePlaybackFile file = co_await createPlaybackFile(wav);
//     co_await player.open(file.path);
//     co_await file.dispose();
//
// Use on one thread; dispose() may be called more than once.

#include <QByteArray>
#include <QString>
#include <functional>

#include "platform/async/future.h"

namespace vexo {

struct MicrophonePlaybackFile {
    QString path;
    std::function<async::Future<void>()> dispose;
};

// The largest sample a playback file holds.
inline constexpr qsizetype maxMicrophonePlaybackBytes = 44 + 960'000;

async::Future<MicrophonePlaybackFile> createPlaybackFile(QByteArray bytes);

}  // namespace vexo
