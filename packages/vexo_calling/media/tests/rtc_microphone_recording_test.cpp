#include "vexo_calling/media/rtc_microphone_recording.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "vexo_calling/media/rtc_microphone_test_exception.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

bool allZero(const QByteArray &bytes) {
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char byte) { return byte == 0; });
}

TEST(RtcMicrophoneRecording, WipingReachesEveryCopyOfTheRecordingButNotTheBytesItWasMadeFrom) {
    const QByteArray received("RIFF-some-sound");
    const RtcMicrophoneRecording recording(received, 8000, 1, 5s);
    const RtcMicrophoneRecording copy = recording;
    const QByteArray shared = recording.wav();
    const QByteArray kept = recording.wavCopy();

    recording.overwriteWithZeros();

    EXPECT_EQ(copy.wav().size(), received.size());
    EXPECT_TRUE(allZero(copy.wav()));
    EXPECT_TRUE(allZero(shared));
    EXPECT_EQ(received, QByteArray("RIFF-some-sound"));
    EXPECT_EQ(kept, QByteArray("RIFF-some-sound"));
}

TEST(RtcMicrophoneRecording, BytesFromStaticMemoryAreCopiedBeforeTheyCanBeWiped) {
    const QByteArray literal = QByteArray::fromRawData("RIFF", 4);
    const RtcMicrophoneRecording recording(literal, 8000, 1, 1ms);
    recording.overwriteWithZeros();
    EXPECT_TRUE(allZero(recording.wav()));
    EXPECT_EQ(literal, QByteArray("RIFF"));
    RtcMicrophoneRecording(QByteArray(), 8000, 1, 0ms).overwriteWithZeros();
}

TEST(RtcMicrophoneTestException, NamesItsCause) {
    EXPECT_EQ(RtcMicrophoneTestException(RtcMicrophoneTestErrorCode::stale, "gone").toString(),
              "RtcMicrophoneTestException(stale): gone");
}

}  // namespace
}  // namespace vexo
