#include "vexo_calling/sip_engine/auth/token_authorization.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "testing/support/thrown_errors.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

// Hands out "token-<n>" and records what it was asked.
class RecordingTokenProvider : public SipTokenProvider {
public:
    async::Future<SipTokenCredential> token(SipTokenRequest request) override {
        requests.push_back(request);
        return async::Future<SipTokenCredential>::completed(
            SipTokenCredential(QStringLiteral("Bearer"), QStringLiteral("token-%1").arg(requests.size())));
    }
    std::vector<SipTokenRequest> requests;
};

SipAuthorizationRequest request(const char *method, const char *headerName) {
    return SipAuthorizationRequest(QString::fromLatin1(method), QStringLiteral("sip:example.org"), false,
                                   QString::fromLatin1(headerName));
}

TEST(SipTokenCredential, ChecksItsPartsAndBuildsTheHeaderValue) {
    EXPECT_EQ(SipTokenCredential(QStringLiteral("Bearer"), QStringLiteral("abc")).headerValue(),
              "Bearer abc");
    EXPECT_EQ(SipTokenCredential(QStringLiteral("  "), QStringLiteral("abc"), QStringLiteral("X-Token"))
                  .headerValue(),
              "abc");
    EXPECT_EQ(SipTokenCredential(QString(), QStringLiteral("abc")).headerName(), "Authorization");
    EXPECT_EQ(SipTokenCredential(QStringLiteral("Bearer"), QStringLiteral("secret-token"),
                                 QStringLiteral("X-Token"))
                  .toString(),
              "SipTokenCredential(headerName: X-Token, scheme: Bearer, token: <redacted>)");

    struct Case {
        QString scheme, token, headerName;
        const char *failure;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"Bearer", "abc", "X-\nToken", "Invalid argument(s) (headerName): Value must be a single line."},
             {"Bea\rrer", "abc", "X-Token", "Invalid argument(s) (scheme): Value must be a single line."},
             {"Bearer", "secret\n", "X-Token", "Invalid argument(s) (token): Value must be a single line."},
             {"Bearer", "", "X-Token", "Invalid argument(s): Token header name and token must not be empty."},
             {"Bearer", "abc", "  ", "Invalid argument(s): Token header name and token must not be empty."},
         }) {
        SCOPED_TRACE(c.failure);
        EXPECT_EQ(testing::thrownText([&] { SipTokenCredential(c.scheme, c.token, c.headerName); }),
                  c.failure);
    }
}

TEST(SipTokenAuthorization, AsksForTheReasonOfTheMethodAndUsesTheCredentialsHeaderName) {
    async::FakeScheduler scheduler;
    struct FixedProvider : SipTokenProvider {
        async::Future<SipTokenCredential> token(SipTokenRequest request) override {
            reasons.push_back(wireName(request.reason()));
            return async::Future<SipTokenCredential>::completed(
                SipTokenCredential(QString(), QStringLiteral("abc"), QStringLiteral("X-Token")));
        }
        QStringList reasons;
    };
    auto provider = std::make_shared<FixedProvider>();
    SipTokenAuthorizationStrategy strategy(provider, false);
    for (const char *method : {" register ", "MESSAGE", "INVITE", "BYE"}) {
        auto header = strategy.authorize(request(method, "Proxy-Authorization"));
        scheduler.flushMicrotasks();
        ASSERT_TRUE(header.hasValue());
        EXPECT_EQ(header.value(), SipAuthorizationHeader(QStringLiteral("X-Token"), QStringLiteral("abc")));
    }
    EXPECT_EQ(provider->reasons, QStringList({"registration", "message", "call", "call"}));
    EXPECT_EQ(strategy.toString(), "SipTokenAuthorizationStrategy(token: <external>)");
}

