#pragma once

// What outlives one screen but belongs to calling and desktop notifications: the application's
// calling session controller (made on first need, kept for the whole run once the application scope
// started it), the desktop notification gateway (owned and disposed here), and per signed-in session
// the desktop notification coordinator and the bridge that raises toasts for calls.
//   - Desktop-notification problems never fail a sign-in or a sign-out: they become warnings in the
//     notification centre. A failure to activate calling fails prepare() after the clean-up.
//   - release() goes back to idle, or to the application scope when that was started.
//   - After dispose() (once) every operation fails or does nothing.
// UI thread only; the centre outlives this object.
//
//     ApplicationAuthenticatedSessionResources resources(center, std::move(gateway), window, factory, version,
//                                                        agentId, settingsPath);
//     co_await resources.prepare(configuration, credentials, profile, settings);
//     co_await resources.release();

#include <memory>

#include "apps/vexo/session/calling_session_controller.h"
#include "client_application/settings/client_settings.h"
#include "vexo_calling_integration/notifications/vexo_calling_local_notification_bridge.h"
#include "vexo_notifications/center/vexo_notification_center.h"
#include "vexo_notifications/local/vexo_app_window_channel.h"
#include "vexo_notifications/local/vexo_local_notification_coordinator.h"
#include "vexo_notifications/local/vexo_local_notification_gateway.h"

namespace vexo {

// The manager-agent configuration calling gets while the agent is off: never enabled, always locked,
// no transport settings.
ClientManagerAgentConfiguration disabledManagerAgentConfiguration(const ClientManagerAgentServerPolicy &policy,
                                                                  const ClientManagerAgentPreferences &preferences);

class ApplicationAuthenticatedSessionResources {
public:
    ApplicationAuthenticatedSessionResources(VexoNotificationCenter &center,
                                             std::unique_ptr<VexoLocalNotificationGateway> gateway,
                                             VexoAppWindowChannel window, CallingSessionControllerFactory factory,
                                             QString applicationVersion, QString agentId, QString settingsPath);
    ApplicationAuthenticatedSessionResources(const ApplicationAuthenticatedSessionResources &) = delete;
    ApplicationAuthenticatedSessionResources &operator=(const ApplicationAuthenticatedSessionResources &) = delete;

    async::Future<void> prepare(ClientRuntimeConfiguration configuration, BasicSipCredentials sipCredentials,
                                OperatorProfile profile, ClientSettings settings);
    async::Future<void> release();
    async::Future<void> startApplicationScope(ClientRuntimeConfiguration configuration, ClientSettings settings,
                                              ManagerAgentStartRegistration startRegistration,
                                              ManagerAgentStopRegistration stopRegistration);
    async::Future<void> ensureSipRegistration();
    async::Future<void> updateAudioSignals(VexoCallingAudioSignalsConfiguration audioSignals);
    async::Future<void> resetManagerAgentConfiguration();
    async::Future<void> dispose();

    // None until calling first starts.
    const std::shared_ptr<CallingSessionController> &callingSessionController() const { return controller_; }
    bool isPrepared() const { return prepared_; }

private:
    std::shared_ptr<CallingSessionController> createController(const ClientSettings &settings);
    async::Future<void> startLocalNotifications(std::shared_ptr<CallingSessionController> controller);
    async::Future<void> checkNotificationPermission(VexoLocalNotificationCoordinator &coordinator);
    void reportLocalNotificationFailure(const QString &code, std::exception_ptr error, const QString &message);

    VexoNotificationCenter &center_;
    std::unique_ptr<VexoLocalNotificationGateway> gateway_;
    VexoAppWindowChannel window_;
    CallingSessionControllerFactory factory_;
    QString applicationVersion_;
    QString agentId_;
    QString settingsPath_;
    std::shared_ptr<CallingSessionController> controller_;
    std::unique_ptr<VexoLocalNotificationCoordinator> notificationCoordinator_;
    std::unique_ptr<VexoCallingLocalNotificationBridge> bridge_;
    bool applicationScopeStarted_ = false;
    bool prepared_ = false;
    bool disposed_ = false;
};

}  // namespace vexo
