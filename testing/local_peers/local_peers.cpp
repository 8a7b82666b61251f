#include "testing/local_peers/local_peers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

#include "client_application/settings/client_configuration_source.h"
#include "client_application/settings_storage/desktop_client_settings_paths.h"
#include "testing/connect-server/connect_test_server.h"
#include "testing/kamailio/kamailio_server.h"

namespace vexo::testing {

using Json = nlohmann::ordered_json;

namespace {

const QStringList demoAccounts = {QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("carol")};

}  // namespace

Json localPeersConfigurationDocument(const QString &apiBaseUrl, const QString &sipUri,
                                     const QString &domain) {
    return {{"schemaVersion", 2},
            {"revision", 1},
            {"server",
             {{"api", apiBaseUrl.toStdString()},
              {"sip", sipUri.toStdString()},
              {"domain", domain.toStdString()}}}};
}

QString localPeersSettingsText(const QString &existing, const QString &documentBaseUrl) {
    Json root = Json::parse(existing.toStdString(), nullptr, false);
    if (!root.is_object()) root = Json::object();
    if (!root.contains("network") || !root["network"].is_object()) root["network"] = Json::object();
    root["network"]["source"] =
        ClientConfigurationSource(ClientRemoteConfigurationSource::fromText(documentBaseUrl)).toJson();
    return QString::fromStdString(root.dump(2));
}

QString localPeersSettingsPath(const QString &dataFolder, const QString &programPath) {
    const QFileInfo program(programPath);
    const QString executable = program.exists() ? program.canonicalFilePath() : program.absoluteFilePath();
    return DesktopClientSettingsPaths::compute(QDir(dataFolder).absolutePath(), executable,
                                               QStringLiteral("client_settings.json"),
                                               DesktopPathStyle::posix)
        .installationPath;
}

LocalPeers::LocalPeers(Options options) : options_(std::move(options)) {}

LocalPeers::~LocalPeers() {
    stop();
}

void LocalPeers::start() {
    kamailio_ = std::make_unique<KamailioServer>(KamailioServer::Options{});
    kamailio_->start();
    server_ = std::make_unique<ConnectTestServer>(
        ConnectTestServer::Options{.requestPathPrefix = {}, .demo = true});
    server_->start();
    const Json document =
        localPeersConfigurationDocument(server_->h2cBaseUrl(), kamailio_->wsUri(), KamailioServer::domain());
    server_->setDocument(QStringLiteral("/settings.json"), {{"status", 200}, {"body", document.dump()}});

    settingsPaths_.clear();
    for (const QString &folder : options_.dataFolders) {
        const QString path = localPeersSettingsPath(folder, options_.programPath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QString existing;
        if (QFile file(path); file.open(QIODevice::ReadOnly)) existing = QString::fromUtf8(file.readAll());
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(localPeersSettingsText(existing, server_->documentBaseUrl()).toUtf8()) < 0 ||
            !file.commit()) {
            throw std::runtime_error(("Cannot write the settings file " + path).toStdString());
        }
        settingsPaths_ << path;
    }
}

void LocalPeers::stop() {
    if (server_) server_->stop();
    if (kamailio_) kamailio_->stop();
}

QString LocalPeers::readyLine() const {
    Json accounts = Json::array();
    for (const QString &login : demoAccounts) {
        accounts.push_back({{"login", login.toStdString()},
                            {"password", KamailioServer::user(login).password.toStdString()}});
    }
    Json settings = Json::array();
    for (const QString &path : settingsPaths_) settings.push_back(path.toStdString());
    const Json line = {
        {"ready", true},
        {"accounts", accounts},
        {"settings", settings},
        {"api", server_ ? server_->h2cBaseUrl().toStdString() : ""},
        {"sip", kamailio_ ? kamailio_->wsUri().toStdString() : ""},
        // For outside observers (the journeys): where a query REGISTER goes, and the registrar's log,
        // which names every request it relays.
        {"sipUdp", kamailio_ ? QStringLiteral("127.0.0.1:%1").arg(kamailio_->udpPort()).toStdString() : ""},
        {"sipLog", kamailio_ ? (kamailio_->directory() + QStringLiteral("/kamailio.log")).toStdString() : ""},
        {"configuration",
         server_ ? (server_->documentBaseUrl() + QStringLiteral("/settings.json")).toStdString() : ""}};
    return QString::fromStdString(line.dump());
}

}  // namespace vexo::testing
