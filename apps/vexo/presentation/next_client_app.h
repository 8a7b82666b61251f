#pragma once

// NextClientApp: the root view. It owns what outlives any one signed-in session (the theme mode,
// the notification panel, the call sounds, the floating call details window, the call recording
// controller, the operator hotkey controller, the navigation and the router), lets the session gate
// choose between the sign-in view and the application, builds the workspace host of each signed-in
// session, keeps the route in step with sign-in and decides when the global operator hotkeys are
// registered.
//   - The theme follows the saved settings' appearance; a change swaps the scope's theme, nothing is
//     rebuilt. toggleTheme() saves only the appearance, and only when it differs.
//   - An unread inactivity notice ("session.inactivity_logout" or "session.inactivity_close") shows
//     on the sign-in view; signing in marks it read. Signing out closes the call details window and
//     the recording player.
//   - The global hotkeys are active exactly while someone is signed in and a workspace host has
//     a hotkey runtime; a start is used only by the activation that made it.
//   - dispose() (once) ends what the root holds and closes what start-up made, in a fixed order;
//     each asynchronous step runs even when an earlier one failed, and the latest failure is raised.
// The objects given by pointer belong to start-up and outlive the root; the root disposes them.
// UI thread only.
//
//     auto *root = new NextClientApp({.coordinator = &coordinator, .driver = &driver, ...});
//     window.setCentralWidget(root);        // the sign-in view first
//     co_await root->dispose();

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "apps/vexo/navigation/client_application_navigation_controller.h"
#include "apps/vexo/navigation/next_application_router_delegate.h"
#include "apps/vexo/presentation/application_operator_hotkey_activity_reporter.h"
#include "apps/vexo/presentation/authenticated_client_host_factory.h"
#include "apps/vexo/presentation/call_recording_controller.h"
#include "apps/vexo/presentation/client_settings_dialog_opener.h"
#include "apps/vexo/presentation/next_client_app_driver.h"
#include "apps/vexo/presentation/operator_hotkey_ports.h"
#include "client_application/auth/client_auth_snapshot.h"
#include "client_application/settings/client_settings.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/async/scheduler.h"
#include "platform/async/value_notifier.h"
#include "vexo_calling_overlay/vexo_call_overlay_host.h"
#include "vexo_client_contracts/operator/operator_call_history.h"
#include "vexo_notifications/views/vexo_notification_panel_controller.h"
#include "vexo_ui/history/presentation/vexo_call_details_window_controller.h"

namespace vexo {

class ApplicationAuthenticatedSessionResources;
class ApplicationMicrophoneTestController;
class ApplicationPresentationHost;
class ClientUpdateDownloadLauncher;
class DefaultClientAuthCoordinator;
class DefaultClientConfigurationResolver;
class MicrophoneTestCallingSource;
class PackageInformation;
class StoredClientSettingsRepository;
class VexoCallingAudioSignals;
class VexoNotificationCenter;
class VexoNotificationHistoryController;
class VexoThemeScope;

class NextClientApp : public QWidget {
    Q_OBJECT
public:
    static inline const QString productTitle = QStringLiteral("Kordel Call Center");

    using MicrophoneTestControllerFactory =
        std::function<std::unique_ptr<ApplicationMicrophoneTestController>(MicrophoneTestCallingSource *)>;

    struct Props {
        // What start-up made.
        DefaultClientAuthCoordinator *coordinator = nullptr;
        NextClientAppDriver *driver = nullptr;
        ApplicationAuthenticatedSessionResources *sessionResources = nullptr;
        DefaultClientConfigurationResolver *resolver = nullptr;
        StoredClientSettingsRepository *settingsRepository = nullptr;
        // None when start-up made no hotkey file.
        OperatorHotkeyRepositoryPort *hotkeyRepository = nullptr;
        VexoNotificationCenter *center = nullptr;
        VexoNotificationHistoryController *history = nullptr;
        QString displayVersion = {};
        // The crash-reporting client's scope; empty when crash reporting is off.
        std::function<void(const QString &key, const QString &value)> setCrashReportTag = {};

        // How the root makes what it owns.
        async::Scheduler *scheduler = nullptr;
        // The call sounds, with their default configuration.
        std::function<std::unique_ptr<VexoCallingAudioSignals>()> callSounds = {};
        std::function<std::unique_ptr<CallRecordingController>()> callRecording = {};
        // Made on first use.
        std::function<std::unique_ptr<ClientUpdateDownloadLauncher>()> updateLauncher = {};
        AuthenticatedClientHostFactory hostFactory = {};
        ClientSettingsDialogOpener openSettingsDialog = {};
        MicrophoneTestControllerFactory microphoneTest = {};
        OperatorHotkeyControllerFactory hotkeyController = {};
        OperatorHotkeyBridgeFactory hotkeyBridge = {};
        // Builders of the call overlay for data other than the calling view's.
        std::vector<VexoCallOverlayBuilder> overlayBuilders = {};
        VexoCallOverlayController *overlay = nullptr;  // the application's when none
        PackageInformation *packageInformation = nullptr;
    };

    explicit NextClientApp(Props props, QWidget *parent = nullptr);
    ~NextClientApp() override;

