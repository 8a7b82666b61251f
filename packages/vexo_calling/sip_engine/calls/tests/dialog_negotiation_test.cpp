#include "vexo_calling/sip_engine/calls/dialog_negotiation.h"

#include <gtest/gtest.h>

#include <set>

#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

struct GlareRange {
    const char *name;
    int attempt;
    bool ownsCallId;
    std::optional<QString> retryAfter;
    Duration lowest;
    Duration highest;
};

// Over many draws every delay is a multiple of 10 ms inside the range, and both ends are met.
TEST(GlareRetryDelayTest, DrawsMultiplesOfTenMillisecondsAcrossItsRange) {
    const GlareRange cases[] = {
        {"answering side", 0, false, std::nullopt, 0ms, 2000ms},
        {"answering side, last retry", 3, false, std::nullopt, 0ms, 2000ms},
        {"side that made the Call-ID", 0, true, std::nullopt, 2100ms, 4000ms},
        {"Retry-After 5", 1, true, QStringLiteral("5"), 7100ms, 9000ms},
        {"Retry-After with a comment and a parameter", 0, false, QStringLiteral(" 3 (busy);duration=60"),
         3000ms, 5000ms},
        {"Retry-After without delta-seconds", 0, false, QStringLiteral("soon"), 0ms, 2000ms},
        {"Retry-After just below the limit", 0, false, QStringLiteral("2147479"), 2147479s,
         2147479s + 2000ms},
    };
    for (const GlareRange &c : cases) {
        SCOPED_TRACE(c.name);
        QRandomGenerator random(7);
        std::set<Duration> seen;
        for (int draw = 0; draw < 3000; ++draw) {
            const std::optional<Duration> delay =
                glareRetryDelay(c.attempt, c.ownsCallId, random, c.retryAfter);
            ASSERT_TRUE(delay.has_value());
            ASSERT_EQ(delay->count() % 10000, 0);
            seen.insert(*delay);
        }
        EXPECT_EQ(*seen.begin(), c.lowest);
        EXPECT_EQ(*seen.rbegin(), c.highest);
    }
}

TEST(GlareRetryDelayTest, GivesNoRetryFromTheFifthGlareOnOrForAnOverlongRetryAfter) {
    const struct {
        const char *name;
        int attempt;
        std::optional<QString> retryAfter;
    } cases[] = {
        {"fifth 491", 4, std::nullopt},
        {"later still", 9, QStringLiteral("1")},
        {"Retry-After at the limit", 0, QStringLiteral("2147480")},
        {"Retry-After far above it", 0, QStringLiteral("4294967296")},
        {"Retry-After too long for an integer", 0, QStringLiteral("99999999999999999999999")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QRandomGenerator random(7);
        for (const bool owns : {false, true})
            EXPECT_EQ(glareRetryDelay(c.attempt, owns, random, c.retryAfter), std::nullopt);
    }
}

}  // namespace
}  // namespace vexo
