#include "client_application/auth/default_client_auth_coordinator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client_application/auth/basic_client_authentication_exception.h"
#include "client_application/auth/testing/scripted_client_auth_driver.h"
#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/errors/errors.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using async::testing::FailsWith;

ClientAuthSession session(const QString &id) {
    return {.principal = {.id = id, .login = id},
            .providerId = QStringLiteral("vexo-basic"),
            .idleTimeout = 14400s};
}

std::shared_ptr<const ClientAuthInput> credentials(const QString &login, const QString &password) {
    return std::make_shared<ClientPasswordCredentials>(login, password);
}

struct Fixture {
    async::FakeScheduler scheduler;
    std::shared_ptr<testing::ScriptedClientAuthDriver> driver =
        std::make_shared<testing::ScriptedClientAuthDriver>();
    DefaultClientAuthCoordinator coordinator{driver};
    std::vector<ClientAuthPhase> phases;
    async::Lifetime lifetime;

    Fixture() {
        coordinator.snapshots().listen(lifetime,
                                       [this](const ClientAuthSnapshot &s) { phases.push_back(s.phase); });
    }

    void signIn() {
        coordinator.signIn(credentials(QStringLiteral("operator1"), QStringLiteral("secret"))).ignore();
        scheduler.runUntilIdle();
        driver->authentications.back().complete(session(QStringLiteral("u1")));
        scheduler.runUntilIdle();
    }
};

TEST(DefaultClientAuthCoordinator, StartsSignedOutAfterRestoringWithoutAuthenticating) {
    Fixture f;
    f.coordinator.initialize().ignore();
    f.scheduler.runUntilIdle();
    EXPECT_EQ(f.phases, (std::vector{ClientAuthPhase::restoring, ClientAuthPhase::signedOut}));
    EXPECT_EQ(f.driver->calls, QStringList{QStringLiteral("restore")});
}

TEST(DefaultClientAuthCoordinator, RefusesAnIncompleteInputWithoutReachingTheDriver) {
    for (const auto &[login, password] : std::initializer_list<std::pair<const char *, const char *>>{
             {"", "secret"}, {"   ", "secret"}, {"operator1", ""}}) {
        SCOPED_TRACE(login);
        Fixture f;
        f.coordinator.signIn(credentials(QString::fromUtf8(login), QString::fromUtf8(password))).ignore();
        f.scheduler.runUntilIdle();
        EXPECT_EQ(f.phases, std::vector{ClientAuthPhase::failure});
        EXPECT_EQ(f.coordinator.snapshot(),
                  ClientAuthSnapshot::failed(QStringLiteral("auth.sign_in_failed"),
                                             QStringLiteral("Введите логин и пароль."), std::nullopt));
        EXPECT_TRUE(f.driver->calls.isEmpty());
    }
}

TEST(DefaultClientAuthCoordinator, DropsASignInWhileOneIsAuthenticating) {
    Fixture f;
    f.coordinator.signIn(credentials(QStringLiteral("operator1"), QStringLiteral("secret"))).ignore();
    f.coordinator.signIn(credentials(QStringLiteral("operator1"), QStringLiteral("secret"))).ignore();
    f.scheduler.runUntilIdle();
    EXPECT_EQ(f.driver->calls, QStringList{QStringLiteral("authenticate")});
    f.driver->authentications.back().complete(session(QStringLiteral("u1")));
    f.scheduler.runUntilIdle();
    EXPECT_EQ(f.phases, (std::vector{ClientAuthPhase::authenticating, ClientAuthPhase::authenticated}));
    EXPECT_EQ(f.coordinator.snapshot().session, session(QStringLiteral("u1")));
}

TEST(DefaultClientAuthCoordinator, IgnoresASignInWhileSignedInAndKeepsTheSession) {
    Fixture f;
    f.signIn();
    f.coordinator.signIn(credentials(QStringLiteral("operator2"), QStringLiteral("other"))).ignore();
    f.scheduler.runUntilIdle();
    EXPECT_EQ(f.coordinator.snapshot(), ClientAuthSnapshot::authenticated(session(QStringLiteral("u1"))));
    EXPECT_EQ(f.driver->calls, QStringList{QStringLiteral("authenticate")});
}

TEST(DefaultClientAuthCoordinator, RefusedCredentialsReadAsWrongLoginOrPasswordWithoutDetails) {
    Fixture f;
    f.coordinator.signIn(credentials(QStringLiteral("operator1"), QStringLiteral("wrong"))).ignore();
    f.scheduler.runUntilIdle();
    f.driver->authentications.back().completeError(std::make_exception_ptr(BasicClientAuthenticationException(
        VexoClientFailure(QStringLiteral("operator.unauthenticated"), QStringLiteral("bad authorization"),
                          QStringLiteral("operator.get_info"), QStringLiteral("operator")))));
    f.scheduler.runUntilIdle();
    EXPECT_EQ(f.coordinator.snapshot(),
              ClientAuthSnapshot::failed(QStringLiteral("auth.sign_in_failed"),
                                         QStringLiteral("Неверный логин или пароль."), std::nullopt));
}

TEST(DefaultClientAuthCoordinator, AFailedSignOutIsToldAndTheNextSignInWorks) {
    Fixture f;
    f.signIn();
    f.coordinator.signOut().ignore();
    f.scheduler.runUntilIdle();
    f.driver->signOuts.back().completeError(
        std::make_exception_ptr(StateError(QStringLiteral("release failed"))));
    f.scheduler.runUntilIdle();
    EXPECT_EQ(f.coordinator.snapshot().phase, ClientAuthPhase::failure);
    EXPECT_EQ(f.coordinator.snapshot().failureCode, QStringLiteral("auth.sign_out_failed"));
    EXPECT_EQ(f.coordinator.snapshot().failureMessage, QStringLiteral("Не удалось завершить текущий сеанс."));
    f.signIn();
    EXPECT_EQ(f.coordinator.snapshot(), ClientAuthSnapshot::authenticated(session(QStringLiteral("u1"))));
}

TEST(DefaultClientAuthCoordinator, OnceClosedRefusesASignInAndPublishesNothing) {
    Fixture f;
    f.coordinator.close().ignore();
    f.scheduler.runUntilIdle();
    auto signIn = f.coordinator.signIn(credentials(QStringLiteral("operator1"), QStringLiteral("secret")));
    f.scheduler.runUntilIdle();
    EXPECT_THAT(signIn, FailsWith<StateError>("ClientAuthCoordinator is closed."));
    EXPECT_TRUE(f.phases.empty());
    EXPECT_EQ(f.driver->calls, QStringList{QStringLiteral("close")});
}

}  // namespace
}  // namespace vexo
