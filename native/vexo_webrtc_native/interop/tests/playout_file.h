#pragma once

// What an engine in test-audio mode decoded for a call: <folder>/call-<call handle>.s16, mono
// 16-bit 48 kHz, appended block by block while audio arrives (and not while none does).

#include <QFileInfo>
#include <QString>
#include <chrono>
#include <cstdint>

#include "native/vexo_webrtc_native/interop/tests/library_call.h"
#include "testing/pulseaudio/pulse_audio_server.h"

namespace interop {

class PlayoutFile {
public:
    PlayoutFile(const QString &folder, std::uint64_t callHandle)
        : path_(folder + QStringLiteral("/call-%1.s16").arg(callHandle)) {}

    // Where the file ends now: what arrives later lies beyond it.
    qint64 end() const { return QFileInfo(path_).size(); }
    // The share of the last `window`'s blocks that carried `hz` (RecordedSound::toneBlockRatio).
    double blockRatio(double hz, std::chrono::milliseconds window) const {
        return vexo::testing::RecordedSound::lastOfRawFile(path_, window).toneBlockRatio(hz);
    }
    bool waitForTone(double hz, std::chrono::milliseconds window, double ratio,
                     std::chrono::milliseconds timeout) const {
        return eventually([&] { return blockRatio(hz, window) >= ratio; }, timeout);
    }
    // What arrived after `from` (an end() taken earlier) and a further `settle` of audio still in
    // flight then.
    vexo::testing::RecordedSound arrivedAfter(qint64 from, std::chrono::milliseconds settle) const {
        const qint64 skip = from + settle.count() * vexo::testing::PulseAudioServer::sampleRate / 1000 * 2;
        const qint64 now = end();
        if (now <= skip) return {};
        return vexo::testing::RecordedSound::lastOfRawFile(
            path_,
            std::chrono::milliseconds((now - skip) / 2 * 1000 / vexo::testing::PulseAudioServer::sampleRate));
    }

private:
    QString path_;
};

}  // namespace interop
