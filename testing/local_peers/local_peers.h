#pragma once

// LocalPeers: the peers the program needs on one machine, for a newcomer's first run. Kamailio
// registers the softphones at 127.0.0.1; the Connect test server answers as the demo call centre
// (alice, bob and carol, whose passwords are Kamailio's own, so one login serves the server and SIP)
// and serves the runtime configuration at "/settings.json"; each data folder gets a settings file,
// at the installation path the program will read, whose configuration source is that server.
//
//     LocalPeers peers({.programPath = u"build/runner/vexo"_s, .dataFolders = {dataHome}});
//     peers.start();                   // std::runtime_error with the peer's log on failure
//     std::puts(peers.readyLine());    // one JSON line
//
// Not thread-safe; use one from one thread.

#include <QString>
#include <QStringList>
#include <memory>
#include <nlohmann/json.hpp>

namespace vexo::testing {

class ConnectTestServer;
class KamailioServer;

// The runtime configuration document: the server's API, the registrar's ws address and domain.
nlohmann::ordered_json localPeersConfigurationDocument(const QString &apiBaseUrl, const QString &sipUri,
                                                       const QString &domain);

// The settings file's text with its configuration source set to this address; every other key as
// it was. A missing or unreadable text starts from an empty object.
QString localPeersSettingsText(const QString &existing, const QString &documentBaseUrl);

// Where the program at `programPath` reads its settings when its $XDG_DATA_HOME is `dataFolder`.
QString localPeersSettingsPath(const QString &dataFolder, const QString &programPath);

class LocalPeers {
public:
    struct Options {
        QString programPath;
        QStringList dataFolders;
    };

    explicit LocalPeers(Options options);
    ~LocalPeers();
    LocalPeers(const LocalPeers &) = delete;
    LocalPeers &operator=(const LocalPeers &) = delete;

    void start();
    void stop();

    // Only between start() and stop().
    const KamailioServer &kamailio() const { return *kamailio_; }
    const ConnectTestServer &server() const { return *server_; }

    // {"ready":true,"accounts":[{"login","password"}...],"settings":[paths],"api","sip","configuration"}
    QString readyLine() const;

private:
    Options options_;
    std::unique_ptr<KamailioServer> kamailio_;
    std::unique_ptr<ConnectTestServer> server_;
    QStringList settingsPaths_;
};

}  // namespace vexo::testing
