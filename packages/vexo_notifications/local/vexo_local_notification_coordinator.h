#pragma once

// VexoLocalNotificationCoordinator: decides whether a desktop toast is raised at all, raises it with its
// texts redacted, remembers it until it is withdrawn, and tells the notification centre when raising
// it failed.
//   - deliver() adds the archive draft to the centre before anything else; a toast is raised only when
//     the gateway supports toasts, the window is not in the foreground (unless the request asks for
//     it) and permission is granted or not needed.
//   - Failures become the warning "local_notification.delivery_failed" in the centre; unsupported,
//     suppressed and refused deliveries are not reported.
//   - A request id is redacted as the toast's other texts are; cancel() redacts the id it is given
//     the same way, so a toast raised under a redacted id can still be withdrawn.
//   - dispose() (acts once) withdraws every toast it raised, ignoring failures; every other operation
//     then fails with StateError "VexoLocalNotificationCoordinator has been disposed.".
// Use it on the UI thread. The centre and the gateway must outlive it.
//
//     VexoLocalNotificationCoordinator coordinator(centre, gateway, VexoAppWindowChannel(messenger));
//     const auto delivery = co_await coordinator.deliver(request);

#include <QString>
#include <optional>
#include <set>

#include "platform/async/future.h"
#include "vexo_notifications/contracts/vexo_notification_draft.h"
#include "vexo_notifications/contracts/vexo_notification_sink.h"
#include "vexo_notifications/local/vexo_app_window_channel.h"
#include "vexo_notifications/local/vexo_local_notification_gateway.h"

namespace vexo {

class VexoLocalNotificationCoordinator {
public:
    VexoLocalNotificationCoordinator(VexoNotificationSink &centre, VexoLocalNotificationGateway &gateway,
                                     VexoAppWindowChannel window);

    async::Future<VexoLocalNotificationDelivery> deliver(VexoLocalNotificationRequest request,
                                                         std::optional<VexoNotificationDraft> archive = {});
    async::Future<void> cancel(QString requestId);
    async::Future<VexoLocalNotificationCapabilities> capabilities();
    async::Future<VexoLocalNotificationPermissionStatus> requestPermission();
    async::Future<VexoAppVisibility> appVisibility();
    async::Future<void> dispose();

    // The (redacted) ids of the toasts raised and not withdrawn.
    const std::set<QString> &deliveredIds() const { return deliveredIds_; }

private:
    async::Future<VexoLocalNotificationDelivery> decide(VexoLocalNotificationRequest request);
    void report(const VexoLocalNotificationRequest &request, const VexoLocalNotificationDelivery &delivery);

    VexoNotificationSink &centre_;
    VexoLocalNotificationGateway &gateway_;
    VexoAppWindowChannel window_;
    std::set<QString> deliveredIds_;
    bool disposed_ = false;
};

}  // namespace vexo