TEST(SipTokenAuthorization, DynamicTokensRefreshOnA401AndAreRefusedOnA407) {
    async::FakeScheduler scheduler;
    auto provider = std::make_shared<RecordingTokenProvider>();
    SipTokenAuthorizationStrategy strategy(provider, true);

    auto first = strategy.authorize(request("REGISTER", "Authorization"));
    auto can401 = strategy.canRespondToChallenge(request("REGISTER", "Authorization"), std::nullopt);
    auto retry = strategy.respondToChallenge(request("REGISTER", "Authorization"), QStringLiteral("Bearer"));
    auto can407 =
        strategy.canRespondToChallenge(request("INVITE", "Proxy-Authorization"), QStringLiteral("Digest x"));
    auto refused = strategy.respondToChallenge(request("INVITE", "Proxy-Authorization"), std::nullopt);
    scheduler.flushMicrotasks();

    EXPECT_EQ(first.value()->value(), "Bearer token-1");
    EXPECT_TRUE(can401.value());
    EXPECT_EQ(retry.value().value(), "Bearer token-2");
    EXPECT_FALSE(can407.value());
    EXPECT_EQ(async::testing::outcomeText(refused),
              "SipAuthorizationException: Token authorization was rejected by the SIP server.");
    ASSERT_EQ(provider->requests.size(), 2u);
    EXPECT_EQ(provider->requests[0].toString(), "SipTokenRequest(reason: registration, forceRefresh: false)");
    EXPECT_EQ(provider->requests[1].toString(), "SipTokenRequest(reason: registration, forceRefresh: true)");
}

TEST(SipTokenAuthorization, FixedTokensNeverAnswerAChallenge) {
    async::FakeScheduler scheduler;
    SipTokenAuthorizationStrategy strategy(std::make_shared<RecordingTokenProvider>(), false);
    auto can = strategy.canRespondToChallenge(request("REGISTER", "Authorization"), QStringLiteral("Bearer"));
    auto refused =
        strategy.respondToChallenge(request("REGISTER", "Authorization"), QStringLiteral("Bearer"));
    scheduler.flushMicrotasks();
    EXPECT_FALSE(can.value());
    EXPECT_EQ(async::testing::outcomeText(refused),
              "SipAuthorizationException: Token authorization was rejected by the SIP server.");
}

}  // namespace
}  // namespace vexo

#include "vexo_calling/sip_engine/auth/authorization_strategy_for.h"
#include "vexo_calling/sip_engine/auth/digest_authorization_strategy.h"

namespace vexo {
namespace {

TEST(SipAuthorizationStrategyFor, BuildsTheStrategyOfEachCredentialKind) {
    async::FakeScheduler scheduler;
    const auto digest = sipAuthorizationStrategyFor(
        CallingCredentials(QStringLiteral(" alice "), QStringLiteral("secret"), QStringLiteral(" pbx ")),
        nullptr);
    const auto *digestStrategy = dynamic_cast<const SipDigestAuthorizationStrategy *>(digest.get());
    ASSERT_NE(digestStrategy, nullptr);
    EXPECT_EQ(digestStrategy->username(), "alice");
    EXPECT_EQ(digestStrategy->realm(), QStringLiteral("pbx"));

    const auto fixed = sipAuthorizationStrategyFor(
        CallingTokenCredentials(QStringLiteral("alice"), QStringLiteral("fixed-token"),
                                QStringLiteral("X-Token"), QStringLiteral("Token")),
        std::make_shared<RecordingTokenProvider>());
    auto fixedHeader = fixed->authorize(request("REGISTER", "Authorization"));
    auto fixedRetry = fixed->canRespondToChallenge(request("REGISTER", "Authorization"), QStringLiteral("x"));

    auto provider = std::make_shared<RecordingTokenProvider>();
    const auto dynamic =
        sipAuthorizationStrategyFor(CallingDynamicTokenCredentials(QStringLiteral("alice")), provider);
    auto dynamicRetry = dynamic->respondToChallenge(request("MESSAGE", "Authorization"), std::nullopt);
    scheduler.flushMicrotasks();

    EXPECT_EQ(fixedHeader.value(),
              SipAuthorizationHeader(QStringLiteral("X-Token"), QStringLiteral("Token fixed-token")));
    EXPECT_FALSE(fixedRetry.value());
    EXPECT_EQ(dynamicRetry.value().value(), "Bearer token-1");
    EXPECT_EQ(provider->requests.at(0).toString(), "SipTokenRequest(reason: message, forceRefresh: true)");
    EXPECT_EQ(testing::thrownText([] {
                  sipAuthorizationStrategyFor(CallingDynamicTokenCredentials(QStringLiteral("a")), nullptr);
              }),
              "Invalid argument(s) (tokenProvider): Dynamic token credentials need a token provider.");
}

}  // namespace
}  // namespace vexo
