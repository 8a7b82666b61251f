#include "client_application/session/client_access_token_source_adapter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using async::testing::IsPending;

QString s(const char *text) {
    return QString::fromUtf8(text);
}

// Answers each read with the next completer's future, and counts the reads.
class ScriptedTokenProvider : public ClientAccessTokenProvider {
public:
    async::Future<std::optional<ClientAccessToken>> token() override {
        ++reads;
        reads_.emplace_back();
        return reads_.back().future();
    }
    void answer(std::optional<ClientAccessToken> token) {
        reads_.front().complete(std::move(token));
        reads_.pop_front();
    }
    void raise(std::exception_ptr error) {
        reads_.front().completeError(std::move(error));
        reads_.pop_front();
    }
    int reads = 0;

private:
    std::deque<async::Completer<std::optional<ClientAccessToken>>> reads_;
};

struct AdapterTest : ::testing::Test {
    async::FakeScheduler scheduler;
    std::shared_ptr<ScriptedTokenProvider> provider = std::make_shared<ScriptedTokenProvider>();
    ClientAccessTokenSourceAdapter adapter{std::make_shared<SingleFlightClientAccessTokenProvider>(provider)};

    VexoClientResult<VexoAccessToken> readAnswered(const std::function<void()> &answer) {
        auto result = adapter.read();
        scheduler.flushMicrotasks();
        answer();
        scheduler.flushMicrotasks();
        EXPECT_TRUE(result.isCompleted());
        return result.value();
    }
};

TEST_F(AdapterTest, GivesTheHeldTokenAsABasicCredential) {
    const auto result =
        readAnswered([&] { provider->answer(ClientAccessToken{.value = s("YW5uYTpzZWNyZXQ=")}); });
    ASSERT_TRUE(result.isSuccess());
    EXPECT_EQ(result.value().value(), s("YW5uYTpzZWNyZXQ="));
    EXPECT_EQ(result.value().scheme(), s("Basic"));
}

TEST_F(AdapterTest, NoTokenOrAnEmptyOneIsAFailureToRetryAfterAReconnect) {
    for (const auto &token :
         {std::optional<ClientAccessToken>(), std::optional(ClientAccessToken{.value = s("")})}) {
        SCOPED_TRACE(token ? "empty" : "none");
        const auto result = readAnswered([&] { provider->answer(token); });
        ASSERT_TRUE(result.isFailure());
        const auto &failure = result.failure();
        EXPECT_EQ(failure.code(), s("authentication.token_unavailable"));
        EXPECT_EQ(failure.message(), s("No access token is available for the API session."));
        EXPECT_EQ(failure.operation(), s("authentication.read_access_token"));
        EXPECT_EQ(failure.source(), s("authentication"));
        EXPECT_EQ(failure.retryability(), VexoClientFailureRetryability::afterReconnect);
        EXPECT_EQ(failure.cause(), nullptr);
    }
}

TEST_F(AdapterTest, ARaisingReadIsAFailureCarryingTheErrorAndItsStack) {
    const StateError broken(s("Token store is broken."));
    const auto result = readAnswered([&] { provider->raise(std::make_exception_ptr(broken)); });
    ASSERT_TRUE(result.isFailure());
    const auto &failure = result.failure();
    EXPECT_EQ(failure.code(), s("authentication.token_read_failed"));
    EXPECT_EQ(failure.message(), s("Unable to read an API access token."));
    EXPECT_EQ(failure.operation(), s("authentication.read_access_token"));
    EXPECT_EQ(failure.source(), s("authentication"));
    EXPECT_EQ(failure.retryability(), VexoClientFailureRetryability::afterReconnect);
    ASSERT_NE(failure.cause(), nullptr);
    try {
        std::rethrow_exception(failure.cause());
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), s("Token store is broken."));
    }
    if (!broken.stackTrace().isEmpty()) {
        EXPECT_EQ(failure.stackTrace(), broken.stackTrace());
    }
}

TEST_F(AdapterTest, ConcurrentReadsShareOneReadOfTheProvider) {
    auto first = adapter.read();
    auto second = adapter.read();
    scheduler.flushMicrotasks();
    EXPECT_EQ(provider->reads, 1);
    EXPECT_THAT(first, IsPending());
    provider->answer(ClientAccessToken{.value = s("dG9rZW4=")});
    scheduler.flushMicrotasks();
    EXPECT_EQ(first.value().value().value(), s("dG9rZW4="));
    EXPECT_EQ(second.value().value().value(), s("dG9rZW4="));

    // Once answered, the next read asks the provider again: a sign-out must be seen at once.
    auto third = adapter.read();
    scheduler.flushMicrotasks();
    EXPECT_EQ(provider->reads, 2);
    provider->answer(std::nullopt);
    scheduler.flushMicrotasks();
    EXPECT_TRUE(third.value().isFailure());
}

}  // namespace
}  // namespace vexo
