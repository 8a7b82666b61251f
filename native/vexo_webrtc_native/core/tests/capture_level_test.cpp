#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "native/vexo_webrtc_native/core/capture_source.h"

namespace {

using namespace vexo_webrtc_native::core;

// The blocks, counted from the source's start, after which a level is due for a run of blocks of
// one size.
std::vector<int> levelBlocks(std::uint64_t frames, int blocks) {
    std::vector<int> due;
    std::uint64_t before = 0;
    for (int i = 1; i <= blocks; ++i, before += frames)
        if (crossesLevelMark(before, frames)) due.push_back(i);
    return due;
}

// Ten levels a second whatever the device's block: a tone's 20 ms, PulseAudio's 10 ms segments,
// a size that does not divide 100 ms, and a block longer than 100 ms (one level per block).
TEST(CaptureLevel, IsDueOncePerHundredMillisecondsOfAudioWhateverTheBlockSize) {
    struct Case {
        std::uint64_t frames;
        int blocks;
        std::vector<int> due;
    };
    const Case cases[] = {
        {960, 15, {5, 10, 15}},  {480, 30, {10, 20, 30}},
        {1024, 15, {5, 10, 15}},  // 4800, 9600 and 14400 frames crossed in the 5th, 10th, 15th
        {1100, 9, {5, 9}},        // the marks at 4800 and 9600 frames fall in the 5th and 9th
        {9600, 3, {1, 2, 3}},
    };
    for (const Case &c : cases) EXPECT_EQ(levelBlocks(c.frames, c.blocks), c.due) << c.frames << " frames";
}

}  // namespace
