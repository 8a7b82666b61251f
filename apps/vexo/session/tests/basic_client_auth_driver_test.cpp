#include "apps/vexo/session/basic_client_auth_driver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "apps/vexo/session/testing/fake_calling_session_controller.h"
#include "client_application/auth/basic_client_authentication_exception.h"
#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/engine/engine.h"
#include "platform/errors/errors.h"
#include "platform/os/testing/fake_desktop_toast_service.h"
#include "vexo_notifications/local/desktop_local_notification_gateway.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using async::testing::Completes;
using async::testing::FailsWith;
using Json = nlohmann::ordered_json;

QString s(const char *text) {
    return QString::fromUtf8(text);
}

Json document(const Json &client = Json::object(), const Json &root = Json::object()) {
    Json json = {
        {"schemaVersion", 2},
        {"revision", 3},
        {"server",
         {{"api", "https://api.example.test/"}, {"sip", "wss://sip.example.test/ws"}, {"domain", "d.test"}}},
        {"client", client}};
    for (const auto &[key, value] : root.items()) json[key] = value;
    return json;
}

// Answers every load with the document, or fails with `error` when it is set.
class ScriptedLoader final : public ClientConfigurationDocumentLoader {
public:
    async::Future<QString> loadRemote(QUrl) override { return answer(); }
    async::Future<QString> loadLocal(QString) override { return answer(); }

    Json json = document();
    std::exception_ptr error;

private:
    async::Future<QString> answer() {
        if (error) return async::Future<QString>::failed(error);
        return async::Future<QString>::completed(QString::fromStdString(json.dump()));
    }
};

class MemoryStorage final : public ClientSettingsStorage {
public:
    async::Future<std::optional<QString>> read() override { co_return std::nullopt; }
    async::Future<void> write(QString text) override {
        if (failWrites) throw StateError(s("disk full"));
        written.append(text);
        co_return;
    }
    QString path() const override { return s("/home/u/client_settings.json"); }

    QStringList written;
    bool failWrites = false;
};

// The profile check without a server: answers the profile, or fails with `error`.
struct ScriptedValidator {
    std::optional<OperatorProfile> profile = OperatorProfile({.userId = s("u7"), .extension = s("1001")});
    std::exception_ptr error;
    std::vector<ClientAccessToken> tokens;
    // Set: the next answer waits until the test completes it.
    bool hold = false;
    std::optional<async::Completer<OperatorProfile>> held;

    BasicProfileValidator validator() {
        return [this](ClientRuntimeConfiguration, ClientAccessToken token) {
            tokens.push_back(token);
            if (hold) return held.emplace().future();
            if (error) return async::Future<OperatorProfile>::failed(error);
            return async::Future<OperatorProfile>::completed(*profile);
        };
    }
};

struct Fixture {
    explicit Fixture(ClientApplicationVersion version = ClientApplicationVersion(s("2.4.1"), s("2.4.1")))
        : driver(resolver, std::move(version), resources, repository, validator.validator()) {}

    async::Future<ClientAuthSession> signIn(const char *login = "operator1",
                                            const char *password = "secret") {
        auto session =
            driver.authenticate(std::make_shared<ClientPasswordCredentials>(s(login), s(password)));
        scheduler.runUntilIdle();
        return session;
    }
    template <class T>
    async::Future<T> run(async::Future<T> future) {
        scheduler.runUntilIdle();
        return future;
    }
    std::optional<ClientAccessToken> heldToken() {
        auto token = run(driver.accessTokenProvider()->token());
        return token.value();
    }
    QStringList codes() const {
        QStringList seen;
        for (const auto &notification : center.snapshot().notifications()) seen.append(notification.code());
        return seen;
    }

