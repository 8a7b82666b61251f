// The recording-token provider and the password repository on virtual time, over the scripted
// transport: one request shared by every caller, the cache's safety window, and one password
// change at a time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "testing/support/qt_printers.h"
#include "vexo_api/connect/connect_exception.h"
#include "vexo_api/proto/wire_time.h"
#include "vexo_client_services/operator/vexo_api_call_recording_access_token_provider.h"
#include "vexo_client_services/operator/vexo_api_password_repository.h"
#include "vexo_client_services/testing/scripted_transport.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using api::ConnectCode;
using api::ConnectException;
using async::testing::IsPending;
using testing::ScriptedTransport;
using ::vexo::v1alpha6::AudioServiceGenerateTokenResponse;
using ::vexo::v1alpha6::OperatorServiceSetPasswordResponse;

const QString generateToken = QStringLiteral("/vexo.v1alpha6.AudioService/GenerateToken");
const QString setPassword = QStringLiteral("/vexo.v1alpha6.OperatorService/SetPassword");

class AccountServices : public ::testing::Test {
protected:
    AudioServiceGenerateTokenResponse tokenExpiringIn(const char *value, Duration in) {
        AudioServiceGenerateTokenResponse response;
        response.set_token(value);
        *response.mutable_expires() = api::dateTimeToTimestamp(scheduler.now().add(in));
        return response;
    }
    template <class T>
    VexoClientResult<T> settled(async::Future<VexoClientResult<T>> &future) {
        scheduler.flushMicrotasks();
        EXPECT_TRUE(future.hasValue()) << "the result is pending or failed";
        return future.value();
    }

    async::FakeScheduler scheduler;
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>(scheduler);
    VexoApiCallRecordingAccessTokenProvider tokens{scheduler, transport, 15s};
    VexoApiPasswordRepository passwords{scheduler, transport};
};

TEST_F(AccountServices, TwoCallersAndAForcedRefreshShareTheOneRequestInFlight) {
    auto first = tokens.accessToken();
    auto second = tokens.accessToken();
    auto forced = tokens.accessToken(true);
    scheduler.flushMicrotasks();
    ASSERT_EQ(transport->count(generateToken), 1);
    transport->last(generateToken).answer(tokenExpiringIn(" t1 ", 60s));
    EXPECT_EQ(settled(first).value().value(), "t1");
    EXPECT_EQ(settled(second).value().value(), "t1");
    EXPECT_EQ(settled(forced).value().value(), "t1");

    // Once it has ended the request is forgotten: forceRefresh now fetches anew.
    auto refreshed = tokens.accessToken(true);
    scheduler.flushMicrotasks();
    ASSERT_EQ(transport->count(generateToken), 2);
    transport->last(generateToken).answer(tokenExpiringIn("t2", 60s));
    EXPECT_EQ(settled(refreshed).value().value(), "t2");
}

TEST_F(AccountServices, ATokenIsReusedOnlyWhileItStaysValidForFifteenSeconds) {
    struct Case {
        const char *name;
        Duration expiresIn;
        int callsForTheSecondAsk;
    };
    for (const Case &c :
         std::initializer_list<Case>{{"expires in 10 s", 10s, 2}, {"expires in 16 s", 16s, 1}}) {
        SCOPED_TRACE(c.name);
        auto own = std::make_shared<ScriptedTransport>(scheduler);
        VexoApiCallRecordingAccessTokenProvider provider(scheduler, own, 15s);
        auto first = provider.accessToken();
        scheduler.flushMicrotasks();
        own->last(generateToken).answer(tokenExpiringIn("t", c.expiresIn));
        ASSERT_TRUE(settled(first).isSuccess());
        auto second = provider.accessToken();
        scheduler.flushMicrotasks();
        EXPECT_EQ(own->count(generateToken), c.callsForTheSecondAsk);
        if (c.callsForTheSecondAsk == 2) own->last(generateToken).answer(tokenExpiringIn("u", 60s));
        EXPECT_TRUE(settled(second).isSuccess());
    }
}

TEST_F(AccountServices, CloseEndsTheTokenRequestInFlightAndCompletesAfterIt) {
    auto cached = tokens.accessToken();
    scheduler.flushMicrotasks();
    transport->last(generateToken).answer(tokenExpiringIn("t1", 60s));
    ASSERT_TRUE(settled(cached).isSuccess());
    auto held = tokens.accessToken(true);
    scheduler.flushMicrotasks();
    auto closed = tokens.close();
    scheduler.flushMicrotasks();
    ASSERT_TRUE(held.hasValue());
    EXPECT_EQ(held.value().failure().code(), "recordings.token_generation_failed");
    EXPECT_THAT(closed, async::testing::Completes());
    auto after = tokens.accessToken();
    EXPECT_EQ(settled(after).failure().code(), "recordings.token_provider_closed");
    EXPECT_EQ(transport->count(generateToken), 2);
}

TEST_F(AccountServices, ASecondPasswordChangeWhileTheFirstRunsIsPendingAndTheFirstCompletes) {
    auto first = passwords.changePassword(QStringLiteral("old-secret-1"), QStringLiteral("new-secret-1"));
    auto second = passwords.changePassword(QStringLiteral("old-secret-1"), QStringLiteral("new-secret-2"));
    const auto refused = settled(second);
    ASSERT_TRUE(refused.isFailure());
    EXPECT_EQ(refused.failure().code(), "password.pending");
    EXPECT_EQ(refused.failure().message(), "Смена пароля уже выполняется. Дождитесь ответа сервера.");
    EXPECT_EQ(transport->count(setPassword), 1);
    transport->last(setPassword).answer(OperatorServiceSetPasswordResponse());
    EXPECT_TRUE(settled(first).isSuccess());
    EXPECT_FALSE(passwords.isPending());
}

TEST_F(AccountServices, APasswordChangeTimesOutAfterFifteenSecondsAndClearsThePendingFlag) {
    auto change = passwords.changePassword(QStringLiteral("old-secret-1"), QStringLiteral("new-secret-1"));
    scheduler.advance(15s);
    const auto failed = settled(change);
    ASSERT_TRUE(failed.isFailure());
    EXPECT_EQ(failed.failure().code(), "password.deadline_exceeded");
    EXPECT_EQ(failed.failure().message(),
              "Не удалось получить подтверждение смены пароля. Проверьте соединение.");
    EXPECT_EQ(failed.failure().cause(), nullptr);
    EXPECT_TRUE(failed.failure().details().empty());
    EXPECT_FALSE(passwords.isPending());

    auto closing = passwords.changePassword(QStringLiteral("old-secret-1"), QStringLiteral("new-secret-1"));
    passwords.close().ignore();
    EXPECT_EQ(settled(closing).failure().code(), "password.closed");
    EXPECT_FALSE(passwords.isPending());
}

}  // namespace
}  // namespace vexo
