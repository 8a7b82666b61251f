#pragma once

// What the workspace host shows: the body of the route's workspace (the operator shell over the
// operator's pages, the supervisor body, the reports preview, or nothing) inside the application's
// workspace shell, with the status area, the calling pane at the right of the operator workspace,
// the notification, settings and diagnostics buttons and the version footer; a supervisor editor
// fills the window alone. While the operator is on break or blocked the whole screen is covered and
// takes no input; calls go on underneath. Everything sits inside the inactivity guard.
//
// The screen is built when first shown and then rebuilt from the host's state: the host calls
// refresh() after every change of its inputs; the status controller's and the call workflow's changes are
// followed here. The calling pane lives across rebuilds (hidden where the workspace does not show it), so
// calls keep their console.
//
//     auto *screen = new WorkspaceHostScreen(host, &host);
//     screen->setServices({.directoryActions = actions, .callWorkflow = workflow});
//
// UI thread only.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "apps/vexo/presentation/client_settings_dialog_opener.h"
#include "client_application/navigation/client_application_route.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_application/update/client_update_decision.h"
#include "client_operator/directory/client_operator_directory_actions.h"
#include "client_operator/session/client_operator_page_state_store.h"
#include "client_operator/shell/client_operator_destination.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "vexo_client_contracts/operator/operator_work_status.h"
#include "vexo_notifications/contracts/vexo_notification_draft.h"
#include "vexo_ui/controls/vexo_adaptive_navigation_layout.h"
#include "vexo_ui/controls/vexo_user_status_menu.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QStackedLayout;

namespace vexo {

class ApplicationApiSession;
class ApplicationCallingSession;
class ApplicationMicrophoneTestController;
class MicrophoneTestCallingSource;
class ApplicationAuthenticatedClientHost;
class ApplicationCallingPane;
class ApplicationCallingSessionController;
class ClientApplicationWorkspaceShell;
class ClientInactivityController;
class ClientInactivityGuard;
class KeyboardLockState;
class OperatorHotkeyController;
class OperatorHotkeyFocusListener;
class ClientWorkspaceUpdateBoundary;
class ClientOperatorCallWorkflow;
class ClientOperatorRestrictedStatusView;
class ClientOperatorShell;
class ClientOperatorSosController;
class ClientOperatorSpyController;
class DirectoryRepository;
class PreviewWorkspaceShell;
class VexoDraggableCallingDiagnosticsWindow;
class VexoThemeScope;
class WorkspaceSupervisorWorkspace;

// "application.update_download_unavailable": an update could not be started.
VexoNotificationDraft updateDownloadUnavailableDraft();
// The route a workspace opens at when nothing is remembered for it; any unknown workspace opens
// the operator's favourites.
ClientApplicationRoute workspaceHostDefaultRoute(const QString &workspace);

class WorkspaceHostScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString settingsKey = QStringLiteral("client-application-settings-action");
    static inline const QString diagnosticsKey = QStringLiteral("client-application-diagnostics-action");
    static inline const QString versionDividerKey = QStringLiteral("client-application-version-divider");
    static inline const QString versionKey = QStringLiteral("client-application-version");
    static inline const QString emptyBodyKey = QStringLiteral("workspace-host-empty-body");
    static constexpr double initialRightPaneWidth = 340;

    // Stand-ins for what the host holds (its call workflow, listen-in and SOS controllers,
    // directory actions), and what it does not hold yet.
    struct Services {
        ClientOperatorDirectoryActions directoryActions = {};
        std::shared_ptr<ClientOperatorCallWorkflow> callWorkflow = {};
        std::shared_ptr<ClientOperatorSpyController> spyController = {};
        // The directory of the listen-in controller's API session and of the SOS page.
        std::shared_ptr<DirectoryRepository> directory = {};
        ClientOperatorSosController *sosController = nullptr;
        // The settings dialog (none: the application's own) and the microphone test it gets for
        // each opening (none: the host's).
        ClientSettingsDialogOpener settingsDialog = {};
        std::function<std::unique_ptr<ApplicationMicrophoneTestController>(MicrophoneTestCallingSource *)>
            microphoneTest = {};
        // The supervisor's shell and section pages; none: the supervisor workspace shows an
        // empty body.
        std::shared_ptr<WorkspaceSupervisorWorkspace> supervisor = {};
        // Where the in-window hotkeys read Scroll Lock; none: the window system.
        std::shared_ptr<const KeyboardLockState> keyboardLocks = {};
    };

    explicit WorkspaceHostScreen(ApplicationAuthenticatedClientHost &host, QWidget *parent = nullptr);
    ~WorkspaceHostScreen() override;

    void setServices(Services services);
    const Services &services() const { return services_; }
    // The host's inputs, route or inactivity controller changed.
    void refresh();

    // Workspace switch: the shown workspace changes nothing; another one opens at its remembered
    // route, or its default.
    void switchWorkspace(const QString &workspace);
    // Picks a manual status; a break asks for its comment first, and a cancelled question changes
    // nothing.
    async::Future<void> selectManualStatus(OperatorManualStatus status);
    // The SOS message question, then the message, when one is given and the controller can send.
    async::Future<void> openSosDialog();
    // The settings dialog, saving through the host; its microphone test ends when it has closed,
    // and a failure of the dialog is passed on after that.
    async::Future<void> openSettings();
    void setDiagnosticsOpen(bool open);
    // The page of a supervisor route: the section's page under the call history overlay, each
    // made anew for every server session; null without a supervisor workspace.
    QWidget *buildSupervisorPage(const ClientApplicationRoute &route, QWidget *parent);
    // A supervisor section's navigation entry: its remembered route, else its root.
    void openSupervisorDestination(const QString &section);
    // Back from a supervisor page: the previous one, else the route's parent; a root with
    // nothing before it stays.
    void popSupervisorRoute();
    // The system's back request over an editor route: the shown supervisor page takes it when it
    // answers close requests (ClientSupervisorCloseRequest). False everywhere else.
    bool handleBackRequest();
    std::vector<VexoAdaptiveNavigationAction> navigationActions() const;

