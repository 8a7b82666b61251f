#include "platform/os/freedesktop_toast_service.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QObject>
#include <utility>

namespace vexo::os {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
constexpr int initializeTimeoutMs = 5000;
// Reasons of NotificationClosed.
constexpr quint32 dismissedByUser = 2;

QString escapeMarkup(const QString &text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('&')) {
            escaped += QStringLiteral("&amp;");
        } else if (c == QLatin1Char('<')) {
            escaped += QStringLiteral("&lt;");
        } else if (c == QLatin1Char('>')) {
            escaped += QStringLiteral("&gt;");
        } else {
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace

// Receives the server's signals and the bus's word on the server's name for the service, on the
// thread the service was made on.
class FreedesktopToastReceiver : public QObject {
    Q_OBJECT
public:
    explicit FreedesktopToastReceiver(FreedesktopToastService &service) : service_(service) {}

    QDBusServiceWatcher *watcher = nullptr;

public slots:
    void actionInvoked(uint id, const QString &key) { service_.actionInvoked(id, key); }
    void notificationClosed(uint id, uint reason) { service_.notificationClosed(id, reason); }

private:
    FreedesktopToastService &service_;
};

FreedesktopToastService::FreedesktopToastService(QDBusConnection connection)
    : connection_(std::move(connection)), receiver_(std::make_unique<FreedesktopToastReceiver>(*this)) {}

FreedesktopToastService::~FreedesktopToastService() {
    stopListening();
}

async::Future<QDBusMessage> FreedesktopToastService::call(const QString &method,
                                                          const QVariantList &arguments, int timeoutMs) {
    auto message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    auto completer = std::make_shared<async::Completer<QDBusMessage>>();
    auto *watcher = new QDBusPendingCallWatcher(connection_.asyncCall(message, timeoutMs), receiver_.get());
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, watcher, [completer](QDBusPendingCallWatcher *done) {
            const QDBusMessage reply = done->reply();
            done->deleteLater();
            if (reply.type() == QDBusMessage::ReplyMessage) {
                completer->complete(reply);
            } else {
                completer->completeError(DesktopToastException(reply.errorName(), reply.errorMessage()));
            }
        });
    return completer->future();
}

async::Future<bool> FreedesktopToastService::initialize(DesktopToastIdentity identity,
                                                        DesktopToastResponseHandler onResponse) {
    const auto generation = ++generation_;
    stopListening();
    if (!connection_.isConnected()) co_return false;
    const auto alive = alive_.token();
    QStringList capabilities;
    try {
        co_await call(QStringLiteral("GetServerInformation"), QVariantList(), initializeTimeoutMs);
        if (!alive || generation != generation_) co_return false;
        const QDBusMessage reply =
            co_await call(QStringLiteral("GetCapabilities"), QVariantList(), initializeTimeoutMs);
        capabilities = reply.arguments().value(0).toStringList();
    } catch (const DesktopToastException &) {
        co_return false;
    }
    if (!alive || generation != generation_) co_return false;  // released or started again meanwhile
    identity_ = std::move(identity);
    handler_ = std::move(onResponse);
    capabilities_ = std::move(capabilities);
    listen();
    co_return listening_;
}

void FreedesktopToastService::listen() {
    const bool actions = connection_.connect(service, path, interface, QStringLiteral("ActionInvoked"),
                                             receiver_.get(), SLOT(actionInvoked(uint, QString)));
    const bool closed = connection_.connect(service, path, interface, QStringLiteral("NotificationClosed"),
                                            receiver_.get(), SLOT(notificationClosed(uint, uint)));
    receiver_->watcher = new QDBusServiceWatcher(service, connection_,
                                                 QDBusServiceWatcher::WatchForOwnerChange, receiver_.get());
    QObject::connect(receiver_->watcher, &QDBusServiceWatcher::serviceOwnerChanged, receiver_.get(),
                     [this](const QString &, const QString &, const QString &) { forgetAll(); });
    listening_ = actions && closed;
    if (!listening_) stopListening();
}

void FreedesktopToastService::stopListening() {
    if (receiver_->watcher) {
        delete receiver_->watcher;
        receiver_->watcher = nullptr;
        connection_.disconnect(service, path, interface, QStringLiteral("ActionInvoked"), receiver_.get(),
                               SLOT(actionInvoked(uint, QString)));
        connection_.disconnect(service, path, interface, QStringLiteral("NotificationClosed"),
                               receiver_.get(), SLOT(notificationClosed(uint, uint)));
    }
    listening_ = false;
}

async::Future<std::optional<DesktopToastResponse>> FreedesktopToastService::launchResponse() {
    // A click on a freedesktop toast never launches the program: the server only signals a running one.
    return async::Future<std::optional<DesktopToastResponse>>::completed(std::nullopt);
}

async::Future<void> FreedesktopToastService::show(DesktopToast toast) {
    if (!listening_) throw StateError(QStringLiteral("The desktop toast service is not initialised."));
    const auto generation = generation_;
    const bool markup = capabilities_.contains(QStringLiteral("body-markup"));
    QStringList actions;
    if (capabilities_.contains(QStringLiteral("actions"))) {
        actions << QStringLiteral("default") << QString();
        for (const DesktopToastButton &button : toast.buttons) actions << button.id << button.label;
    }
    const bool isLong = toast.duration == DesktopToastDuration::long_;
    QVariantMap hints{{QStringLiteral("desktop-entry"), identity_.applicationUserModelId},
                      {QStringLiteral("urgency"), QVariant::fromValue<uchar>(isLong ? 2 : 1)}};
    if (toast.audio.silent) hints.insert(QStringLiteral("suppress-sound"), true);
    quint32 replaces = 0;
    if (auto open = toasts_.find(toast.id); open != toasts_.end()) replaces = open->second.serverId;
    const auto alive = alive_.token();
    // Built before the wait: GCC 12 cannot keep a braced list alive across a co_await.
    QVariantList arguments;
    arguments << identity_.applicationName << QVariant::fromValue(replaces) << QString() << toast.title
              << (markup ? escapeMarkup(toast.body) : toast.body) << actions << hints << (isLong ? 0 : -1);
    const QDBusMessage reply = co_await call(QStringLiteral("Notify"), arguments, -1);
    if (!alive || generation != generation_) co_return;  // released meanwhile: nothing to remember
    const quint32 serverId = reply.arguments().value(0).toUInt();
    forget(toast.id);
    // A server that reuses an id has closed whatever held it before.
    if (auto earlier = byServerId_.find(serverId); earlier != byServerId_.end()) forget(earlier->second);
    toasts_[toast.id] = OpenToast{serverId, toast.payload};
    byServerId_[serverId] = toast.id;
}

async::Future<void> FreedesktopToastService::withdraw(quint32 id) {
    auto open = toasts_.find(id);
    if (open == toasts_.end()) co_return;
    const quint32 serverId = open->second.serverId;
    forget(id);
    QVariantList arguments;
    arguments << QVariant::fromValue(serverId);
    co_await call(QStringLiteral("CloseNotification"), arguments, -1);
}

async::Future<void> FreedesktopToastService::release() {
    ++generation_;
    stopListening();
    handler_ = nullptr;
    forgetAll();
    return async::Future<void>::completed();
}

void FreedesktopToastService::forget(quint32 toastId) {
    auto open = toasts_.find(toastId);
    if (open == toasts_.end()) return;
    byServerId_.erase(open->second.serverId);
    toasts_.erase(open);
}

void FreedesktopToastService::forgetAll() {
    toasts_.clear();
    byServerId_.clear();
}

void FreedesktopToastService::actionInvoked(quint32 serverId, const QString &key) {
    auto toastId = byServerId_.find(serverId);
    if (toastId == byServerId_.end()) return;
    const QString payload = toasts_.at(toastId->second).payload;
    if (key == QLatin1String("default")) {
        deliver({DesktopToastResponseKind::activated, QString(), payload});
    } else {
        deliver({DesktopToastResponseKind::button, key, payload});
    }
}

void FreedesktopToastService::notificationClosed(quint32 serverId, quint32 reason) {
    auto toastId = byServerId_.find(serverId);
    if (toastId == byServerId_.end()) return;
    const QString payload = toasts_.at(toastId->second).payload;
    forget(toastId->second);
    if (reason == dismissedByUser) deliver({DesktopToastResponseKind::dismissed, QString(), payload});
}

void FreedesktopToastService::deliver(DesktopToastResponse response) {
    if (!listening_ || !handler_) return;
    auto handler = handler_;
    handler(response);
}

}  // namespace vexo::os

#include "freedesktop_toast_service.moc"
