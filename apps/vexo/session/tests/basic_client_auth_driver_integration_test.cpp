// Sign-in against the Connect test server over h2c: the coordinator over the Basic driver, the
// configuration read from a local file and the settings kept in a file of their own. The profile
// check is the real one: a services session of its own, GetInfo under the Basic token.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "apps/vexo/session/basic_client_auth_driver.h"
#include "apps/vexo/session/basic_client_credentials.h"
#include "apps/vexo/session/testing/fake_calling_session_controller.h"
#include "client_application/auth/default_client_auth_coordinator.h"
#include "client_application/settings_storage/json_file_client_settings_storage.h"
#include "platform/engine/engine.h"
#include "platform/os/testing/fake_desktop_toast_service.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_services/testing/api_test_bench.h"
#include "vexo_notifications/local/desktop_local_notification_gateway.h"

namespace vexo {
namespace {

using testing::ApiTestBench;
using Json = ApiTestBench::Json;

const QString getInfo = QStringLiteral("/vexo.v1alpha6.OperatorService/GetInfo");

QString s(const char *text) {
    return QString::fromUtf8(text);
}

// Every line Qt's logging was given while a test ran.
QStringList *consoleLines = nullptr;
void captureConsole(QtMsgType, const QMessageLogContext &, const QString &message) {
    if (consoleLines) consoleLines->append(message);
}

class BasicClientAuthDriverIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ApiTestBench::startServer(); }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    void SetUp() override {
        consoleLines = &console;
        previousHandler = qInstallMessageHandler(captureConsole);
        ASSERT_TRUE(dir.isValid());
        writeConfiguration(bench.baseUrl());
        ClientSettings::Changes changes;
        changes.network = ClientNetworkSettings{
            .source = ClientLocalFileConfigurationSource(dir.filePath(s("client.json")))};
        repository = std::make_unique<StoredClientSettingsRepository>(
            std::make_shared<JsonFileClientSettingsStorage>(dir.filePath(s("client_settings.json"))),
            [](const ClientFailure &) {});
        const auto loaded = bench.wait(repository->load());
        ASSERT_TRUE(loaded.hasValue());
        ASSERT_TRUE(bench.wait(repository->save(loaded.value().copyWith(changes))).hasValue());
        driver = std::make_shared<BasicClientAuthDriver>(
            resolver, ClientApplicationVersion(s("2.4.1"), s("2.4.1")), resources, *repository);
        coordinator = std::make_unique<DefaultClientAuthCoordinator>(driver);
    }

    void TearDown() override {
        if (coordinator) {
            EXPECT_TRUE(bench.wait(coordinator->close()).isCompleted());
        }
        qInstallMessageHandler(previousHandler);
        consoleLines = nullptr;
    }