    async::FakeScheduler scheduler;
    engine::Engine engine{scheduler};
    os::FakeDesktopToastService toasts;
    VexoNotificationCenter center{scheduler};
    testing::FakeCallingSessionControllerFactory controllers;
    ApplicationAuthenticatedSessionResources resources{
        center,
        createDesktopLocalNotificationGateway(toasts, VexoAppWindowChannel(engine.messenger())),
        VexoAppWindowChannel(engine.messenger()),
        controllers.factory(),
        s("2.4.1"),
        s("WVEXO-ABCDEFGHJK"),
        s("/home/u/client_settings.json")};
    ScriptedLoader loader;
    DefaultClientConfigurationResolver resolver{loader};
    std::shared_ptr<MemoryStorage> storage = std::make_shared<MemoryStorage>();
    StoredClientSettingsRepository repository{storage, [](const ClientFailure &) {}};
    ScriptedValidator validator;
    BasicClientAuthDriver driver;
};

// What each accessor of the session state throws: its text while the state is empty.
QStringList accessorFailures(const BasicClientAuthDriver &driver) {
    QStringList texts;
    const auto record = [&texts](auto &&read) {
        try {
            read();
            texts.append(s("<value>"));
        } catch (const StateError &error) {
            texts.append(error.message());
        }
    };
    record([&] { driver.runtimeConfiguration(); });
    record([&] { driver.configurationResolution(); });
    record([&] { driver.sipCredentials(); });
    record([&] { driver.operatorProfile(); });
    record([&] { driver.accessPolicy(); });
    record([&] { driver.grantedAccessPolicy(); });
    record([&] { driver.updateAccessPolicy(); });
    return texts;
}

const QStringList signedOutTexts{
    s("No authenticated runtime configuration."),     s("No authenticated configuration resolution."),
    s("No authenticated SIP credentials."),           s("No authenticated operator profile."),
    s("No authenticated application access policy."), s("No authenticated granted access policy."),
    s("No authenticated update access policy.")};

TEST(BasicClientAuthDriver, SignsInWithTheTrimmedLowerCasedLoginAndTheTokenOfThePasswordAsTyped) {
    Fixture f;
    const auto session = f.signIn(" Test ", "123£");
    ASSERT_THAT(session, Completes());
    EXPECT_EQ(session.value().principal, (ClientPrincipal{.id = s("u7"), .login = s("u7")}));
    EXPECT_EQ(session.value().providerId, s("vexo-basic"));
    const ClientAccessToken token{.value = s("dGVzdDoxMjPCow=="), .scheme = s("Basic")};
    EXPECT_EQ(f.validator.tokens, std::vector{token});
    EXPECT_EQ(f.heldToken(), token);
    EXPECT_EQ(f.driver.sipCredentials(), (BasicSipCredentials{.login = s("test"), .password = s("123£")}));
    ASSERT_EQ(f.controllers.created().size(), 1u);
    EXPECT_EQ(f.controllers.created().front()->credentials()->login, s("test"));
    EXPECT_TRUE(f.driver.allowsOperatorWorkspace());
}

TEST(BasicClientAuthDriver, APasswordOfBlanksPassesALoginOfBlanksFailsBeforeAnyRequest) {
    {
        Fixture f;
        EXPECT_THAT(f.signIn("operator1", "   "), Completes());
        EXPECT_EQ(f.driver.sipCredentials().password, s("   "));
    }
    for (const auto &[login, password] :
         std::initializer_list<std::pair<const char *, const char *>>{{"   ", "secret"}, {"operator1", ""}}) {
        SCOPED_TRACE(login);
        Fixture f;
        EXPECT_THAT(f.signIn(login, password),
                    FailsWith<ArgumentError>("Login and password must not be empty."));
        EXPECT_TRUE(f.validator.tokens.empty());
    }
}

