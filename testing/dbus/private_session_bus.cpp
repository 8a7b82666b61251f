#include "testing/dbus/private_session_bus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <atomic>
#include <stdexcept>

namespace vexo::testing {

namespace {

using namespace std::chrono_literals;

const QString notificationsService = QStringLiteral("org.freedesktop.Notifications");

QString uniqueConnectionName(const QString &prefix) {
    static std::atomic<int> next{0};
    return prefix + QString::number(++next);
}

void writeFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        throw std::runtime_error(("Cannot write " + path).toStdString());
    }
}

}  // namespace

PrivateSessionBus::PrivateSessionBus()
    : probeName_(uniqueConnectionName(QStringLiteral("vexo-test-bus-probe-"))) {
    if (!folder_.isValid()) throw std::runtime_error("Cannot make a temporary folder for the bus.");
    const QString config = folder_.filePath(QStringLiteral("session.conf"));
    writeFile(config, QStringLiteral(
                          R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
)")
                          .arg(folder_.path())
                          .toUtf8());
    ChildProcess::Options options;
    options.logFile = folder_.filePath(QStringLiteral("dbus-daemon.log"));
    daemon_.start(findProgram(QStringLiteral("dbus-daemon")),
                  {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                   QStringLiteral("--print-address")},
                  options);
    static const QRegularExpression addressLine(QStringLiteral("^(unix:\\S+)$"),
                                                QRegularExpression::MultilineOption);
    const auto ready = daemon_.waitUntil(
        [&] {
            const auto match = addressLine.match(daemon_.log());
            if (match.hasMatch()) address_ = match.captured(1);
            return match.hasMatch();
        },
        15s);
    if (ready != ChildProcess::Readiness::ready) {
        throw std::runtime_error(("dbus-daemon did not start:\n" + daemon_.log().right(4000)).toStdString());
    }
}

PrivateSessionBus::~PrivateSessionBus() {
    QDBusConnection::disconnectFromBus(probeName_);
    daemon_.stop();
}

QDBusConnection PrivateSessionBus::connect(const QString &name) const {
    return QDBusConnection::connectToBus(address_, name);
}

void PrivateSessionBus::disconnect(const QString &name) const {
    QDBusConnection::disconnectFromBus(name);
}

bool PrivateSessionBus::hasOwner(const QString &name) const {
    QDBusConnection probe = connect(probeName_);
    if (!probe.isConnected() || !probe.interface()) return false;
    const QDBusReply<bool> reply = probe.interface()->isServiceRegistered(name);
    return reply.isValid() && reply.value();
}

QProcessEnvironment PrivateSessionBus::environment() const {
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    return environment;
}

StandInNotificationServer::StandInNotificationServer(const PrivateSessionBus &bus, QStringList capabilities)
    : bus_(bus),
      capabilities_(std::move(capabilities)),
      connectionName_(uniqueConnectionName(QStringLiteral("vexo-test-notification-control-"))) {
    start();
}

StandInNotificationServer::~StandInNotificationServer() {
    process_.stop();
    bus_.disconnect(connectionName_);
}

void StandInNotificationServer::start() {
    process_.start(QStringLiteral(VEXO_NOTIFICATION_SERVER_PROGRAM),
                   {QStringLiteral("--address"), bus_.address(), QStringLiteral("--capabilities"),
                    capabilities_.join(QLatin1Char(','))});
    if (process_.waitUntil([&] { return bus_.hasOwner(notificationsService); }, 15s) !=
        ChildProcess::Readiness::ready) {
        throw std::runtime_error(
            ("The notification server did not start:\n" + process_.log().right(4000)).toStdString());
    }
}

void StandInNotificationServer::stop() {
    if (!process_.isRunning()) return;
    control(QStringLiteral("Quit"), {});
    process_.waitUntil([&] { return !bus_.hasOwner(notificationsService); }, 15s);
    process_.stop();
}

