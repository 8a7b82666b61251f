#pragma once

// A private D-Bus session bus for tests, so that nothing touches the user's own: dbus-daemon with a
// generated configuration that listens on a socket in a temporary folder, authenticates by EXTERNAL
// and allows everything (the tests run as root, whom the stock session configuration refuses).
//
//     vexo::testing::PrivateSessionBus bus;                 // throws std::runtime_error when it cannot start
//     QDBusConnection client = bus.connect("client");       // a connection of this process by name
//     vexo::testing::StandInNotificationServer server(bus, {"body", "actions"});
//     server.calls();                                       // what it received, as JSON objects
//     bus.disconnect("client");
//
// Not thread-safe; use one from one thread. The bus runs as a child process (testing/process).

#include <QDBusConnection>
#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>
#include <memory>

#include "testing/process/child_process.h"

namespace vexo::testing {

class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    // "unix:path=...,guid=..."
    const QString &address() const { return address_; }
    // A connection of this process to the bus under `name` (unique in the process); check isConnected().
    QDBusConnection connect(const QString &name) const;
    void disconnect(const QString &name) const;
    // Whether some connection owns the well-known `name`.
    bool hasOwner(const QString &name) const;
    // The environment of a program that should use this bus as its session bus.
    QProcessEnvironment environment() const;

private:
    QTemporaryDir folder_;
    ChildProcess daemon_;
    QString address_;
    QString probeName_;
};

// The stand-in notification server (testing/notification_server) on a private bus. Starting waits
// (at most 15 s) until the bus names it the owner of org.freedesktop.Notifications; the control
// calls block until the server answers.
class StandInNotificationServer {
public:
    StandInNotificationServer(const PrivateSessionBus &bus, QStringList capabilities);
    ~StandInNotificationServer();

    // start() after stop() runs a new server with a new unique name and fresh ids.
    void start();
    // Asks the server to quit and waits until it has gone from the bus.
    void stop();

    // Every call received on the notification interface since this server started, oldest first.
    QJsonArray calls() const;
    // The calls of one method.
    QJsonArray calls(const QString &method) const;
    void invokeAction(quint32 id, const QString &key) const;
    void close(quint32 id, quint32 reason) const;
    void failNext(const QString &errorName, const QString &message) const;

private:
    QDBusMessage control(const QString &method, const QVariantList &arguments) const;

    const PrivateSessionBus &bus_;
    QStringList capabilities_;
    ChildProcess process_;
    QString connectionName_;
};

// dunst, a real notification server, on a private bus and a virtual X display (Xvfb) of its own.
class DunstNotificationServer {
public:
    explicit DunstNotificationServer(const PrivateSessionBus &bus);
    ~DunstNotificationServer();

    // dunstctl with `arguments` against this dunst; std::runtime_error when it fails. Gives what it printed.
    QString dunstctl(const QStringList &arguments) const;

private:
    const PrivateSessionBus &bus_;
    QTemporaryDir folder_;
    ChildProcess display_;
    ChildProcess dunst_;
    QString displayName_;
};

}  // namespace vexo::testing
