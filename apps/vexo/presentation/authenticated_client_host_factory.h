#pragma once

// How the root builds the application of one signed-in session: the workspace host widget, made
// from the inputs below. The root builds one host per identity key (provider id, principal id and
// sign-in time), so a rebuild for the same session keeps the host and a new sign-in gets a new one;
// the host is told of a new route through setRoute. Pointers stay valid for the host's life; the
// callbacks are the root's and do nothing once it has ended.
//
//     AuthenticatedClientHostFactory factory = [](AuthenticatedClientHostInputs inputs) {
//         return new ApplicationAuthenticatedClientHost(std::move(inputs));
//     };

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "apps/vexo/presentation/operator_hotkey_ports.h"
#include "client_application/auth/client_auth_session.h"
#include "client_application/navigation/client_application_route.h"
#include "client_application/update/application_update_access_policy.h"
#include "client_application/workspace/application_access_policy.h"
#include "platform/async/future.h"
#include "vexo_client_contracts/operator/call_recording_access_token.h"
#include "vexo_client_contracts/operator/operator_call_history.h"
#include "vexo_ui/history/presentation/vexo_call_details_data.h"
#include "vexo_ui/history/presentation/vexo_call_recording_reference.h"

namespace vexo {

class ApplicationAuthenticatedSessionResources;
class ApplicationOperatorHotkeyActivityReporter;
class CallRecordingController;
class CallingSessionController;
class ClientUpdateDownloadLauncher;
class DefaultClientAuthCoordinator;
class DefaultClientConfigurationResolver;
class NextClientAppDriver;
class StoredClientSettingsRepository;
class VexoCallingAudioSignals;
class VexoNotificationCenter;
class VexoNotificationHistoryController;
class VexoNotificationPanelController;

struct AuthenticatedClientHostInputs {
    ClientAuthSession session = {};
    ApplicationAccessPolicy accessPolicy = {false, false, false};
    ApplicationAccessPolicy grantedAccessPolicy = {false, false, false};
    ApplicationUpdateAccessPolicy updateAccessPolicy = {};
    ClientUpdateDownloadLauncher *updateLauncher = nullptr;
    std::shared_ptr<CallingSessionController> callingSessionController = {};
    // Where the session's desktop notifications come from.
    ApplicationAuthenticatedSessionResources *sessionResources = nullptr;
    ClientApplicationRoute route = ClientApplicationRoute::signIn();
    std::function<void(ClientApplicationRoute)> onNavigate = {};
    DefaultClientAuthCoordinator *authCoordinator = nullptr;
    NextClientAppDriver *authDriver = nullptr;
    DefaultClientConfigurationResolver *configurationResolver = nullptr;
    StoredClientSettingsRepository *settingsRepository = nullptr;
    // Only when the effective policy allows the operator workspace and global hotkeys are set up.
    OperatorHotkeyControllerPort *hotkeyController = nullptr;
    std::optional<OperatorHotkeyPlatform> hotkeyPlatform = {};
    std::optional<OperatorHotkeyPlatformProfile> hotkeyProfile = {};
    bool hotkeysEnabled = false;
    ApplicationOperatorHotkeyActivityReporter *hotkeyActivityReporter = nullptr;
    std::function<void(OperatorHotkeyHostToken)> claimHotkeyHost = {};
    std::function<void(OperatorHotkeyHostToken, bool)> setHotkeyRuntimeAvailability = {};
    VexoNotificationCenter *notificationCenter = nullptr;
    VexoNotificationHistoryController *notificationHistory = nullptr;
    VexoNotificationPanelController *notificationPanel = nullptr;
    VexoCallingAudioSignals *audioSignals = nullptr;
    QString applicationVersion = {};
    std::function<void(VexoCallDetailsData)> showCallDetails = {};
    std::function<void()> closeCallDetails = {};
    std::function<async::Future<void>(OperatorCallRecording)> downloadCallRecording = {};
    CallRecordingController *callRecordingController = nullptr;
    std::function<async::Future<void>(VexoCallRecordingReference)> downloadRecording = {};
    std::function<void(std::shared_ptr<CallRecordingAccessTokenProvider>)> onRecordingAccessChanged = {};
    std::function<void()> toggleTheme = {};
    // Sets a tag on every crash report; empty unless crash reporting is active.
    std::function<void(const QString &key, const QString &value)> setCrashReportTag = {};
};

// The host of one session. The root owns the widget and deletes it when the session ends.
class AuthenticatedClientHost : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // The root's navigation moved on; the host shows the new route.
    virtual void setRoute(const ClientApplicationRoute &route) = 0;
    // The system's back request: whether the shown page took it (an editor asks before it leaves).
    // None does by default; the router then goes back itself.
    virtual bool handleBackRequest() { return false; }
};

using AuthenticatedClientHostFactory =
    std::function<AuthenticatedClientHost *(AuthenticatedClientHostInputs)>;

}  // namespace vexo