QDBusMessage StandInNotificationServer::control(const QString &method, const QVariantList &arguments) const {
    QDBusConnection connection = bus_.connect(connectionName_);
    auto call = QDBusMessage::createMethodCall(notificationsService, QStringLiteral("/control"),
                                               QStringLiteral("vexo.testing.NotificationServer"), method);
    call.setArguments(arguments);
    const QDBusMessage reply = connection.call(call, QDBus::Block, 15000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        throw std::runtime_error(
            ("The notification server did not answer " + method + ": " + reply.errorMessage()).toStdString());
    }
    return reply;
}

QJsonArray StandInNotificationServer::calls() const {
    const QDBusMessage reply = control(QStringLiteral("Calls"), {});
    return QJsonDocument::fromJson(reply.arguments().value(0).toString().toUtf8()).array();
}

QJsonArray StandInNotificationServer::calls(const QString &method) const {
    QJsonArray matching;
    for (const QJsonValue &call : calls()) {
        if (call.toObject().value(QStringLiteral("method")).toString() == method) matching.append(call);
    }
    return matching;
}

void StandInNotificationServer::invokeAction(quint32 id, const QString &key) const {
    control(QStringLiteral("InvokeAction"), {QVariant::fromValue(id), key});
}

void StandInNotificationServer::close(quint32 id, quint32 reason) const {
    control(QStringLiteral("Close"), {QVariant::fromValue(id), QVariant::fromValue(reason)});
}

void StandInNotificationServer::failNext(const QString &errorName, const QString &message) const {
    control(QStringLiteral("FailNext"), {errorName, message});
}

DunstNotificationServer::DunstNotificationServer(const PrivateSessionBus &bus) : bus_(bus) {
    if (!folder_.isValid()) throw std::runtime_error("Cannot make a temporary folder for dunst.");
    // Xvfb picks a free display and writes its number to the descriptor given, here its log.
    ChildProcess::Options displayOptions;
    displayOptions.logFile = folder_.filePath(QStringLiteral("xvfb.log"));
    display_.start(
        findProgram(QStringLiteral("sh")),
        {QStringLiteral("-c"), QStringLiteral("exec \"$0\" -displayfd 1 -nolisten tcp -screen 0 800x600x24"),
         findProgram(QStringLiteral("Xvfb"))},
        displayOptions);
    static const QRegularExpression displayLine(QStringLiteral("^(\\d+)$"),
                                                QRegularExpression::MultilineOption);
    const auto displayReady = display_.waitUntil(
        [&] {
            const auto match = displayLine.match(display_.log());
            if (match.hasMatch()) displayName_ = QLatin1Char(':') + match.captured(1);
            return match.hasMatch();
        },
        15s);
    if (displayReady != ChildProcess::Readiness::ready) {
        throw std::runtime_error(("Xvfb did not start:\n" + display_.log().right(4000)).toStdString());
    }
    // An empty configuration: the user's own must not change what the test sees.
    const QString config = folder_.filePath(QStringLiteral("dunstrc"));
    writeFile(config, "[global]\n    monitor = 0\n");
    ChildProcess::Options options;
    options.logFile = folder_.filePath(QStringLiteral("dunst.log"));
    options.environment = bus_.environment();
    options.environment.insert(QStringLiteral("DISPLAY"), displayName_);
    options.environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    options.environment.insert(QStringLiteral("HOME"), folder_.path());
    options.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_.path());
    dunst_.start(findProgram(QStringLiteral("dunst")), {QStringLiteral("-config"), config}, options);
    if (dunst_.waitUntil([&] { return bus_.hasOwner(QStringLiteral("org.freedesktop.Notifications")); },
                         15s) != ChildProcess::Readiness::ready) {
        throw std::runtime_error(("dunst did not start:\n" + dunst_.log().right(4000)).toStdString());
    }
}

DunstNotificationServer::~DunstNotificationServer() {
    dunst_.stop();
    display_.stop();
}

QString DunstNotificationServer::dunstctl(const QStringList &arguments) const {
    QProcess process;
    process.setProcessEnvironment(bus_.environment());
    process.start(findProgram(QStringLiteral("dunstctl")), arguments);
    if (!process.waitForFinished(15000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        throw std::runtime_error(("dunstctl " + arguments.join(' ') +
                                  " failed: " + QString::fromUtf8(process.readAllStandardError()))
                                     .toStdString());
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

}  // namespace vexo::testing
