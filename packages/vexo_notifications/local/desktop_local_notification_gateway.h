#pragma once

// The gateway over the operating system's desktop toast service.
//   - The service is started under the product's identity on the first operation that needs it; callers
//     that arrive during the start wait for the same one; a failed start ("The desktop notification
//     driver failed to start." when the service says it did not start) is forgotten, so the next
//     operation starts it again. After the start, a toast click that launched the program is handled
//     as if it had just arrived.
//   - A toast's numeric id comes from its request's tag: requests with one tag share a toast.
//   - Every response of the user becomes one event on a synchronous stream: repeats of one of the last
//     100 responses are dropped, and every response but a dismissal raises the main window.
//   - After dispose() (which acts once) every operation fails with StateError "Desktop notification
//     gateway has been disposed." and responses are ignored.
// Use it on the UI thread, the service's thread.
//
//     auto gateway = createDesktopLocalNotificationGateway(toasts, VexoAppWindowChannel(engine.messenger()));
//     co_await gateway->show(request);

#include <memory>

#include "platform/os/desktop_toast_service.h"
#include "vexo_notifications/local/vexo_app_window_channel.h"
#include "vexo_notifications/local/vexo_local_notification_gateway.h"

namespace vexo {

// The action id by which one desktop system marks a dismissed toast; a dismissal however reported.
QString vexoLocalNotificationDismissActionId();

// The service and the scheduler (the clock of the events) must outlive the gateway.
std::unique_ptr<VexoLocalNotificationGateway> createDesktopLocalNotificationGateway(
    os::DesktopToastService &service, VexoAppWindowChannel window,
    VexoLocalNotificationPlatformConfiguration configuration =
        VexoLocalNotificationPlatformConfiguration::product(),
    async::Scheduler &scheduler = async::Scheduler::current());

}  // namespace vexo
