#include "runner/audio_marker/decoder/saturating_count.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vexo::audio_marker {
namespace {

TEST(SaturatingCount, StopsAtTheLargest32BitValue) {
    SaturatingCount count(2147483646);
    ++count;
    EXPECT_EQ(count.value(), 2147483647);
    ++count;
    EXPECT_EQ(count.value(), 2147483647);

    struct Case {
        int64_t start, added, sum;
    };
    for (const Case &c :
         {Case{0, 5, 5}, Case{2147483000, 647, 2147483647}, Case{2147483000, 648, 2147483647},
          Case{1, INT64_MAX, 2147483647}, Case{10, -3, 7}, Case{3, -10, 0}, Case{3, INT64_MIN, 0}}) {
        SaturatingCount sum(c.start);
        sum += c.added;
        EXPECT_EQ(sum.value(), c.sum) << c.start << " + " << c.added;
    }
    SaturatingCount full(SaturatingCount::maximum);
    full += SaturatingCount(SaturatingCount::maximum);
    EXPECT_EQ(full.value(), SaturatingCount::maximum);
    EXPECT_EQ(SaturatingCount(int64_t(1) << 40).value(), SaturatingCount::maximum);
    EXPECT_EQ(SaturatingCount(-4).value(), 0);
    SaturatingCount none;
    --none;
    EXPECT_EQ(none.value(), 0);
}

}  // namespace
}  // namespace vexo::audio_marker