TEST(BasicClientAuthDriver, AProfileThatOpensNoWorkspaceIsRefusedAndLeavesTheDriverSignedOut) {
    Fixture f;
    f.validator.profile = OperatorProfile({.userId = s("u7")});
    EXPECT_THAT(f.signIn(), FailsWith<ApplicationAccessDeniedException>());
    EXPECT_EQ(accessorFailures(f.driver), signedOutTexts);
    EXPECT_EQ(f.heldToken(), std::nullopt);
    EXPECT_TRUE(f.controllers.created().empty());
    // Nothing was kept that would stop the next sign-in.
    f.validator.profile = OperatorProfile({.userId = s("u7"), .extension = s("1001")});
    EXPECT_THAT(f.signIn(), Completes());
}

TEST(BasicClientAuthDriver, WithoutTheOperatorWorkspaceNeitherCallingNorSipCredentialsAreKept) {
    struct Case {
        const char *name;
        OperatorProfileFields profile;
        Json modes;
        bool granted;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"reporter only", {.userId = s("u7"), .reporter = true}, Json::object(), false},
             {"operator blocked by the update policy",
              {.userId = s("u7"), .extension = s("1001"), .reporter = true},
              {{"operator", {{"blockedVersions", {"2.4.1"}}}}},
              true}}) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.loader.json = document({}, {{"modes", c.modes}});
        f.validator.profile = OperatorProfile(c.profile);
        EXPECT_THAT(f.signIn(), Completes());
        EXPECT_TRUE(f.controllers.created().empty());
        EXPECT_EQ(accessorFailures(f.driver)[2], s("No authenticated SIP credentials."));
        EXPECT_FALSE(f.driver.accessPolicy().operator_());
        EXPECT_TRUE(f.driver.accessPolicy().reports());
        EXPECT_EQ(f.driver.grantedAccessPolicy().operator_(), c.granted);
        EXPECT_FALSE(f.driver.allowsOperatorWorkspace());
    }
}

TEST(BasicClientAuthDriver, TheIdleTimeoutAndThePrincipalComeFromTheProfileOrTheConfiguration) {
    struct Case {
        std::optional<Duration> profile;
        QString userId;
        Duration idleTimeout;
        QString principal;
    };
    for (const Case &c : std::initializer_list<Case>{{5s, s("u7"), 30s, s("u7")},
                                                     {10s, s("u7"), 10s, s("u7")},
                                                     {std::nullopt, s("u7"), 30s, s("u7")},
                                                     {std::nullopt, s(""), 30s, s("operator1")}}) {
        SCOPED_TRACE(c.principal.toStdString() + std::to_string(c.idleTimeout.count()));
        Fixture f;
        f.loader.json = document({{"inactivityLogoutSeconds", 30}});
        f.validator.profile =
            OperatorProfile({.userId = c.userId, .extension = s("1001"), .idleTimeout = c.profile});
        const auto session = f.signIn(" Operator1 ");
        ASSERT_THAT(session, Completes());
        EXPECT_EQ(session.value().idleTimeout, c.idleTimeout);
        EXPECT_EQ(session.value().principal, (ClientPrincipal{.id = c.principal, .login = c.principal}));
    }
}

TEST(BasicClientAuthDriver, ASecondSignInFailsAndLeavesTheSession) {
    Fixture f;
    ASSERT_THAT(f.signIn("operator1", "secret"), Completes());
    EXPECT_THAT(f.signIn("operator2", "other"),
                FailsWith<StateError>("A Basic authentication session is already active."));
    EXPECT_EQ(f.driver.sipCredentials().login, s("operator1"));
    EXPECT_EQ(f.heldToken()->value, s("b3BlcmF0b3IxOnNlY3JldA=="));
    EXPECT_EQ(f.validator.tokens.size(), 1u);
}

TEST(BasicClientAuthDriver, ASignOutWhoseReleaseFailsStillClearsEveryAccessor) {
    Fixture f;
    f.controllers.failNext(s("close"), std::make_exception_ptr(StateError(s("close failed"))));
    ASSERT_THAT(f.signIn(), Completes());
    EXPECT_EQ(accessorFailures(f.driver)[2], s("<value>"));
    EXPECT_THAT(f.run(f.driver.signOut()), FailsWith<StateError>("close failed"));
    EXPECT_EQ(accessorFailures(f.driver), signedOutTexts);
    EXPECT_EQ(f.heldToken(), std::nullopt);
    EXPECT_FALSE(f.driver.allowsOperatorWorkspace());
}

