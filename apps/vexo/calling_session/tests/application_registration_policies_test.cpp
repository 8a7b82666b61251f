#include <gtest/gtest.h>

#include <vector>

#include "apps/vexo/calling_session/application_deferred_logout_policy.h"
#include "apps/vexo/calling_session/application_registration_logout_policy.h"
#include "apps/vexo/calling_session/application_sip_registration_confirmation_hub.h"
#include "platform/async/fake_scheduler.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using Type = ApplicationRegistrationRecoveryDecisionType;
using RS = RegistrationState;
using CS = SignalingConnectionState;

const DateTime t0 = DateTime::utc(2026, 3, 1, 10, 0, 0);

CallingFailure failure(TextMap details = {}) {
    return CallingFailure(QStringLiteral("registration.failed"), CallingFailureKind::registration,
                          QStringLiteral("lost"), true, std::move(details));
}

// One row: an event at t0 + `second` s, and the decision it must give.
struct Row {
    CallingEvent event;
    Type type;
    qint64 episode = 0;
    qint64 attempt = 0;
};

CallingEvent registration(int second, RS state, qint64 attempt = 0,
                          std::optional<CallingFailure> failed = {}) {
    RegistrationChangedEvent event;
    event.occurredAt = t0.add(std::chrono::seconds(second));
    event.current = {.state = state, .failure = std::move(failed), .recoveryAttempt = attempt};
    return event;
}

CallingEvent connection(int second, CS state, qint64 attempt = 0, std::optional<CallingFailure> failed = {}) {
    SignalingConnectionChangedEvent event;
    event.occurredAt = t0.add(std::chrono::seconds(second));
    event.current = {.state = state, .recoveryAttempt = attempt, .failure = std::move(failed)};
    return event;
}

void play(ApplicationRegistrationLogoutPolicy &policy, const std::vector<Row> &rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i);
        const auto decision = policy.decide(rows[i].event);
        EXPECT_EQ(decision.type, rows[i].type);
        if (rows[i].type == Type::none) {
            EXPECT_EQ(decision, ApplicationRegistrationRecoveryDecision::none);
        } else {
            EXPECT_EQ(decision.episode, rows[i].episode);
            EXPECT_EQ(decision.attempt, rows[i].attempt);
            EXPECT_EQ(decision.at, occurredAtOf(rows[i].event));
        }
    }
}

TEST(ApplicationRegistrationLogoutPolicyTest, ConnectionRecoveryExhaustsAtTheLimitAndThenStaysQuiet) {
    ApplicationRegistrationLogoutPolicy policy;
    policy.arm(3);
    play(policy, {
                     {connection(1, CS::reconnecting, 1), Type::started, 1, 1},
                     {connection(2, CS::reconnecting, 2), Type::none},
                     {connection(3, CS::reconnecting, 3), Type::none},
                     {connection(4, CS::disconnected, 3, failure()), Type::exhausted, 1, 3},
                     {connection(5, CS::reconnecting, 4), Type::none},
                     {registration(6, RS::recovering, 4, failure()), Type::none},
                     {registration(7, RS::registered), Type::none},
                 });
    const auto exhausted = [&] {
        policy.rearm();
        return policy.decide(connection(8, CS::disconnected, 5, failure()));
    }();
    EXPECT_EQ(exhausted.type, Type::exhausted);
    EXPECT_EQ(exhausted.limit, 3);
    EXPECT_EQ(exhausted.episodeStartedAt, t0.add(std::chrono::seconds(1)));
}

TEST(ApplicationRegistrationLogoutPolicyTest,
     AFailedRecoveryAtTheLimitAsTheFirstEventExhaustsWithoutStarting) {
    ApplicationRegistrationLogoutPolicy policy;
    policy.arm(5);
    play(policy, {{registration(1, RS::recovering, 5, failure()), Type::exhausted, 1, 5}});
}

TEST(ApplicationRegistrationLogoutPolicyTest, RegisteredEndsAnEpisodeWithItsHighestAttempt) {
    ApplicationRegistrationLogoutPolicy policy;
    policy.arm(5);
    play(policy, {
                     {registration(1, RS::registered), Type::none},
                     {connection(2, CS::disconnected, 1), Type::started, 1, 1},
                     {registration(3, RS::recovering, 3), Type::none},
                     {connection(4, CS::reconnecting, 2), Type::none},
                     {registration(5, RS::registered), Type::recovered, 1, 3},
                     {registration(6, RS::registered), Type::none},
                     {registration(7, RS::recovering, 1), Type::started, 2, 1},
                 });
}