    ClientThemePreference themeMode() const { return themeMode_; }
    const async::ValueNotifier<std::optional<ClientAuthNotice>> &authNotice() const { return authNotice_; }
    ClientApplicationNavigationController &navigation() { return *navigation_; }
    NextApplicationRouterDelegate &router() { return *router_; }
    VexoNotificationPanelController &notificationPanel() { return panel_; }
    VexoCallDetailsWindowController &callDetailsWindow() { return callDetails_; }
    VexoCallingAudioSignals &callSounds() { return *callSounds_; }
    CallRecordingController &callRecording() { return *callRecording_; }
    ApplicationOperatorHotkeyActivityReporter &hotkeyActivityReporter() { return hotkeyActivity_; }
    OperatorHotkeyControllerPort *hotkeyController() const { return hotkeyController_.get(); }
    bool hotkeysActive() const { return hotkeysActive_; }
    ApplicationPresentationHost *presentationHost() const { return presentationHost_; }
    VexoThemeScope *themeScope() const { return themeScope_; }

    // The route normalised, and checked against the driver's granted policy while it holds one.
    ClientApplicationRoute normalizeRoute(const ClientApplicationRoute &route) const;
    // The host of a session for a route; the same host again for the same session. StateError
    // "No authenticated application access policy." (granted, update) when a policy is missing.
    AuthenticatedClientHost *buildAuthenticatedHost(const ClientAuthSession &session,
                                                    const ClientApplicationRoute &route);

    async::Future<void> toggleTheme();
    void claimOperatorHotkeyHost(OperatorHotkeyHostToken host);
    void setOperatorHotkeyRuntimeAvailability(OperatorHotkeyHostToken host, bool available);
    // Never fails: a failure becomes a warning in the centre.
    async::Future<void> downloadCallRecording(OperatorCallRecording recording);
    void publishUpdateDownloadUnavailable();
    // The settings to store after the signed-out dialog saved these.
    async::Future<ClientSettings> applySignedOutSettings(ClientSettings settings);
    // The gate's settings action: completes when the dialog has closed, failing with its error.
    async::Future<void> openSignedOutSettings();

    async::Future<void> dispose();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::optional<ClientAuthNotice> currentAuthNotice() const;
    void syncAuthState(const ClientAuthSnapshot &snapshot);
    void syncAuthNotice();
    void syncThemeFromSettings(const ClientSettings &settings);
    void applyTheme();
    void setUpOperatorHotkeys();
    void evaluateHotkeyOwnership(ClientAuthPhase phase);
    async::Future<void> startHotkeys(int activation);
    void reportHotkeyFailure(OperatorHotkeyFailureReport failure);
    void handleOperatorHotkeyDiagnostic(const CallingDiagnostic &diagnostic);
    ClientUpdateDownloadLauncher *updateDownloadLauncher();
    QWidget *buildSessionGate(QWidget *parent);
    QWidget *buildSignedInContent(const ClientAuthSession &session, QWidget *parent);
    void closeCallDetails();
    void recordingAccessChanged(std::shared_ptr<CallRecordingAccessTokenProvider> provider);

    Props props_;
    ClientThemePreference themeMode_ = ClientThemePreference::light;
    ClientAuthPhase lastAuthPhase_ = ClientAuthPhase::initial;
    VexoNotificationPanelController panel_;
    std::unique_ptr<VexoCallingAudioSignals> callSounds_;
    VexoCallDetailsWindowController callDetails_;
    ApplicationOperatorHotkeyActivityReporter hotkeyActivity_;
    std::unique_ptr<CallRecordingController> callRecording_;
    async::ValueNotifier<std::optional<ClientAuthNotice>> authNotice_;
    std::unique_ptr<ClientApplicationNavigationController> navigation_;
    std::unique_ptr<NextApplicationRouterDelegate> router_;
    std::unique_ptr<ClientUpdateDownloadLauncher> updateLauncher_;
    // What the sign-in view and the hosts are given: it makes updateLauncher_ on the first launch.
    std::unique_ptr<ClientUpdateDownloadLauncher> updateLauncherProxy_;

    std::unique_ptr<OperatorHotkeyControllerPort> hotkeyController_;
    std::optional<OperatorHotkeyPlatform> hotkeyPlatform_;
    std::optional<OperatorHotkeyPlatformProfile> hotkeyProfile_;
    bool hotkeysEnabled_ = false;
    std::chrono::microseconds hotkeyCooldown_ = std::chrono::milliseconds(400);
    int hotkeyRevision_ = 0;
    bool registrationFailureReported_ = false;
    bool hotkeysActive_ = false;
    // Counts activations, so that a start finishing late knows whether it is still the current one.
    int hotkeyActivation_ = 0;
    std::optional<OperatorHotkeyHostToken> claimedHotkeyHost_;
    std::optional<OperatorHotkeyHostToken> hotkeyRuntimeHost_;
    bool disposed_ = false;

    QString hostKey_;
    QPointer<AuthenticatedClientHost> host_;
    VexoThemeScope *themeScope_ = nullptr;
    ApplicationPresentationHost *presentationHost_ = nullptr;
    async::Lifetime listeners_;
    async::Lifetime hotkeyListeners_;
    async::Alive alive_;
};

}  // namespace vexo
