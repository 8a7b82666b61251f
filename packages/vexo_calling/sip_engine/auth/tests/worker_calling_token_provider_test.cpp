#include "vexo_calling/sip_engine/auth/worker_calling_token_provider.h"

#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "vexo_calling/contracts/system_calling_scheduler.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using value::Value;

class RecordingEndpoint : public value::PortEndpoint {
public:
    void deliver(Value message) override { messages.push_back(std::move(message)); }
    std::vector<Value> messages;
};

const QString kToken = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.dynamic-secret-token");

class WorkerCallingTokenProviderTest : public ::testing::Test {
protected:
    Value response(qint64 id, qint64 generation, Value scheme = "Bearer", Value expiresAt = nullptr) {
        return Value::map({{"type", "tokenResponse"},
                           {"requestId", id},
                           {"tokenGeneration", generation},
                           {"tokenValue", kToken},
                           {"tokenScheme", scheme},
                           {"tokenExpiresAtMicros", expiresAt}});
    }
    Value failure(qint64 id, qint64 generation, Value code) {
        return Value::map({{"type", "tokenFailure"},
                           {"requestId", id},
                           {"tokenGeneration", generation},
                           {"tokenFailureCode", code}});
    }

    async::FakeScheduler scheduler_;
    SystemCallingScheduler callingScheduler_{scheduler_};
    std::shared_ptr<RecordingEndpoint> host_ = std::make_shared<RecordingEndpoint>();
    WorkerCallingTokenProvider provider_{value::PortHandle(host_), callingScheduler_};
};

TEST_F(WorkerCallingTokenProviderTest, PostsNumberedRequestsAndCompletesThemInAnyOrder) {
    auto first = provider_.requestToken(CallingTokenRequest(CallingTokenRequestReason::registration, false));
    scheduler_.advance(1s);
    auto second = provider_.requestToken(CallingTokenRequest(CallingTokenRequestReason::message, true));

    ASSERT_EQ(host_->messages.size(), 2u);
    const qint64 start = async::FakeScheduler::defaultStartMicroseconds;
    EXPECT_EQ(host_->messages[0], Value::map({{"type", "tokenRequest"},
                                              {"requestId", 1},
                                              {"tokenGeneration", 1},
                                              {"tokenDeadlineMicros", start + 20'000'000},
                                              {"tokenReason", "registration"},
                                              {"tokenForceRefresh", false}}));
    EXPECT_EQ(host_->messages[1].find("requestId")->asInt(), 2);
    EXPECT_EQ(host_->messages[1].find("tokenDeadlineMicros")->asInt(), start + 21'000'000);
    EXPECT_EQ(host_->messages[1].find("tokenReason")->asString(), "message");
    EXPECT_EQ(host_->messages[1].find("tokenForceRefresh")->asBool(), true);

    provider_.handleHostMessage(response(2, 1, " bearer ", start));
    scheduler_.flushMicrotasks();
    EXPECT_FALSE(first.isCompleted());
    ASSERT_TRUE(second.hasValue());
    EXPECT_EQ(second.value().token(), kToken);
    EXPECT_EQ(second.value().expiresAt(), DateTime::fromMicrosecondsSinceEpoch(start, true));

    provider_.handleHostMessage(response(1, 1));
    scheduler_.flushMicrotasks();
    ASSERT_TRUE(first.hasValue());
    EXPECT_EQ(first.value().expiresAt(), std::nullopt);
    scheduler_.advance(30s);  // the answered requests hold no timers any more
    EXPECT_EQ(scheduler_.pendingTimers(), 0u);
}

TEST_F(WorkerCallingTokenProviderTest, IgnoresAnswersOfAnotherGenerationAndTimesOutAfter20Seconds) {
    auto token = provider_.requestToken(CallingTokenRequest(CallingTokenRequestReason::call, false));
    for (const Value &ignored :
         {response(1, 2), response(7, 1), Value::map({{"requestId", "1"}, {"tokenGeneration", 1}}),
          Value("not a map")}) {
        provider_.handleHostMessage(ignored);
    }
    scheduler_.advance(20s - 1us);
    EXPECT_EQ(async::testing::outcomeText(token), "<pending>");
    scheduler_.advance(1us);
    EXPECT_EQ(async::testing::outcomeText(token),
              "TimeoutException after 0:00:20.000000: Dynamic SIP token request timed out.");
    // A late answer finds nothing to complete.
    provider_.handleHostMessage(response(1, 1));
}