TEST(ApplicationRegistrationLogoutPolicyTest, A403IsReportedOnceEvenAfterExhaustion) {
    const auto refused = failure({{QStringLiteral("statusCode"), QStringLiteral(" 403 ")}});
    ApplicationRegistrationLogoutPolicy policy;
    policy.arm(1);
    play(
        policy,
        {
            {registration(1, RS::failed, 0, failure({{QStringLiteral("statusCode"), QStringLiteral("401")}})),
             Type::none},
            {connection(2, CS::disconnected, 1, failure()), Type::exhausted, 1, 1},
            {registration(3, RS::failed, 0, refused), Type::forbidden, 1, 1},
            {registration(4, RS::failed, 0, refused), Type::none},
        });
}

TEST(ApplicationRegistrationLogoutPolicyTest, DecidesOnlyWhileArmed) {
    ApplicationRegistrationLogoutPolicy policy;
    play(policy, {{connection(1, CS::reconnecting, 1), Type::none}});
    policy.arm(2);
    play(policy, {{connection(2, CS::reconnecting, 1), Type::started, 1, 1}});
    policy.disarm();
    play(policy, {{connection(3, CS::disconnected, 2, failure()), Type::none}});
    policy.arm(2);
    // The count of episodes survives disarming.
    play(policy, {{connection(4, CS::reconnecting, 1), Type::started, 2, 1}});
}

TEST(ApplicationRegistrationLogoutPolicyTest, ArmingBelowOneNamesTheLimitAndChangesNothing) {
    ApplicationRegistrationLogoutPolicy policy;
    policy.arm(4);
    try {
        policy.arm(0);
        FAIL() << "armed with 0";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.name(), QStringLiteral("maxRecoveryAttempts"));
    }
    EXPECT_TRUE(policy.armed());
    EXPECT_EQ(policy.limit(), 4);
}

TEST(ApplicationDeferredLogoutPolicyTest, DefersOnceAndExecutesTheFirstReasonOnce) {
    using LT = ApplicationLogoutDecisionType;
    ApplicationDeferredLogoutPolicy policy;
    const auto a = QStringLiteral("SIP recovery exhausted");
    const auto b = QStringLiteral("REGISTER 403");
    struct Step {
        std::function<ApplicationLogoutDecision()> act;
        ApplicationLogoutDecision expected;
    };
    const std::vector<Step> steps{
        {[&] { return policy.request(true, a); }, {LT::deferred, a}},
        {[&] { return policy.request(true, b); }, ApplicationLogoutDecision::none},
        {[&] { return policy.callsChanged(true); }, ApplicationLogoutDecision::none},
        {[&] { return policy.callsChanged(false); }, {LT::execute, a}},
        {[&] { return policy.callsChanged(false); }, ApplicationLogoutDecision::none},
        {[&] { return policy.request(false, b); }, ApplicationLogoutDecision::none},
        {[&] {
             policy.allowAgain();
             return policy.request(false, b);
         },
         {LT::execute, b}},
        {[&] {
             policy.reset();
             return policy.callsChanged(false);
         },
         ApplicationLogoutDecision::none},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i);
        const auto decision = steps[i].act();
        EXPECT_EQ(decision.type, steps[i].expected.type);
        EXPECT_EQ(decision.reason, steps[i].expected.reason);
    }
}

TEST(ApplicationSipRegistrationConfirmationHubTest, ALateListenerGetsTheLatestAndAClosedHubOnlyDone) {
    async::FakeScheduler scheduler;
    ApplicationSipRegistrationConfirmationHub hub;
    std::vector<qint64> early;
    auto first = hub.stream().listen([&](const auto &c) { early.push_back(c.revision); });
    hub.add({.revision = 3});
    EXPECT_EQ(early, (std::vector<qint64>{3}));  // synchronous
    hub.add({.revision = 4});

    std::vector<qint64> handed;
    auto direct = hub.listen([&](const auto &c) { handed.push_back(c.revision); });
    EXPECT_EQ(handed, (std::vector<qint64>{4}));  // before listen() returned
    std::vector<qint64> late;
    auto second = hub.stream().listen([&](const auto &c) { late.push_back(c.revision); });
    scheduler.runUntilIdle();
    EXPECT_EQ(late, (std::vector<qint64>{4}));

    bool closed = false;
    hub.close().then([&] { closed = true; }).ignore();
    scheduler.runUntilIdle();
    EXPECT_TRUE(closed);
    hub.add({.revision = 5});

    std::vector<qint64> atOnce;
    auto fourth = hub.listen([&](const auto &c) { atOnce.push_back(c.revision); });
    EXPECT_TRUE(atOnce.empty());  // closed: nothing handed over

    std::vector<qint64> afterClose;
    bool done = false;
    auto third = hub.stream().listen([&](const auto &c) { afterClose.push_back(c.revision); }, nullptr,
                                     [&] { done = true; });
    scheduler.runUntilIdle();
    EXPECT_TRUE(done);
    EXPECT_TRUE(afterClose.empty());
    EXPECT_EQ(early, (std::vector<qint64>{3, 4}));
}

}  // namespace
}  // namespace vexo
