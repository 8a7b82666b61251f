#pragma once

// VexoLocalNotificationGateway: where desktop toasts are raised and withdrawn, and where the user's
// answers to them come from. Every operation but events() and dispose() fails with a StateError once
// the gateway is disposed; dispose() acts once. Use it on the UI thread.
//
//     const auto capabilities = co_await gateway.capabilities();
//     const auto delivery = co_await gateway.show(request);   // delivered, or failed with a text
//     gateway.events().listen(lifetime_, [](const VexoLocalNotificationEvent &e) { ... });

#include <QString>

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "vexo_notifications/local/vexo_local_notification_request.h"

namespace vexo {

class VexoLocalNotificationGateway {
public:
    virtual ~VexoLocalNotificationGateway() = default;

    virtual async::Future<VexoLocalNotificationCapabilities> capabilities() = 0;
    virtual async::Future<VexoLocalNotificationPermissionStatus> requestPermission() = 0;
    virtual async::Future<VexoLocalNotificationDelivery> show(VexoLocalNotificationRequest request) = 0;
    virtual async::Future<void> cancel(QString requestId) = 0;
    virtual async::Stream<VexoLocalNotificationEvent> events() const = 0;
    virtual async::Future<void> dispose() = 0;
};

}  // namespace vexo
