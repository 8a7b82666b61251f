#pragma once

// The values of the five-second microphone recording: its snapshots while it runs and the finished
// recording.
//   - A snapshot names the native recording by its generation (positive) and carries the levels as
//     linear amplitudes 0..1 before and after the engine's audio processing, when it has them.
//   - A finished recording is a canonical WAV file (a 44-byte RIFF/WAVE header, then 16-bit signed
//     little-endian PCM, channels interleaved) with its format. It owns its bytes: the constructor
//     copies them into a buffer of its own, which its copies share and which
//     overwriteWithZeros() wipes for all of them at once.
//
//     RtcMicrophoneRecording recording(wav, 48000, 1, 5s);
//     player.play(recording.wavCopy());
//     recording.overwriteWithZeros();   // every copy of `recording` now reads zeros

#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/async/scheduler.h"
#include "vexo_calling/contracts/enum_names.h"

namespace vexo {

enum class RtcMicrophoneRecordingStatus { starting, recording, ready, failed, stopped };

template <>
struct EnumNames<RtcMicrophoneRecordingStatus> {
    static constexpr std::string_view type = "RtcMicrophoneRecordingStatus";
    static constexpr std::array<std::string_view, 5> values{"starting", "recording", "ready", "failed",
                                                            "stopped"};
};

struct RtcMicrophoneRecordingSnapshot {
    qint64 generation = 0;
    RtcMicrophoneRecordingStatus status = RtcMicrophoneRecordingStatus::starting;
    async::Duration duration{0};  // recorded so far
    std::optional<double> inputLevel;
    std::optional<double> processedLevel;
    std::optional<QString> profile;  // the capture profile the engine used

    friend bool operator==(const RtcMicrophoneRecordingSnapshot &,
                           const RtcMicrophoneRecordingSnapshot &) = default;
};

class RtcMicrophoneRecording {
public:
    RtcMicrophoneRecording(const QByteArray &wav, int sampleRate, int channelCount, async::Duration duration);

    // The bytes themselves, shared with this recording: read them, never write through them.
    const QByteArray &wav() const { return wav_; }
    // A copy of the bytes in a buffer of its own, for whoever must keep them beyond this recording.
    QByteArray wavCopy() const;
    int sampleRate() const { return sampleRate_; }
    int channelCount() const { return channelCount_; }
    async::Duration duration() const { return duration_; }

    // Overwrites every byte of the shared buffer with zero: a dropped recording leaves no sound behind.
    void overwriteWithZeros() const;

private:
    QByteArray wav_;
    int sampleRate_;
    int channelCount_;
    async::Duration duration_;
};

}  // namespace vexo