TEST_F(WorkerCallingTokenProviderTest, FailsRequestsTheHostCannotAnswer) {
    struct Case {
        const char *name;
        Value answer;  // for request id 1, generation 1
        const char *failure;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"known failure code", failure(1, 1, "request_expired"),
              "Bad state: Dynamic SIP token request failed (request_expired)."},
             {"unknown failure code", failure(1, 1, "no such thing"),
              "Bad state: Dynamic SIP token request failed (unknown)."},
             {"missing failure code", failure(1, 1, nullptr),
              "Bad state: Dynamic SIP token request failed (unknown)."},
             {"Basic scheme", response(1, 1, "Basic"), "Bad state: Dynamic SIP token response is invalid."},
             {"expiry as text", response(1, 1, "Bearer", "soon"),
              "Bad state: Dynamic SIP token response is invalid."},
             {"token with a line feed",
              Value::map({{"type", "tokenResponse"},
                          {"requestId", 1},
                          {"tokenGeneration", 1},
                          {"tokenValue", "a\nb"},
                          {"tokenScheme", "Bearer"}}),
              "Bad state: Dynamic SIP token response is invalid."},
             {"token missing",
              Value::map({{"type", "tokenResponse"},
                          {"requestId", 1},
                          {"tokenGeneration", 1},
                          {"tokenScheme", "Bearer"}}),
              "Bad state: Dynamic SIP token response is invalid."},
         }) {
        SCOPED_TRACE(c.name);
        auto host = std::make_shared<RecordingEndpoint>();
        WorkerCallingTokenProvider provider(value::PortHandle(host), callingScheduler_);
        auto token = provider.requestToken(CallingTokenRequest(CallingTokenRequestReason::call, false));
        provider.handleHostMessage(c.answer);
        scheduler_.flushMicrotasks();
        EXPECT_EQ(async::testing::outcomeText(token), c.failure);
    }
}

TEST_F(WorkerCallingTokenProviderTest, StopFailsPendingAndLaterRequests) {
    auto pending =
        provider_.requestToken(CallingTokenRequest(CallingTokenRequestReason::registration, false));
    provider_.stop();
    provider_.stop();
    auto later = provider_.requestToken(CallingTokenRequest(CallingTokenRequestReason::registration, false));
    provider_.handleHostMessage(response(1, 1));
    scheduler_.flushMicrotasks();
    EXPECT_EQ(async::testing::outcomeText(pending), "Bad state: Dynamic SIP token provider is stopped.");
    EXPECT_EQ(async::testing::outcomeText(later), "Bad state: Dynamic SIP token provider is stopped.");
    EXPECT_EQ(host_->messages.size(), 1u);
    EXPECT_EQ(scheduler_.pendingTimers(), 0u);
}

TEST_F(WorkerCallingTokenProviderTest, AdapterGivesABearerCredentialOrAnAuthorizationFailure) {
    CallingTokenProviderAdapter adapter(provider_);
    auto credential = adapter.token(SipTokenRequest(SipTokenRequestReason::message, true));
    auto failed = adapter.token(SipTokenRequest(SipTokenRequestReason::call, false));
    ASSERT_EQ(host_->messages.size(), 2u);
    EXPECT_EQ(host_->messages[0].find("tokenReason")->asString(), "message");
    EXPECT_EQ(host_->messages[0].find("tokenForceRefresh")->asBool(), true);
    EXPECT_EQ(host_->messages[1].find("tokenReason")->asString(), "call");

    provider_.handleHostMessage(response(1, 1));
    provider_.handleHostMessage(failure(2, 1, "provider_missing"));
    scheduler_.flushMicrotasks();
    ASSERT_TRUE(credential.hasValue());
    EXPECT_EQ(credential.value(),
              SipTokenCredential(QStringLiteral("Bearer"), kToken, QStringLiteral("Authorization")));
    EXPECT_EQ(async::testing::outcomeText(failed),
              "SipAuthorizationException: Dynamic SIP token is unavailable.");

    provider_.stop();
    auto stopped = adapter.token(SipTokenRequest(SipTokenRequestReason::registration, false));
    scheduler_.flushMicrotasks();
    EXPECT_EQ(async::testing::outcomeText(stopped),
              "SipAuthorizationException: Dynamic SIP token is unavailable.");
}

}  // namespace
}  // namespace vexo
