#include "apps/vexo/session/microphone_recording_levels.h"

#include <gtest/gtest.h>

#include <QtEndian>
#include <cmath>
#include <limits>
#include <variant>

#include "platform/errors/errors.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

// A WAV of `frames` frames of silence, with `samples` (index among all interleaved samples, value)
// set; `lengthDelta` bytes more or fewer than the format asks for.
QByteArray wav(qint64 frames, int channels, std::vector<std::pair<qint64, qint16>> samples = {},
               qint64 lengthDelta = 0) {
    QByteArray bytes(44 + 2 * channels * frames + lengthDelta, '\0');
    bytes.replace(0, 4, "RIFF");
    for (const auto &[index, value] : samples) {
        qToLittleEndian<qint16>(value, bytes.data() + 44 + 2 * index);
    }
    return bytes;
}

const double halfScale = (20 * std::log10(0.5) + 60) / 60;

TEST(MicrophoneRecordingLevels, OneMeterPositionPerHundredMillisecondsOfTheRecording) {
    struct Case {
        const char *name;
        int rate;
        int channels;
        async::Duration duration;
        QByteArray bytes;
        std::variant<std::vector<double>, const char *> expected;
    };
    const std::vector<double> silence50(50, 0.0);
    std::vector<double> peakInFourth(50, 0.0);
    peakInFourth[3] = halfScale;
    const std::vector<Case> cases{
        {"five seconds at 8000 Hz", 8000, 1, 5000ms, wav(40000, 1), silence50},
        {"one millisecond", 8000, 1, 1ms, wav(8, 1, {{7, 16384}}), std::vector<double>{halfScale}},
        {"a peak of 16384", 8000, 1, 100ms, wav(800, 1, {{400, 16384}}), std::vector<double>{halfScale}},
        {"a negative peak counts by its size", 8000, 1, 100ms, wav(800, 1, {{0, -16384}}),
         std::vector<double>{halfScale}},
        {"full scale", 8000, 1, 100ms, wav(800, 1, {{1, -32768}}), std::vector<double>{1.0}},
        {"a peak of 32 is below the floor", 8000, 1, 100ms, wav(800, 1, {{5, 32}}), std::vector<double>{0.0}},
        // Frame 2400 opens the fourth bucket; its second channel is sample 4801.
        {"the second channel of a bucket's first frame", 8000, 2, 5000ms, wav(40000, 2, {{4801, 16384}}),
         peakInFourth},
        {"the last frame of a bucket stays in it", 8000, 1, 200ms, wav(1600, 1, {{799, 16384}}),
         std::vector<double>{halfScale, 0.0}},
        {"a shorter last bucket", 48000, 1, 150ms, wav(7200, 1, {{7199, 16384}}),
         std::vector<double>{0.0, halfScale}},
        {"7999 Hz", 7999, 1, 100ms, wav(799, 1), "Invalid bounded microphone recording format"},
        {"48001 Hz", 48001, 1, 100ms, wav(4800, 1), "Invalid bounded microphone recording format"},
        {"no channel", 8000, 0, 100ms, wav(800, 0), "Invalid bounded microphone recording format"},
        {"three channels", 8000, 3, 100ms, wav(800, 3), "Invalid bounded microphone recording format"},
        {"less than a millisecond", 8000, 1, 999us, wav(7, 1), "Invalid bounded microphone recording format"},
        {"5001 ms", 8000, 1, 5001ms, wav(40008, 1), "Invalid bounded microphone recording format"},
        {"one byte short", 8000, 1, 5000ms, wav(40000, 1, {}, -1),
         "Microphone recording PCM length mismatch"},
        {"one byte long", 8000, 2, 100ms, wav(800, 2, {}, 1), "Microphone recording PCM length mismatch"},
        {"the header alone", 8000, 1, 100ms, wav(0, 1), "Microphone recording PCM length mismatch"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RtcMicrophoneRecording recording(c.bytes, c.rate, c.channels, c.duration);
        if (const auto *levels = std::get_if<std::vector<double>>(&c.expected)) {
            const std::vector<double> built = buildMicrophoneRecordingLevels(recording);
            ASSERT_EQ(built.size(), levels->size());
            for (std::size_t i = 0; i < built.size(); ++i) EXPECT_NEAR(built[i], (*levels)[i], 1e-12) << i;
        } else {
            try {
                buildMicrophoneRecordingLevels(recording);
                ADD_FAILURE() << "no error";
            } catch (const FormatError &error) {
                EXPECT_EQ(error.message(), QString::fromUtf8(std::get<const char *>(c.expected)));
            }
        }
    }
}

TEST(MicrophoneMeterLevel, SixtyDecibelsOfTheLinearAmplitude) {
    struct Case {
        double amplitude;
        double level;
    };
    for (const Case &c : std::initializer_list<Case>{{std::numeric_limits<double>::quiet_NaN(), 0},
                                                     {std::numeric_limits<double>::infinity(), 0},
                                                     {-std::numeric_limits<double>::infinity(), 0},
                                                     {0.001, 0},
                                                     {-0.5, 0},
                                                     {0.1, 2.0 / 3},
                                                     {1, 1},
                                                     {2, 1}}) {
        SCOPED_TRACE(c.amplitude);
        EXPECT_NEAR(microphoneMeterLevel(c.amplitude), c.level, 1e-12);
    }
}

}  // namespace
}  // namespace vexo