TEST(BasicClientAuthDriver, AFailedCallingPreparationReleasesAndFailsWithItsOwnError) {
    Fixture f;
    f.controllers.failNext(s("activate"), std::make_exception_ptr(StateError(s("no sip"))));
    EXPECT_THAT(f.signIn(), FailsWith<StateError>("no sip"));
    EXPECT_EQ(accessorFailures(f.driver), signedOutTexts);
    EXPECT_FALSE(f.resources.isPrepared());
    EXPECT_TRUE(f.controllers.created().front()->closed());
}

TEST(BasicClientAuthDriver, ARefusedProfileFailsWithTheServersFailure) {
    Fixture f;
    f.validator.error = std::make_exception_ptr(BasicClientAuthenticationException(VexoClientFailure(
        s("operator.unauthenticated"), s("bad authorization"), s("operator.get_info"), s("operator"))));
    EXPECT_THAT(f.signIn(), FailsWith<BasicClientAuthenticationException>());
    EXPECT_EQ(accessorFailures(f.driver), signedOutTexts);
    EXPECT_TRUE(f.storage->written.isEmpty());
}

TEST(BasicClientAuthDriver, TheAppliedConfigurationIsSavedOnceAndAFailedSaveDoesNotFailTheSignIn) {
    Fixture f;
    ASSERT_THAT(f.signIn(), Completes());
    ASSERT_EQ(f.storage->written.size(), 1);
    EXPECT_TRUE(f.repository.settings().value().appliedConfiguration().has_value());
    EXPECT_THAT(f.run(f.driver.signOut()), Completes());
    ASSERT_THAT(f.signIn(), Completes());
    EXPECT_EQ(f.storage->written.size(), 1);

    Fixture failing;
    failing.storage->failWrites = true;
    EXPECT_THAT(failing.signIn(), Completes());
}

TEST(BasicClientAuthDriver, TheUpdateSectionIsPublishedAndOutlivesTheSession) {
    Fixture f;
    f.loader.json = document({}, {{"modes", {{"forceUpdate", true}}}});
    std::vector<ClientUpdateConfiguration> seen;
    async::Lifetime lifetime;
    f.driver.updateConfiguration().changes().listen(
        lifetime, [&seen](const ClientUpdateConfiguration &update) { seen.push_back(update); });
    ASSERT_THAT(f.signIn(), Completes());
    EXPECT_THAT(f.run(f.driver.signOut()), Completes());
    ASSERT_EQ(seen.size(), 2u);
    ASSERT_TRUE(f.driver.updateConfiguration().value().allWorkspaces.has_value());
    EXPECT_TRUE(f.driver.updateConfiguration().value().allWorkspaces->forceUpdate);
}

TEST(BasicClientAuthDriver, OnceClosedRefusesASignInAndASecondCloseDoesNothing) {
    Fixture f;
    ASSERT_THAT(f.signIn(), Completes());
    EXPECT_THAT(f.run(f.driver.close()), Completes());
    EXPECT_EQ(accessorFailures(f.driver), signedOutTexts);
    EXPECT_TRUE(f.controllers.created().front()->closed());
    EXPECT_THAT(f.run(f.driver.close()), Completes());
    EXPECT_THAT(f.signIn(), FailsWith<StateError>("Basic auth driver is closed."));
    EXPECT_THAT(f.run(f.driver.restore()), async::testing::CompletesWith(std::nullopt));
}

