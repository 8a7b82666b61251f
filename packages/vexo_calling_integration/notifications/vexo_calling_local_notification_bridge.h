#pragma once

// Desktop toasts for calls: "Входящий вызов" while an incoming call rings here (with sound the first
// time, updated silently when what it says changes, withdrawn once the call no longer rings or turns
// out to be the CRM's), then one "Пропущенный вызов" in its place for a call that was announced and
// then missed, which the notification history keeps. CRM calls are never announced.
//   - Each view state of the controller (and its state at construction) is one sync; syncs run one
//     at a time, and a failing one goes to the error callback without stopping the next.
//   - What was delivered is remembered whatever the coordinator made of it, so an unchanged ringing
//     call is not delivered twice.
//   - dispose() (once) waits for the syncs, then withdraws every incoming-call toast it shows
//     (ignoring failures); missed-call toasts stay.
// UI thread only; the coordinator and the controller must outlive it.
//
//     VexoCallingLocalNotificationBridge bridge(coordinator, onError, controller);
//     co_await bridge.dispose();

#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/async/serial_chain.h"
#include "vexo_calling_integration/controller/vexo_calling_controller_events.h"
#include "vexo_notifications/local/vexo_local_notification_coordinator.h"

namespace vexo {

class VexoCallingLocalNotificationBridge {
public:
    using ErrorCallback = std::function<void(std::exception_ptr)>;

    static inline const QString incomingTitle = QStringLiteral("Входящий вызов");
    static inline const QString missedTitle = QStringLiteral("Пропущенный вызов");

    VexoCallingLocalNotificationBridge(VexoLocalNotificationCoordinator &coordinator, ErrorCallback onError,
                                       const VexoCallingControllerEvents &controller);
    ~VexoCallingLocalNotificationBridge();
    VexoCallingLocalNotificationBridge(const VexoCallingLocalNotificationBridge &) = delete;
    VexoCallingLocalNotificationBridge &operator=(const VexoCallingLocalNotificationBridge &) = delete;

    async::Future<void> dispose();

private:
    void scheduleSync(VexoCallingViewState state);
    async::Future<void> syncReporting(VexoCallingViewState state);
    async::Future<void> sync(VexoCallingViewState state);
    async::Future<void> disposeOnce();

    VexoLocalNotificationCoordinator &coordinator_;
    ErrorCallback onError_;
    const VexoCallingControllerEvents &controller_;
    std::unordered_set<CallId> announcedIncoming_;
    std::unordered_set<CallId> announcedMissed_;
    std::unordered_map<CallId, QString> incomingRequestIds_;
    std::unordered_map<CallId, QString> incomingContents_;
    async::SerialChain queue_;
    bool disposed_ = false;
    std::optional<async::Future<void>> disposal_;
    async::Lifetime lifetime_;
    async::Alive alive_;
};

}  // namespace vexo
