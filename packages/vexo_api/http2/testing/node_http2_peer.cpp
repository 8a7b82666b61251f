#include "vexo_api/http2/testing/node_http2_peer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTimer>
#include <stdexcept>

namespace vexo::api::testing {

using namespace std::chrono_literals;

NodeHttp2Peer::NodeHttp2Peer(QStringList arguments) {
    process_.start(
        vexo::testing::findProgram(QStringLiteral("node")),
        QStringList{QStringLiteral(VEXO_SOURCE_DIR "/testing/connect-server/peers/http2_peer.mjs")} +
            arguments);
    const auto ready =
        process_.waitUntil([&] { return process_.log().contains(QLatin1String("READY ")); }, 15s);
    if (ready != vexo::testing::ChildProcess::Readiness::ready) {
        throw std::runtime_error(("The HTTP/2 peer did not start:\n" + process_.log()).toStdString());
    }
    const QString log = process_.log();
    const auto at = log.indexOf(QLatin1String("READY "));
    port_ = log.mid(at + 6, log.indexOf(QLatin1Char('\n'), at) - at - 6).trimmed().toInt();
}

std::vector<QJsonObject> NodeHttp2Peer::events(const QString &name) const {
    std::vector<QJsonObject> out;
    for (const QString &line : process_.log().split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1Char('{'))) continue;
        const QJsonObject event = QJsonDocument::fromJson(line.toUtf8()).object();
        if (event.value(QStringLiteral("event")).toString() == name) out.push_back(event);
    }
    return out;
}

bool runQtLoopUntil(const std::function<bool()> &condition, std::chrono::milliseconds bound) {
    // processEvents with a time limit does not wait for events; this sleeps between them, and the
    // timer wakes the loop for a condition that changed without one.
    QElapsedTimer timer;
    timer.start();
    QTimer wake;
    wake.start(20);
    while (!condition() && timer.elapsed() < bound.count()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return condition();
}

}  // namespace vexo::api::testing
