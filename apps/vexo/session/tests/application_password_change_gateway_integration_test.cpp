// The password change over a services session against the Connect test server over h2c: what
// the server receives, the repository's texts for refusals, the sign-out after a confirmed change
// and the session checks before and after the request.
#include <gtest/gtest.h>

#include "apps/vexo/session/application_password_change_gateway.h"
#include "platform/async/value_notifier.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_services/testing/api_test_bench.h"
#include "vexo_client_services/vexo_access_token.h"

namespace vexo {
namespace {

using testing::ApiTestBench;
using Json = ApiTestBench::Json;

const QString setPassword = QStringLiteral("/vexo.v1alpha6.OperatorService/SetPassword");
const QString oldPassword = QStringLiteral("old-secret-1");
const QString newPassword = QStringLiteral("new-secret-2");

class BasicTokenSource : public VexoAccessTokenSource {
public:
    async::Future<VexoClientResult<VexoAccessToken>> read() override {
        return async::Future<VexoClientResult<VexoAccessToken>>::completed(
            VexoClientSuccess<VexoAccessToken>(VexoAccessToken(QStringLiteral("YW5uYTpzZWNyZXQ="))));
    }
};

ClientAuthSession signedInAt(int second) {
    return {.principal = {},
            .providerId = QStringLiteral("basic"),
            .authenticatedAt = DateTime::utc(2026, 1, 1, 9, 0, second)};
}

// The sign-in state the test sets; a sign-out is counted and signs out.
class ScriptedCoordinator : public ClientAuthCoordinator {
public:
    const ClientAuthSnapshot &snapshot() const override { return snapshot_.value(); }
    async::Stream<ClientAuthSnapshot> snapshots() const override { return snapshot_.changes(); }
    async::Future<void> initialize() override { return async::Future<void>::completed(); }
    async::Future<void> signIn(std::shared_ptr<const ClientAuthInput>) override {
        return async::Future<void>::completed();
    }
    async::Future<void> signOut() override {
        ++signOuts;
        snapshot_.setValue(ClientAuthSnapshot{.phase = ClientAuthPhase::signedOut});
        return async::Future<void>::completed();
    }
    async::Future<void> close() override { return async::Future<void>::completed(); }

    void set(std::optional<ClientAuthSession> session) {
        snapshot_.setValue(session ? ClientAuthSnapshot::authenticated(*session)
                                   : ClientAuthSnapshot{.phase = ClientAuthPhase::signedOut});
    }

    int signOuts = 0;

private:
    async::ValueNotifier<ClientAuthSnapshot> snapshot_{ClientAuthSnapshot::authenticated(signedInAt(1))};
};

class ApplicationPasswordChangeGatewayIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ApiTestBench::startServer(); }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    void SetUp() override {
        auto opened = bench.wait(VexoClientServicesSession::open(
            bench.scheduler(), std::make_shared<BasicTokenSource>(),
            VexoApiSessionOptions(QUrl(bench.baseUrl()), VexoSessionGeneration(1)),
            [](std::shared_ptr<VexoClientServicesSession>) { return async::Future<void>::completed(); }));
        ASSERT_TRUE(opened.hasValue());
        services = opened.value();
    }
    void TearDown() override {
        if (services) (void)bench.wait(services->close());
    }

    ApplicationPasswordChangeGateway gateway() {
        return ApplicationPasswordChangeGateway(coordinator, [this] { return services; });
    }

    // The error code of a failed change; empty for success.
    QString codeOf(async::Future<void> change, QString *message = nullptr) {
        auto done = bench.wait(std::move(change));
        if (!done.hasError()) return {};
        try {
            std::rethrow_exception(done.error().exception);
        } catch (const ClientPasswordChangeException &refused) {
            if (message) *message = refused.message();
            return refused.code();
        } catch (...) {
            return QStringLiteral("(another error)");
        }
    }

    ApiTestBench bench;
    std::shared_ptr<VexoClientServicesSession> services;
    ScriptedCoordinator coordinator;
};

TEST_F(ApplicationPasswordChangeGatewayIntegration, AConfirmedChangeSendsBothPasswordsAndSignsOut) {
    bench.setSteps(setPassword, Json::array({{{"response", Json::object()}}}));
    auto passwords = gateway();
    EXPECT_EQ(codeOf(passwords.changePassword(oldPassword, newPassword)), QString());

    const auto requests = bench.requests(setPassword);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["request"].dump().find("old-secret-1") != std::string::npos, true);
    EXPECT_EQ(requests[0]["request"].dump().find("new-secret-2") != std::string::npos, true);
    EXPECT_EQ(coordinator.signOuts, 1);
    EXPECT_FALSE(passwords.isPending());
}

TEST_F(ApplicationPasswordChangeGatewayIntegration,
       AServerRefusalBringsTheRepositorysTextAndKeepsTheSession) {
    struct Case {
        const char *status;
        const char *code;
        const char *message;
    };
    for (const auto &[status, code, message] : {
             Case{"unauthenticated", "password.unauthenticated",
                  "Сервер отклонил смену пароля. Проверьте текущий пароль и права доступа."},
             Case{"deadline_exceeded", "password.deadline_exceeded",
                  "Не удалось получить подтверждение смены пароля. Проверьте соединение."},
             Case{"unavailable", "password.unavailable",
                  "Не удалось получить подтверждение смены пароля. Проверьте соединение."},
         }) {
        SCOPED_TRACE(status);
        bench.setSteps(setPassword, Json::array({{{"error", {{"code", status}, {"message", "refused"}}}}}));
        auto passwords = gateway();
        QString shown;
        EXPECT_EQ(codeOf(passwords.changePassword(oldPassword, newPassword), &shown),
                  QString::fromLatin1(code));
        EXPECT_EQ(shown, QString::fromUtf8(message));
        EXPECT_FALSE(passwords.isPending());
    }
    EXPECT_EQ(coordinator.signOuts, 0);
}

TEST_F(ApplicationPasswordChangeGatewayIntegration,
       AMissingSessionIsReportedAndASecondChangeIsRefusedWhileOneRuns) {
    auto passwords = gateway();
    coordinator.set(std::nullopt);
    EXPECT_EQ(codeOf(passwords.changePassword(oldPassword, newPassword)),
              QStringLiteral("password.session_changed"));
    EXPECT_TRUE(bench.requests(setPassword).empty());

    coordinator.set(signedInAt(2));
    bench.setSteps(setPassword, Json::array({{{"hold", true}}}));
    auto held = passwords.changePassword(oldPassword, newPassword);
    EXPECT_TRUE(passwords.isPending());
    EXPECT_EQ(codeOf(passwords.changePassword(oldPassword, newPassword)), QStringLiteral("password.pending"));

    // Signing out closes the services session, and with it the change in flight.
    (void)bench.wait(services->close());
    EXPECT_EQ(codeOf(std::move(held)), QStringLiteral("password.closed"));
    EXPECT_FALSE(passwords.isPending());
    EXPECT_EQ(coordinator.signOuts, 0);
}

TEST_F(ApplicationPasswordChangeGatewayIntegration, ANewSignInDuringTheRequestIsNotSignedOut) {
    bench.setSteps(setPassword, Json::array({{{"response", Json::object()}}}));
    auto passwords = gateway();
    auto change = passwords.changePassword(oldPassword, newPassword);
    coordinator.set(signedInAt(4));
    EXPECT_EQ(codeOf(std::move(change)), QStringLiteral("password.session_changed"));
    EXPECT_EQ(coordinator.signOuts, 0);
    EXPECT_FALSE(passwords.isPending());
}

}  // namespace
}  // namespace vexo
