#pragma once

// One signal path searched for a tone marker: a single sine tone played in a fixed rhythm (on
// 0-120 ms, 200-440 ms and 560-680 ms, then off until 1800 ms). The path is cut into 40 ms windows
// every 20 ms, each window is judged for the tone, the rhythm is looked for at every window, and
// matches less than 500 ms apart are merged. Two merged matches at or above the minimum confidence
// detect the expected tone marker.
//
//     auto frequency = toneMarkerFrequency("tone_b");   // 1950 Hz
//     auto analysis = analyseToneCadenceChannel(samples, 44100, "tone_b", *frequency, 6.3, 0);

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/audio_marker/decoder/audio_marker_channel_analysis.h"
#include "runner/audio_marker/decoder/decoder_abort.h"
#include "runner/audio_marker/decoder/marker_frame_decoder.h"

namespace vexo::audio_marker {

struct ToneWindow {
    bool present = false;
    double neighbourRatio = 0;  // tone power over the stronger of the powers 100 Hz either side
    double power = 0;
    bool operator==(const ToneWindow &) const = default;
};

struct ToneCadenceMatch {
    uint64_t windowIndex = 0;  // the pattern's first window
    double confidence = 0;
    bool operator==(const ToneCadenceMatch &) const = default;
};

inline constexpr uint64_t toneCadenceWindows = 89;
inline constexpr uint64_t toneCadenceMergeWindows = 25;

// The frequency of "tone_a", "tone_b" or "tone_c"; nothing for any other id.
std::optional<double> toneMarkerFrequency(std::string_view markerId);

// Window length and hop in samples: 40 ms and 20 ms, at least one sample each.
uint64_t toneWindowLength(int32_t sampleRate);
uint64_t toneWindowHop(int32_t sampleRate);

// Goertzel power over every sample of start .. start+count-1 under a Hann window; 0 for fewer
// than two samples.
double goertzelPowerHann(Samples samples, uint64_t start, uint64_t count, double frequencyHz,
                         int32_t sampleRate);

ToneWindow measureToneWindow(Samples samples, uint64_t start, uint64_t count, double frequencyHz,
                             int32_t sampleRate);
std::vector<ToneWindow> measureToneWindows(Samples samples, int32_t sampleRate, double frequencyHz);

// The rhythm starting at window i (which needs windows i .. i+88).
std::optional<ToneCadenceMatch> matchToneCadence(const std::vector<ToneWindow> &windows, uint64_t i);

// Adds a match to the merged list: a match less than 25 windows after the last one takes its place
// only when strictly stronger.
void mergeToneCadenceMatch(std::vector<ToneCadenceMatch> &matches, ToneCadenceMatch match);

AudioMarkerChannelAnalysis analyseToneCadenceChannel(Samples samples, int32_t sampleRate,
                                                     const std::string &expectedMarkerId, double frequencyHz,
                                                     double minimumConfidenceRatio, uint64_t signalPathIndex,
                                                     DecoderAbort abort = nullptr);

}  // namespace vexo::audio_marker
