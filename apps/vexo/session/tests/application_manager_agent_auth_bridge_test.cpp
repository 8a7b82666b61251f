#include "apps/vexo/session/application_manager_agent_auth_bridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client_application/auth/default_client_auth_coordinator.h"
#include "client_application/auth/testing/scripted_client_auth_driver.h"
#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/errors/errors.h"
#include "vexo_calling/contracts/testing/sample_calling_configuration.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using async::testing::Completes;
using async::testing::FailsWith;
using async::testing::IsPending;

class FakeAccess final : public ManagerAgentSignInAccess {
public:
    QString sipLogin() const override {
        if (!login) throw StateError(QStringLiteral("No authenticated SIP credentials."));
        return *login;
    }
    bool allowsOperatorWorkspace() const override { return login.has_value(); }
    async::Future<void> ensureSipRegistration() override {
        ++ensured;
        co_return;
    }

    std::optional<QString> login;
    int ensured = 0;
};

CallingConfiguration digest(const QString &user, const QString &password) {
    auto fields = testing::sampleCallingConfigurationFields();
    fields.authorization = CallingCredentials(user, password);
    return CallingConfiguration(fields);
}

ClientAuthSession session(const QString &id) {
    return {.principal = {.id = id, .login = id},
            .providerId = QStringLiteral("vexo-basic"),
            .idleTimeout = 14400s};
}

struct Fixture {
    async::FakeScheduler scheduler;
    std::shared_ptr<testing::ScriptedClientAuthDriver> driver = [] {
        auto scripted = std::make_shared<testing::ScriptedClientAuthDriver>();
        scripted->signOutsEndAtOnce = true;
        return scripted;
    }();
    DefaultClientAuthCoordinator coordinator{driver};
    FakeAccess access;
    ApplicationManagerAgentAuthBridge bridge{coordinator, access};

    // The pending sign-in succeeds; the access then reads `login` as the SIP login (none: no extension).
    void signedIn(std::optional<QString> login) {
        access.login = std::move(login);
        driver->authentications.back().complete(session(QStringLiteral("u1")));
        scheduler.runUntilIdle();
    }
    void manualSignIn(const QString &login) {
        coordinator.signIn(std::make_shared<ClientPasswordCredentials>(login, QStringLiteral("pw"))).ignore();
        scheduler.runUntilIdle();
    }
};

TEST(ApplicationManagerAgentAuthBridge, ADynamicTokenRequestFailsAtOnceAndSignsNobodyIn) {
    Fixture f;
    auto fields = testing::sampleCallingConfigurationFields();
    fields.authorization = CallingDynamicTokenCredentials(QStringLiteral("1001"));
    auto request = f.bridge.startRegistration(CallingConfiguration(fields));
    f.scheduler.runUntilIdle();
    EXPECT_THAT(request, FailsWith<StateError>(
                             "Current application authentication supports Digest credentials only."));
    EXPECT_TRUE(f.driver->logins.isEmpty());
}

TEST(ApplicationManagerAgentAuthBridge, TheSignedInUsersOwnRequestOnlyEnsuresRegistrationAnotherFails) {
    Fixture f;
    f.manualSignIn(QStringLiteral("op1"));
    f.signedIn(QStringLiteral("op1"));
    auto same = f.bridge.startRegistration(digest(QStringLiteral(" OP1 "), QStringLiteral("pw")));
    auto other = f.bridge.startRegistration(digest(QStringLiteral("op2"), QStringLiteral("pw")));
    f.scheduler.runUntilIdle();
    EXPECT_THAT(same, Completes());
    EXPECT_EQ(f.access.ensured, 1);
    EXPECT_THAT(other,
                FailsWith<StateError>("Another user is already authenticated. Sign out before RegisterSip."));
    EXPECT_EQ(f.driver->logins, QStringList{QStringLiteral("op1")});
}

TEST(ApplicationManagerAgentAuthBridge, AProfileWithoutAnExtensionSignsInSignsOutAndFails) {
    Fixture f;
    auto request = f.bridge.startRegistration(digest(QStringLiteral("op1"), QStringLiteral("pw")));
    f.scheduler.runUntilIdle();
    f.signedIn(std::nullopt);
    EXPECT_THAT(request, FailsWith<StateError>("The authenticated profile does not have a SIP extension."));
    EXPECT_EQ(f.driver->calls.count(QStringLiteral("signOut")), 1);
    EXPECT_EQ(f.coordinator.snapshot().phase, ClientAuthPhase::signedOut);
}

TEST(ApplicationManagerAgentAuthBridge, ARequestWaitsForAManualSignInInProgress) {
    Fixture f;
    f.manualSignIn(QStringLiteral("op1"));
    auto waiting = f.bridge.startRegistration(digest(QStringLiteral("op1"), QStringLiteral("pw")));
    f.scheduler.advance(30s);
    EXPECT_THAT(waiting, IsPending());
    f.signedIn(QStringLiteral("op1"));
    EXPECT_THAT(waiting, Completes());
    EXPECT_EQ(f.access.ensured, 1);
}

TEST(ApplicationManagerAgentAuthBridge, ARequestFailsWithATimeOutAfter45SecondsBusy) {
    Fixture busy;
    busy.manualSignIn(QStringLiteral("op1"));
    auto timedOut = busy.bridge.startRegistration(digest(QStringLiteral("op1"), QStringLiteral("pw")));
    busy.scheduler.advance(44s);
    EXPECT_THAT(timedOut, IsPending());
    busy.scheduler.advance(1s);
    EXPECT_TRUE(timedOut.isCompleted() && timedOut.hasError());
    try {
        std::rethrow_exception(timedOut.error().exception);
    } catch (const TimeoutError &) {
    } catch (...) {
        ADD_FAILURE() << "not a time-out";
    }
}

TEST(ApplicationManagerAgentAuthBridge, UnregisterWhileSignedOutSucceedsDoingNothing) {
    Fixture f;
    auto request = f.bridge.stopRegistration();
    f.scheduler.runUntilIdle();
    EXPECT_THAT(request, Completes());
    EXPECT_EQ(f.driver->calls.count(QStringLiteral("signOut")), 0);
}

}  // namespace
}  // namespace vexo
