#include "apps/vexo/session/microphone_recording_levels.h"

#include <QtEndian>
#include <algorithm>
#include <cstdlib>

#include "platform/errors/errors.h"

namespace vexo {

namespace {

constexpr qint64 wavHeaderBytes = 44;
constexpr qint64 bucketsPerSecond = 10;  // one value per 100 ms

}  // namespace

std::vector<double> buildMicrophoneRecordingLevels(const RtcMicrophoneRecording &recording) {
    const qint64 rate = recording.sampleRate();
    const qint64 channels = recording.channelCount();
    const qint64 milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(recording.duration()).count();
    if (rate < 8000 || rate > 48000 || channels < 1 || channels > 2 || milliseconds < 1 ||
        milliseconds > 5000) {
        throw FormatError(QStringLiteral("Invalid bounded microphone recording format"));
    }
    const qint64 frames = rate * milliseconds / 1000;
    const QByteArray &wav = recording.wav();
    if (wav.size() != wavHeaderBytes + 2 * channels * frames) {
        throw FormatError(QStringLiteral("Microphone recording PCM length mismatch"));
    }

    const auto *pcm = reinterpret_cast<const uchar *>(wav.constData() + wavHeaderBytes);
    const qint64 buckets = (milliseconds + 99) / 100;
    std::vector<double> levels;
    levels.reserve(static_cast<std::size_t>(buckets));
    for (qint64 bucket = 0; bucket < buckets; ++bucket) {
        const qint64 first = rate * bucket / bucketsPerSecond;
        const qint64 end = std::min(rate * (bucket + 1) / bucketsPerSecond, frames);
        int peak = 0;
        for (qint64 sample = first * channels; sample < end * channels; ++sample) {
            peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(pcm + 2 * sample))));
        }
        levels.push_back(microphoneMeterLevel(peak / 32768.0));
    }
    return levels;
}

}  // namespace vexo
