// The decoder on recordings that sox made (tests/data/make-marker-recordings.sh, run by the
// test fixture before these tests): marker_b twice as played, resampled, through G.711, in noise,
// quieter and clipped; tone_b in its rhythm twice; silence and speech-like noise.

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runner/audio_marker/decoder/audio_marker_decoder.h"
#include "runner/audio_marker/decoder/testing/wav_reader.h"

namespace vexo::audio_marker {
namespace {

constexpr double minimumConfidence = 4.0;

struct Recording {
    const char *file;
    std::optional<std::string> expected;
    const char *status;
    const char *marker;      // nullptr: nothing detected
    int consistentFrames;    // of the reported path
    double confidenceAbove;  // the detection's confidence is above this
};

TEST(MarkerRecordings, DecodeWithTheirExpectedStatus) {
    const std::vector<Recording> recordings{
        {"marker_b_48k.wav", "marker_b", "detected_expected", "marker_b", 2, 500},
        {"marker_b_48k.wav", std::nullopt, "detected_marker", "marker_b", 2, 500},
        {"marker_b_48k.wav", "marker_c", "detected_different_marker", "marker_b", 2, 500},
        {"marker_b_44k.wav", "marker_b", "detected_expected", "marker_b", 2, 400},
        {"marker_b_alaw_44k.wav", "marker_b", "detected_expected", "marker_b", 2, 350},
        {"marker_b_ulaw_44k.wav", "marker_b", "detected_expected", "marker_b", 2, 350},
        {"marker_b_noise_20db.wav", "marker_b", "detected_expected", "marker_b", 2, 200},
        {"marker_b_quiet_20db.wav", "marker_b", "detected_expected", "marker_b", 2, 500},
        {"marker_b_clipped_10db.wav", "marker_b", "detected_expected", "marker_b", 2, 500},
        {"marker_b_48k.wav", "tone_b", "tone_cadence_not_found", nullptr, 0, 0},
        {"tone_b_two_cadences_44k.wav", "tone_b", "detected_expected", "tone_b", 2, 1e8},
        {"tone_b_two_cadences_44k.wav", "tone_a", "tone_cadence_not_found", nullptr, 0, 0},
        {"tone_b_two_cadences_44k.wav", "marker_b", "preamble_not_found", nullptr, 0, 0},
        {"silence_44k.wav", "marker_b", "preamble_not_found", nullptr, 0, 0},
        {"silence_44k.wav", "tone_b", "tone_cadence_not_found", nullptr, 0, 0},
        {"speech_like_44k.wav", "marker_b", "preamble_not_found", nullptr, 0, 0},
        {"speech_like_44k.wav", "tone_b", "tone_cadence_not_found", nullptr, 0, 0},
    };
    for (const Recording &r : recordings) {
        SCOPED_TRACE(::testing::Message() << r.file << ", expecting " << r.expected.value_or("nothing"));
        const testing::WavAudio audio =
            testing::readWavFile(std::string(VEXO_MARKER_RECORDINGS_DIR "/") + r.file);
        ASSERT_EQ(audio.error, "");
        const AudioMarkerDecodeResult result =
            decodeAudioMarker(audio.channels, audio.sampleRate, r.expected, minimumConfidence);
        EXPECT_EQ(result.status, r.status);
        EXPECT_EQ(result.counters.consistentFrameCount.value(), r.consistentFrames);
        ASSERT_EQ(result.marker.has_value(), r.marker != nullptr);
        if (!r.marker) continue;
        EXPECT_EQ(result.marker->markerId, r.marker);
        EXPECT_EQ(result.winningSignalPath, 0);
        // libm may differ in the last bits between platforms: the bound leaves room for it.
        EXPECT_GT(result.marker->confidenceRatio, r.confidenceAbove);
    }
}

}  // namespace
}  // namespace vexo::audio_marker
