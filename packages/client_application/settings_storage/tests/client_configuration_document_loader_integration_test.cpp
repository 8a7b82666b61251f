#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <nlohmann/json.hpp>

#include "client_application/settings_storage/client_configuration_document_loader.h"
#include "client_application/settings_storage/default_client_configuration_resolver.h"
#include "platform/async/qt_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "testing/connect-server/connect_test_server.h"
#include "testing/support/event_loop_wait.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;
using async::testing::FailsWith;
using Json = nlohmann::ordered_json;

const Json document = {
    {"schemaVersion", 2},
    {"revision", 3},
    {"server",
     {{"api", "https://api.example.test"}, {"sip", "wss://sip.example.test"}, {"domain", "d.test"}}}};

template <class F>
void runUntilDone(const F &future) {
    vexo::testing::runUntil([&] { return future.isCompleted(); }, std::chrono::seconds(20));
}

class ConfigurationDocumentsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new testing::ConnectTestServer();
        server_->start();
        // Qt's TLS backend reads the system store and no variable of OpenSSL's, so the test CA is
        // added to the default configuration every new connection copies.
        auto configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(server_->caFile());
        QSslConfiguration::setDefaultConfiguration(configuration);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    async::Future<ClientConfigurationResolution> resolve(
        const QString &address, std::optional<ClientAppliedConfigurationSnapshot> stored = {}) {
        const ClientConfigurationSource source{ClientRemoteConfigurationSource(QUrl(address))};
        auto result = resolver_.resolve(ClientNetworkSettings{.source = source}, std::move(stored));
        runUntilDone(result);
        return result;
    }

    static testing::ConnectTestServer *server_;
    async::QtScheduler scheduler_;
    PlatformClientConfigurationDocumentLoader loader_;
    DefaultClientConfigurationResolver resolver_{loader_};
};

testing::ConnectTestServer *ConfigurationDocumentsTest::server_ = nullptr;

TEST_F(ConfigurationDocumentsTest, FetchesTheFoldersSettingsUncachedOverPlainHttpAndTls) {
    server_->takeRequestLog();
    server_->setDocument(u"/cfg/settings.json"_s, {{"status", 200}, {"body", document.dump()}});
    for (const QString &base : {server_->documentBaseUrl(), server_->tlsBaseUrl()}) {
        SCOPED_TRACE(base.toStdString());
        auto result = resolve(base + u"/cfg?x=1"_s);
        ASSERT_TRUE(result.isCompleted() && !result.hasError())
            << async::testing::outcomeText(result).toStdString();
        EXPECT_EQ(result.value().configuration.revision(), 3);
        EXPECT_FALSE(result.value().usedFallback);
    }
    const Json log = server_->takeRequestLog();
    ASSERT_EQ(log.size(), 2u) << log.dump();
    for (const auto &entry : log) {
        EXPECT_EQ(entry["document"], "/cfg/settings.json?x=1");
        EXPECT_EQ(entry["method"], "GET");
        EXPECT_EQ(entry["headers"]["cache-control"], "no-cache");
    }
}

TEST_F(ConfigurationDocumentsTest, AnotherStatusFailsOrFallsBackToTheSnapshotOfTheSameAddress) {
    server_->setDocument(u"/settings.json"_s, {{"status", 500}, {"body", "{}"}});
    server_->setDocument(u"/not-modified/settings.json"_s, {{"status", 304}});
    const QString address = server_->documentBaseUrl();
    EXPECT_THAT(resolve(address), FailsWith<StateError>("Configuration request failed with HTTP 500."));
    EXPECT_THAT(resolve(address + u"/not-modified/"_s),
                FailsWith<StateError>("Configuration request failed with HTTP 304."));

    const ClientConfigurationSource source{ClientRemoteConfigurationSource(QUrl(address))};
    const auto stored = ClientAppliedConfigurationSnapshot::capture(
        document, ClientRuntimeConfiguration::fromJson(document), source, DateTime::utc(2024, 1, 2));
    auto fallback = resolve(address, stored);
    ASSERT_TRUE(fallback.isCompleted() && !fallback.hasError());
    EXPECT_TRUE(fallback.value().usedFallback);
    EXPECT_EQ(fallback.value().appliedSnapshot, stored);
}

TEST_F(ConfigurationDocumentsTest, ABodyOverFourMebibytesIsRefused) {
    server_->setDocument(u"/big/settings.json"_s,
                         {{"status", 200}, {"body", document.dump()}, {"size", 5 << 20}});
    EXPECT_THAT(resolve(server_->documentBaseUrl() + u"/big"_s),
                FailsWith<StateError>("Configuration document exceeds 4 MiB."));
}

TEST_F(ConfigurationDocumentsTest, ARefusedConnectionNamesTheNetworksReason) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    auto result = resolve(u"http://127.0.0.1:%1/cfg"_s.arg(port));
    EXPECT_THAT(result, FailsWith<ClientConfigurationLoadException>(
                            "Configuration request failed: Connection refused."));
}

}  // namespace
}  // namespace vexo
