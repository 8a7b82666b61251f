// A small notification server of our own for the desktop toast tests: it owns
// org.freedesktop.Notifications on the bus it is given and answers the four methods of the
// protocol, and a control object on the same bus lets a test read what it received and act as
// the user would.
//
//     vexo_notification_server --address <bus address> [--capabilities body,actions,body-markup]
//
// Like dunst it sends ActionInvoked and NotificationClosed only to the connection that created the
// notification. A replaces_id that is no longer open gets a fresh id, as some servers do.
//
// Control (path /control, interface vexo.testing.NotificationServer):
//   Calls() -> s          every call received on the notification interface, as a JSON array
//   InvokeAction(u id, s key), Close(u id, u reason)
//   FailNext(s name, s message)   the next notification call answers this D-Bus error
//   Quit()

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <cstdio>
#include <map>
#include <optional>
#include <utility>

namespace {

const QString notificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString notificationsInterface = QStringLiteral("org.freedesktop.Notifications");
const QString controlPath = QStringLiteral("/control");
const QString controlInterface = QStringLiteral("vexo.testing.NotificationServer");

QJsonValue jsonOf(const QVariant &value) {
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return jsonOf(value.value<QDBusVariant>().variant());
    switch (value.metaType().id()) {
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::UChar:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return value.toLongLong();
        case QMetaType::Double:
            return value.toDouble();
        default:
            return value.toString();
    }
}

class Server {
public:
    Server(QDBusConnection connection, QStringList capabilities)
        : connection_(std::move(connection)), capabilities_(std::move(capabilities)) {}

    // Answers one call on the notification interface.
    QDBusMessage notifications(const QDBusMessage &message) {
        const QString member = message.member();
        const QVariantList args = message.arguments();
        QJsonObject call{{"method", member}};
        if (failure_) {
            auto [name, text] = *failure_;
            failure_.reset();
            call["failed"] = name;
            calls_.append(call);
            return message.createErrorReply(name, text);
        }
        if (member == QLatin1String("GetCapabilities")) {
            calls_.append(call);
            return message.createReply(QVariant(capabilities_));
        }
        if (member == QLatin1String("GetServerInformation")) {
            calls_.append(call);
            return message.createReply(QVariantList{QStringLiteral("vexo-notification-server"),
                                                    QStringLiteral("vexo"), QStringLiteral("1.0"),
                                                    QStringLiteral("1.2")});
        }
        if (member == QLatin1String("Notify") && message.signature() == QLatin1String("susssasa{sv}i")) {
            const quint32 replaces = args[1].toUInt();
            quint32 id = replaces;
            if (replaces == 0 || !open_.count(replaces)) id = nextId_++;
            open_[id] = message.service();
            QJsonObject hints;
            const QVariantMap hintMap = qdbus_cast<QVariantMap>(args[6]);
            for (auto hint = hintMap.begin(); hint != hintMap.end(); ++hint)
                hints[hint.key()] = jsonOf(hint.value());
            call["app_name"] = args[0].toString();
            call["replaces_id"] = qint64(replaces);
            call["app_icon"] = args[2].toString();
            call["summary"] = args[3].toString();
            call["body"] = args[4].toString();
            call["actions"] = QJsonArray::fromStringList(args[5].toStringList());
            call["hints"] = hints;
            call["expire_timeout"] = args[7].toInt();
            call["id"] = qint64(id);
            calls_.append(call);
            return message.createReply(QVariant::fromValue(id));
        }
        if (member == QLatin1String("CloseNotification") && message.signature() == QLatin1String("u")) {
            const quint32 id = args[0].toUInt();
            call["id"] = qint64(id);
            calls_.append(call);
            close(id, 3);
            return message.createReply();
        }
        return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                        QStringLiteral("No such method: ") + member);
    }

    QDBusMessage control(const QDBusMessage &message) {
        const QString member = message.member();
        const QVariantList args = message.arguments();
        if (member == QLatin1String("Calls")) {
            return message.createReply(
                QString::fromUtf8(QJsonDocument(calls_).toJson(QJsonDocument::Compact)));
        }
        if (member == QLatin1String("InvokeAction") && args.size() == 2) {
            const quint32 id = args[0].toUInt();
            if (auto creator = open_.find(id); creator != open_.end()) {
                send(creator->second, QStringLiteral("ActionInvoked"),
                     {QVariant::fromValue(id), args[1].toString()});
            }
            return message.createReply();
        }
        if (member == QLatin1String("Close") && args.size() == 2) {
            close(args[0].toUInt(), args[1].toUInt());
            return message.createReply();
        }
        if (member == QLatin1String("FailNext") && args.size() == 2) {
            failure_ = std::make_pair(args[0].toString(), args[1].toString());
            return message.createReply();
        }
        if (member == QLatin1String("Quit")) {
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            return message.createReply();
        }
        return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                        QStringLiteral("No such method: ") + member);
    }

private:
    void close(quint32 id, quint32 reason) {
        auto creator = open_.find(id);
        if (creator == open_.end()) return;
        const QString destination = creator->second;
        open_.erase(creator);
        send(destination, QStringLiteral("NotificationClosed"),
             {QVariant::fromValue(id), QVariant::fromValue(reason)});
    }

    void send(const QString &destination, const QString &name, const QVariantList &arguments) {
        auto signal =
            QDBusMessage::createTargetedSignal(destination, notificationsPath, notificationsInterface, name);
        signal.setArguments(arguments);
        connection_.send(signal);
    }

    QDBusConnection connection_;
    QStringList capabilities_;
    QJsonArray calls_;
    std::map<quint32, QString> open_;  // id -> the unique name of its creator
    quint32 nextId_ = 1;
    std::optional<std::pair<QString, QString>> failure_;
};

class Object : public QDBusVirtualObject {
public:
    Object(Server &server, bool control) : server_(server), control_(control) {}
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage) return false;
        const QString expected = control_ ? controlInterface : notificationsInterface;
        if (!message.interface().isEmpty() && message.interface() != expected) return false;
        QDBusConnection(connection)
            .send(control_ ? server_.control(message) : server_.notifications(message));
        return true;
    }

private:
    Server &server_;
    bool control_;
};

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption(
        {QStringLiteral("address"), QStringLiteral("The bus to serve on."), QStringLiteral("address")});
    parser.addOption({QStringLiteral("capabilities"), QStringLiteral("Comma-separated capabilities."),
                      QStringLiteral("list"), QStringLiteral("body")});
    parser.process(app);
    if (!parser.isSet(QStringLiteral("address"))) {
        std::fprintf(stderr, "--address is required\n");
        return 2;
    }
    QDBusConnection connection =
        QDBusConnection::connectToBus(parser.value(QStringLiteral("address")), QStringLiteral("server"));
    if (!connection.isConnected()) {
        std::fprintf(stderr, "cannot connect: %s\n", qPrintable(connection.lastError().message()));
        return 1;
    }
    Server server(connection,
                  parser.value(QStringLiteral("capabilities")).split(QLatin1Char(','), Qt::SkipEmptyParts));
    Object notifications(server, false);
    Object control(server, true);
    if (!connection.registerVirtualObject(notificationsPath, &notifications) ||
        !connection.registerVirtualObject(controlPath, &control) ||
        !connection.registerService(notificationsService)) {
        std::fprintf(stderr, "cannot register: %s\n", qPrintable(connection.lastError().message()));
        return 1;
    }
    std::printf("ready %s\n", qPrintable(connection.baseService()));
    std::fflush(stdout);
    return app.exec();
}