    // The configuration document that the sign-in reads, with the API at `api`.
    void writeConfiguration(const QString &api) {
        const Json document = {
            {"schemaVersion", 2},
            {"revision", 3},
            {"server",
             {{"api", api.toStdString()}, {"sip", "wss://sip.example.test/ws"}, {"domain", "example.test"}}}};
        QFile file(dir.filePath(s("client.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(document.dump()));
    }

    void answerGetInfo(Json step) { bench.setSteps(getInfo, Json::array({std::move(step)})); }
    void signIn(const char *login, const char *password) {
        auto done = bench.wait(
            coordinator->signIn(std::make_shared<ClientPasswordCredentials>(s(login), s(password))));
        EXPECT_TRUE(done.isCompleted());
    }
    const ClientAuthSnapshot &snapshot() const { return coordinator->snapshot(); }

    // Everything the sign-in may have shown or written: the snapshots, the notifications, the
    // console and every file in the settings folder but the configuration document.
    QStringList everythingShownOrWritten() const {
        QStringList texts = console;
        for (const auto &seen : snapshots) {
            texts.append(seen.failureMessage.value_or(QString()));
            texts.append(seen.failureDetails.value_or(QString()));
        }
        for (const auto &notification : center.snapshot().notifications()) {
            texts << notification.title() << notification.message();
            for (const auto &[key, value] : notification.details()) texts << key << value;
        }
        QDirIterator files(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.fileName().endsWith(s("client.json"))) continue;
            if (file.open(QIODevice::ReadOnly)) texts.append(QString::fromUtf8(file.readAll()));
        }
        return texts;
    }

    ApiTestBench bench;
    QTemporaryDir dir;
    QStringList console;
    QtMessageHandler previousHandler = nullptr;
    engine::Engine engine{bench.scheduler()};
    os::FakeDesktopToastService toasts;
    VexoNotificationCenter center{bench.scheduler()};
    testing::FakeCallingSessionControllerFactory controllers;
    ApplicationAuthenticatedSessionResources resources{
        center,
        createDesktopLocalNotificationGateway(toasts, VexoAppWindowChannel(engine.messenger())),
        VexoAppWindowChannel(engine.messenger()),
        controllers.factory(),
        s("2.4.1"),
        s("WVEXO-ABCDEFGHJK"),
        dir.filePath(s("client_settings.json"))};
    PlatformClientConfigurationDocumentLoader loader;
    DefaultClientConfigurationResolver resolver{loader};
    std::unique_ptr<StoredClientSettingsRepository> repository;
    std::shared_ptr<BasicClientAuthDriver> driver;
    std::unique_ptr<DefaultClientAuthCoordinator> coordinator;
    std::vector<ClientAuthSnapshot> snapshots;
};

TEST_F(BasicClientAuthDriverIntegration, AnOperatorSignsInUnderTheBasicTokenOfTheNormalisedLogin) {
    answerGetInfo({{"response", {{"userId", "u1"}, {"extension", "101"}}}});
    signIn(" Test ", "123£");
    ASSERT_EQ(snapshot().phase, ClientAuthPhase::authenticated)
        << snapshot().failureDetails.value_or(QString()).toStdString();
    EXPECT_EQ(snapshot().session->principal.id, s("u1"));

    const Json requests = bench.requests(getInfo);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["headers"]["authorization"], "Basic dGVzdDoxMjPCow==");
    EXPECT_EQ(driver->operatorProfile().extension(), s("101"));
    ASSERT_EQ(controllers.created().size(), 1u);
    EXPECT_EQ(controllers.created().front()->credentials()->login, s("test"));
    EXPECT_TRUE(repository->settings().value().appliedConfiguration().has_value());

    EXPECT_TRUE(bench.wait(coordinator->signOut()).isCompleted());
    EXPECT_EQ(snapshot().phase, ClientAuthPhase::signedOut);
    EXPECT_TRUE(controllers.created().front()->closed());
}

TEST_F(BasicClientAuthDriverIntegration, AWrongPasswordReadsAsWrongLoginOrPasswordWithoutDetails) {
    answerGetInfo({{"error", {{"code", "unauthenticated"}, {"message", "bad authorization"}}}});
    signIn("operator1", "wrong");
    EXPECT_EQ(snapshot(), ClientAuthSnapshot::failed(s("auth.sign_in_failed"),
                                                     s("Неверный логин или пароль."), std::nullopt));
    EXPECT_FALSE(driver->allowsOperatorWorkspace());
    EXPECT_TRUE(controllers.created().empty());
}

TEST_F(BasicClientAuthDriverIntegration, AnUnavailableServerReadsAsTheConnectionTextWithItsCodeInTheDetails) {
    // A port where nothing listens (bound, then let go): the connection is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    QUrl refusing(bench.baseUrl());
    refusing.setPort(closed.serverPort());
    closed.close();
    const struct {
        const char *name;
        std::optional<QString> api;
    } cases[] = {{"the server answers unavailable", std::nullopt},
                 {"the server refuses the connection", refusing.toString()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.api) writeConfiguration(*c.api);
        answerGetInfo({{"error", {{"code", "unavailable"}, {"message", "Restarting."}}}});
        signIn("operator1", "secret");
        EXPECT_EQ(snapshot().phase, ClientAuthPhase::failure);
        EXPECT_EQ(snapshot().failureMessage,
                  s("Не удалось подключиться к серверу API. Проверьте сеть и адрес сервера."));
        const QString details = snapshot().failureDetails.value_or(QString());
        EXPECT_TRUE(details.startsWith(s("Код: operator.unavailable"))) << details.toStdString();
        EXPECT_TRUE(details.contains(s("Источник: API"))) << details.toStdString();
    }
}

TEST_F(BasicClientAuthDriverIntegration, NeitherThePasswordNorItsTokenIsShownLoggedOrWritten) {
    async::Lifetime lifetime;
    coordinator->snapshots().listen(lifetime,
                                    [this](const ClientAuthSnapshot &seen) { snapshots.push_back(seen); });
    const char *password = "Pa55-wörd";
    const QString token = basicAccessTokenValue(s("operator1"), s(password));
    answerGetInfo({{"error", {{"code", "unauthenticated"}, {"message", "bad authorization"}}}});
    signIn("operator1", password);
    ASSERT_EQ(snapshot().phase, ClientAuthPhase::failure);
    answerGetInfo({{"response", {{"userId", "u1"}, {"extension", "101"}}}});
    signIn("operator1", password);
    ASSERT_EQ(snapshot().phase, ClientAuthPhase::authenticated);
    ASSERT_TRUE(QFile::exists(dir.filePath(s("client_settings.json"))));

    const QStringList texts = everythingShownOrWritten();
    ASSERT_FALSE(texts.isEmpty());
    for (const QString &text : texts) {
        EXPECT_FALSE(text.contains(s(password))) << text.toStdString();
        EXPECT_FALSE(text.contains(token)) << text.toStdString();
    }
}

}  // namespace
}  // namespace vexo
