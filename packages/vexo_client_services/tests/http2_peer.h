#pragma once

// One of the node HTTP/2 peers (testing/connect-server/peers/http2_peer.mjs) and the events it
// has logged (session, stream, goaway, session-close ...).

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <stdexcept>

#include "testing/connect-server/connect_test_server.h"
#include "testing/process/child_process.h"

namespace vexo::testing {

class Http2Peer {
public:
    explicit Http2Peer(const QStringList &arguments) {
        using namespace std::chrono_literals;
        process_.start(
            findProgram(QStringLiteral("node")),
            QStringList{ConnectTestServer::scriptDirectory() + QStringLiteral("/peers/http2_peer.mjs")} +
                arguments);
        const auto ready =
            process_.waitUntil([&] { return process_.log().contains(QLatin1String("READY ")); }, 15s);
        if (ready != ChildProcess::Readiness::ready) {
            throw std::runtime_error(("The HTTP/2 peer did not start:\n" + process_.log()).toStdString());
        }
        const QString log = process_.log();
        const auto at = log.indexOf(QLatin1String("READY "));
        port_ = log.mid(at + 6, log.indexOf(QLatin1Char('\n'), at) - at - 6).trimmed().toInt();
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    int count(const QString &name) const {
        int n = 0;
        for (const QString &line : process_.log().split(QLatin1Char('\n'))) {
            if (!line.startsWith(QLatin1Char('{'))) continue;
            n += QJsonDocument::fromJson(line.toUtf8()).object().value(QStringLiteral("event")).toString() ==
                 name;
        }
        return n;
    }

private:
    ChildProcess process_;
    int port_ = 0;
};

}  // namespace vexo::testing