TEST(BasicClientAuthDriver, ACloseWhileTheProfileIsCheckedEndsTheSignInWithNothingPrepared) {
    Fixture f;
    f.validator.hold = true;
    auto signingIn = f.signIn();
    ASSERT_TRUE(f.validator.held);
    auto closed = f.run(f.driver.close());
    EXPECT_THAT(closed, Completes());
    f.validator.held->complete(*f.validator.profile);
    f.scheduler.runUntilIdle();
    EXPECT_THAT(signingIn, FailsWith<StateError>("Basic auth driver is closed."));
    EXPECT_TRUE(f.controllers.created().empty()) << "calling was not prepared";
    EXPECT_FALSE(f.resources.isPrepared());
    EXPECT_EQ(accessorFailures(f.driver), signedOutTexts);
    EXPECT_EQ(f.heldToken(), std::nullopt);
    EXPECT_TRUE(f.storage->written.isEmpty());
}

TEST(BasicClientAuthDriver, TheApplicationScopeStartsCallingBeforeAnyoneSignsIn) {
    Fixture f;
    EXPECT_THAT(f.run(f.driver.startApplicationScope(f.center, {}, {})), Completes());
    ASSERT_EQ(f.controllers.created().size(), 1u);
    EXPECT_EQ(f.controllers.created().front()->log(), QStringList{s("startApplicationScope")});
    EXPECT_TRUE(f.codes().isEmpty());
    EXPECT_EQ(f.storage->written.size(), 1);
    EXPECT_TRUE(f.repository.settings().value().appliedConfiguration().has_value());
    ASSERT_THAT(f.signIn(), Completes());
    EXPECT_EQ(f.controllers.created().size(), 1u);
    // The configuration the scope applied is the one the sign-in resolved: nothing new to save.
    EXPECT_EQ(f.storage->written.size(), 1);
}

TEST(BasicClientAuthDriver, AFailingApplicationScopeLeavesOneNotificationAndManualSignInWorks) {
    Fixture f;
    f.loader.error = std::make_exception_ptr(StateError(s("Configuration request failed with HTTP 503.")));
    EXPECT_THAT(f.run(f.driver.startApplicationScope(f.center, {}, {})), Completes());
    EXPECT_EQ(f.codes(), QStringList{s("manager_agent.application_scope_initialize_failed")});
    const auto &notification = f.center.snapshot().notifications().front();
    EXPECT_EQ(notification.message(),
              s("Не удалось запустить тестовый агент до авторизации. Ручной вход остаётся доступен."));
    f.loader.error = nullptr;
    EXPECT_THAT(f.signIn(), Completes());
}

TEST(BasicClientAuthDriver, TheManagerAgentReadsTheSipLoginAndEnsuresRegistrationThroughCalling) {
    Fixture f;
    ASSERT_THAT(f.signIn(" OP1 "), Completes());
    ManagerAgentSignInAccess &access = f.driver;
    EXPECT_EQ(access.sipLogin(), s("op1"));
    EXPECT_TRUE(access.allowsOperatorWorkspace());
    EXPECT_THAT(f.run(access.ensureSipRegistration()), Completes());
    EXPECT_THAT(f.controllers.created().front()->log(), ::testing::Contains(s("ensureSipRegistration")));

    EXPECT_THAT(f.run(f.driver.signOut()), Completes());
    EXPECT_THROW(access.sipLogin(), StateError);
    EXPECT_FALSE(access.allowsOperatorWorkspace());
    EXPECT_THAT(f.run(access.ensureSipRegistration()),
                FailsWith<StateError>("No authenticated calling session is active."));
}

TEST(BasicClientAuthDriver, AnApiAddressWithoutAHostFailsBeforeAnyRequest) {
    Fixture f;
    f.loader.json["server"]["api"] = "https:///api";
    EXPECT_THAT(f.signIn(), FailsWith<FormatError>());
    EXPECT_TRUE(f.validator.tokens.empty());
    EXPECT_EQ(accessorFailures(f.driver), signedOutTexts);
}

}  // namespace
}  // namespace vexo
