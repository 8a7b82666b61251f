#include "vexo_calling/media/rtc_microphone_recording.h"

#include <cstring>

namespace vexo {

namespace {

// A buffer allocated here, never one that borrows static or foreign memory, so that it can be wiped.
QByteArray ownedCopy(const QByteArray &bytes) {
    QByteArray copy(bytes.size(), Qt::Uninitialized);
    if (!bytes.isEmpty()) std::memcpy(copy.data(), bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return copy;
}

}  // namespace

RtcMicrophoneRecording::RtcMicrophoneRecording(const QByteArray &wav, int sampleRate, int channelCount,
                                               async::Duration duration)
    : wav_(ownedCopy(wav)), sampleRate_(sampleRate), channelCount_(channelCount), duration_(duration) {}

QByteArray RtcMicrophoneRecording::wavCopy() const {
    return ownedCopy(wav_);
}

void RtcMicrophoneRecording::overwriteWithZeros() const {
    if (wav_.isEmpty()) return;
    // Written in place, not through data(): that would detach and wipe a fresh copy instead of the
    // buffer that every copy of this recording reads. The buffer was allocated by ownedCopy().
    std::memset(const_cast<char *>(wav_.constData()), 0, static_cast<std::size_t>(wav_.size()));
}

}  // namespace vexo
