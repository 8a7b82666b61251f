#include "vexo_calling/sip_engine/calls/glare_retry.h"

#include <gtest/gtest.h>

#include <set>

namespace vexo {
namespace {

using namespace std::chrono_literals;

// Every delay that 2000 draws give, in milliseconds.
std::set<qint64> drawnDelays(int attempt, bool ownsCallId, const std::optional<QString> &retryAfter) {
    QRandomGenerator random(11);
    std::set<qint64> delays;
    for (int i = 0; i < 2000; ++i) {
        const std::optional<Duration> delay = glareRetryDelay(attempt, ownsCallId, random, retryAfter);
        if (!delay) {
            ADD_FAILURE() << "no delay";
            return {};
        }
        delays.insert(std::chrono::duration_cast<std::chrono::milliseconds>(*delay).count());
        EXPECT_EQ(*delay % 10ms, Duration::zero());
    }
    return delays;
}

TEST(GlareRetryDelay, DrawsInStepsOf10MsAboveAnyRetryAfter) {
    struct Case {
        const char *name;
        bool ownsCallId;
        std::optional<QString> retryAfter;
        qint64 lowest;
        qint64 highest;
    };
    for (const Case &c : {
             Case{"owner of the Call-ID", true, std::nullopt, 2100, 4000},
             Case{"the other side", false, std::nullopt, 0, 2000},
             Case{"Retry-After 5", true, QString("5"), 7100, 9000},
             Case{"Retry-After with a comment and a duration", true, QString(" 5 (busy);duration=60"), 7100,
                  9000},
             Case{"Retry-After without digits counts as none", true, QString("soon"), 2100, 4000},
             Case{"the largest Retry-After still retried", false, QString("2147479"), 2147479000, 2147481000},
         }) {
        SCOPED_TRACE(c.name);
        const std::set<qint64> delays = drawnDelays(0, c.ownsCallId, c.retryAfter);
        ASSERT_FALSE(delays.empty());
        EXPECT_EQ(*delays.begin(), c.lowest);
        EXPECT_EQ(*delays.rbegin(), c.highest);
        EXPECT_EQ(delays.size(), static_cast<std::size_t>((c.highest - c.lowest) / 10 + 1));
    }
}

TEST(GlareRetryDelay, GivesUpAfterFourRetriesOrOnAHugeRetryAfter) {
    QRandomGenerator random(3);
    EXPECT_TRUE(glareRetryDelay(3, true, random, std::nullopt));
    EXPECT_FALSE(glareRetryDelay(4, true, random, std::nullopt));
    EXPECT_FALSE(glareRetryDelay(9, false, random, std::nullopt));
    EXPECT_FALSE(glareRetryDelay(0, true, random, QString("2147480")));
    EXPECT_FALSE(glareRetryDelay(0, true, random, QString("99999999999999999999999")));
    EXPECT_TRUE(glareRetryDelay(1, true, random, std::nullopt, 2));
    EXPECT_FALSE(glareRetryDelay(2, true, random, std::nullopt, 2));
}

}  // namespace
}  // namespace vexo