    // What is shown now; null for the parts not shown.
    ClientApplicationWorkspaceShell *workspaceShell() const { return shell_; }
    QWidget *body() const { return body_; }
    // Over the body while the workspace has an update decision.
    ClientWorkspaceUpdateBoundary *updateBoundary() const { return boundary_; }
    ClientOperatorShell *operatorShell() const;
    PreviewWorkspaceShell *reportsShell() const;
    // The supervisor workspace's shell, when a supervisor workspace made it.
    QWidget *supervisorShell() const;
    ApplicationCallingPane *callingPane() const { return pane_; }
    QWidget *statusArea() const { return statusArea_; }
    // The operator's status menu; null where the logout button stands instead.
    VexoUserStatusMenu *statusMenu() const { return statusMenu_; }
    // What the cover lies over; disabled while the cover shows.
    QWidget *content() const { return content_; }
    ClientOperatorRestrictedStatusView *cover() const { return cover_; }
    // Around everything while the host lends its calling to the hotkeys.
    OperatorHotkeyFocusListener *hotkeyListener() const { return hotkeyListener_; }
    VexoDraggableCallingDiagnosticsWindow *diagnosticsWindow() const { return diagnostics_; }
    bool diagnosticsOpen() const { return diagnosticsOpen_; }
    double rightPaneWidth() const { return rightPaneWidth_; }

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void rebuildGuard();
    // The hotkey controller the focused window hands keys to; none unless the runtime is attached
    // and the platform and its profile are known.
    std::shared_ptr<OperatorHotkeyController> attachedHotkeyController() const;
    std::shared_ptr<const KeyboardLockState> keyboardLocks();
    void syncPane();
    void syncBody();
    void syncFrame();
    void syncUpdateBoundary();
    std::optional<ClientUpdateDecision> updateDecision() const;
    // The body, inside the update boundary when there is one.
    QWidget *shownBody() const;
    void syncStatus();
    void syncCover();
    void syncDiagnostics();
    void followStatus();
    void navigate(const ClientApplicationRoute &route);
    bool isEditorRoute() const;
    bool operatorAllowed() const;
    std::shared_ptr<ApplicationCallingSession> callingSession() const;
    // The services given, else the host's own.
    std::shared_ptr<ClientOperatorCallWorkflow> callWorkflow() const;
    std::shared_ptr<ClientOperatorSpyController> spyController() const;
    ClientOperatorSosController *sosController() const;
    std::shared_ptr<DirectoryRepository> directory() const;
    QString workspace() const;
    QString section() const;
    std::vector<ClientOperatorDestination> operatorDestinations();
    std::optional<ClientApplicationRoute> supervisorParent() const;
    QWidget *buildOperatorPage(const QString &id, QWidget *parent, ClientOperatorPageStateStore &pageState);
    QWidget *buildStatusArea();
    QWidget *buildFooter();
    VexoUserStatusMenu::Props statusMenuProps();
    OperatorWorkStatus shownStatus() const;
    bool statusSelectable() const;
    bool statusPending() const;

    ApplicationAuthenticatedClientHost &host_;
    Services services_;
    MemoryClientPageStateStore pageStates_;
    MemoryClientOperatorPageStateStore operatorPageState_{pageStates_};
    VexoThemeCache theme_{this};
    ClientInactivityController *guardedController_ = nullptr;
    ClientInactivityGuard *guard_ = nullptr;
    std::shared_ptr<OperatorHotkeyController> listenedHotkeys_;
    std::shared_ptr<const KeyboardLockState> listenedLocks_;
    std::shared_ptr<const KeyboardLockState> systemLocks_;
    OperatorHotkeyFocusListener *hotkeyListener_ = nullptr;
    QWidget *root_ = nullptr;
    QStackedLayout *stack_ = nullptr;
    QWidget *content_ = nullptr;
    QWidget *frame_ = nullptr;
    ClientApplicationWorkspaceShell *shell_ = nullptr;
    QWidget *body_ = nullptr;
    QString bodyWorkspace_;
    std::shared_ptr<WorkspaceSupervisorWorkspace> bodySupervisor_;
    ClientWorkspaceUpdateBoundary *boundary_ = nullptr;
    QWidget *boundaryBody_ = nullptr;
    std::shared_ptr<ApplicationCallingSessionController> paneController_;
    std::shared_ptr<ClientOperatorCallWorkflow> paneWorkflow_;
    std::shared_ptr<ClientOperatorSpyController> paneSpy_;
    std::shared_ptr<DirectoryRepository> paneDirectory_;
    std::shared_ptr<ClientOperatorCallWorkflow> followedWorkflow_;
    VexoThemeScope *paneScope_ = nullptr;
    ApplicationCallingPane *pane_ = nullptr;
    QWidget *statusArea_ = nullptr;
    VexoUserStatusMenu *statusMenu_ = nullptr;
    ClientOperatorRestrictedStatusView *cover_ = nullptr;
    VexoDraggableCallingDiagnosticsWindow *diagnostics_ = nullptr;
    bool built_ = false;
    bool wrapped_ = false;
    bool diagnosticsOpen_ = false;
    double rightPaneWidth_ = initialRightPaneWidth;
    async::Lifetime statusListeners_;
    async::Lifetime callingListeners_;
    async::Alive alive_;
};

}  // namespace vexo
