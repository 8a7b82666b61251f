#include "client_operator/status/client_operator_status_retry_policy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

TEST(ClientOperatorStatusRetryPolicy, DefaultsToFiveAttemptsFromOneSecondUpToTwenty) {
    const ClientOperatorStatusRetryPolicy policy;
    EXPECT_EQ(policy.maxAttempts(), 5);
    EXPECT_EQ(policy.initialDelay(), 1s);
    EXPECT_EQ(policy.maxDelay(), 20s);
    EXPECT_EQ(policy.backoffMultiplier(), 2.0);
    EXPECT_EQ(policy.jitterRatio(), 0.2);
}

TEST(ClientOperatorStatusRetryPolicy, RefusesWhatCannotBeARetrySeries) {
    struct Case {
        const char *name;
        ClientOperatorStatusRetryPolicyFields fields;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    for (const Case &c : std::initializer_list<Case>{
             {"no attempt", {.maxAttempts = 0}},
             {"negative initial delay", {.initialDelay = -1us}},
             {"cap below the first wait", {.initialDelay = 2s, .maxDelay = 1s}},
             {"shrinking waits", {.backoffMultiplier = 0.5}},
             {"multiplier NaN", {.backoffMultiplier = nan}},
             {"multiplier infinite", {.backoffMultiplier = infinity}},
             {"jitter above one", {.jitterRatio = 1.5}},
             {"negative jitter", {.jitterRatio = -0.1}},
             {"jitter NaN", {.jitterRatio = nan}},
         }) {
        SCOPED_TRACE(c.name);
        try {
            ClientOperatorStatusRetryPolicy policy(c.fields);
            ADD_FAILURE() << "accepted";
        } catch (const ArgumentError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("Operator status retry policy is invalid."));
        }
    }
}

TEST(ClientOperatorStatusRetryPolicy, AcceptsTheEdgesOfEachBound) {
    EXPECT_NO_THROW(ClientOperatorStatusRetryPolicy({.maxAttempts = 1,
                                                     .initialDelay = 0us,
                                                     .maxDelay = 0us,
                                                     .backoffMultiplier = 1.0,
                                                     .jitterRatio = 0.0}));
    EXPECT_NO_THROW(ClientOperatorStatusRetryPolicy({.jitterRatio = 1.0}));
}

TEST(ClientOperatorStatusRetryDelay, DoublesFromTheInitialDelayAndSpreadsByTheJitter) {
    const ClientOperatorStatusRetryPolicy policy;
    struct Case {
        int attempt;
        double r;
        Duration wait;
    };
    for (const Case &c : std::initializer_list<Case>{
             {0, 0.5, 0us},
             {1, 0.9, 0us},
             {2, 0.5, 1s},
             {3, 0.5, 2s},
             {4, 0.5, 4s},
             {5, 0.5, 8s},
             {2, 0.0, 800ms},
             {2, 0.75, 1100ms},
             {2, 1.0, 1200ms},
             {2, -3.0, 800ms},
             {2, 7.0, 1200ms},
             {7, 0.5, 20s},
             {7, 1.0, 24s},
             {400, 0.5, 20s},
         }) {
        SCOPED_TRACE(testing::Message() << "attempt " << c.attempt << " r " << c.r);
        EXPECT_EQ(delayFor(policy, c.attempt, c.r), c.wait);
    }
}

TEST(ClientOperatorStatusRetryDelay, RoundsToWholeMicroseconds) {
    const ClientOperatorStatusRetryPolicy policy(
        {.initialDelay = 3us, .maxDelay = 1s, .backoffMultiplier = 1.5, .jitterRatio = 0.0});
    EXPECT_EQ(delayFor(policy, 3, 0.5), 5us);  // 4.5 rounds away from zero
    EXPECT_EQ(delayFor(policy, 4, 0.5), 7us);  // 6.75
}

}  // namespace
}  // namespace vexo
