#pragma once

// FreedesktopToastService: desktop toasts through the freedesktop notification server
// (org.freedesktop.Notifications) on a D-Bus connection: the session bus in the program, a private
// bus in tests.
//   - initialize() asks the server for its information and capabilities (5 s each) and gives false
//     when the bus cannot be reached or no server answers; on success it listens for the server's
//     signals on the same connection, since servers signal only the connection that created a toast.
//   - The body is markup-escaped when the server announces "body-markup"; buttons travel only when it
//     announces "actions". A long toast stays (urgency critical, no time-out), a short one has the
//     server's own time-out.
//   - The server's ids are remembered per toast until the toast closes or is withdrawn, and all of
//     them are forgotten when the server leaves the bus or another takes its name.
//   - A click on the toast gives activated, a button gives button with its id, a close by the user
//     dismissed; a close for any other reason gives nothing. Responses arrive on the thread of the
//     connection's owner, outside every call of the service.
//   - A D-Bus error fails the call's future with DesktopToastException (its name and message).
// Use it on the thread (and scheduler) it was made on.
//
//     FreedesktopToastService toasts(QDBusConnection::sessionBus());
//     if (co_await toasts.initialize(identity, onResponse)) co_await toasts.show(toast);

#include <QDBusConnection>
#include <QStringList>
#include <map>
#include <memory>

#include "platform/async/lifetime.h"
#include "platform/os/desktop_toast_service.h"

namespace vexo::os {

class FreedesktopToastReceiver;

class FreedesktopToastService : public DesktopToastService {
public:
    explicit FreedesktopToastService(QDBusConnection connection);
    ~FreedesktopToastService() override;
    FreedesktopToastService(const FreedesktopToastService &) = delete;
    FreedesktopToastService &operator=(const FreedesktopToastService &) = delete;

    // What the server announced to the last successful initialize(); empty before.
    const QStringList &capabilities() const { return capabilities_; }

    async::Future<bool> initialize(DesktopToastIdentity identity,
                                   DesktopToastResponseHandler onResponse) override;
    async::Future<std::optional<DesktopToastResponse>> launchResponse() override;
    async::Future<void> show(DesktopToast toast) override;
    async::Future<void> withdraw(quint32 id) override;
    async::Future<void> release() override;

private:
    friend class FreedesktopToastReceiver;

    struct OpenToast {
        quint32 serverId = 0;
        QString payload;
    };

    async::Future<QDBusMessage> call(const QString &method, const QVariantList &arguments, int timeoutMs);
    void listen();
    void stopListening();
    void forget(quint32 toastId);
    void forgetAll();
    void actionInvoked(quint32 serverId, const QString &key);
    void notificationClosed(quint32 serverId, quint32 reason);
    void deliver(DesktopToastResponse response);

    QDBusConnection connection_;
    std::unique_ptr<FreedesktopToastReceiver> receiver_;
    DesktopToastIdentity identity_;
    DesktopToastResponseHandler handler_;
    QStringList capabilities_;
    bool listening_ = false;
    // Bumped by every initialize() and release(), so that an answer to an earlier one changes nothing.
    quint64 generation_ = 0;
    std::map<quint32, OpenToast> toasts_;    // by toast id
    std::map<quint32, quint32> byServerId_;  // server id -> toast id
    async::Alive alive_;
};

}  // namespace vexo::os
