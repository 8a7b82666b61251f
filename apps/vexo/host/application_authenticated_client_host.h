#pragma once

// The workspace host of one signed-in session, behind the root's host port: it owns what lives
// exactly as long as the sign-in (route memory, the inactivity controller, live-call tracking, the
// logouts it asks for) and follows its inputs, which the root replaces as a whole. A new sign-in
// always gets a new host.
//
//     ApplicationAuthenticatedClientHost host(std::move(inputs), {.clock = scheduler, .profile = profile});
//     host.updateInputs(next);     // compared with the previous inputs, step by step
//
// Every continuation re-checks that the host is alive before it touches anything. UI thread only.

#include <QList>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "apps/vexo/host/workspace_host_inactivity.h"
#include "apps/vexo/host/workspace_host_part.h"
#include "apps/vexo/host/workspace_host_session_end.h"
#include "apps/vexo/host/workspace_host_sip_recovery.h"
#include "apps/vexo/host/workspace_route_memory.h"
#include "apps/vexo/presentation/authenticated_client_host_factory.h"
#include "apps/vexo/session/application_api_session.h"
#include "client_application/navigation/client_workspace_navigation_store.h"
#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_application/session/client_api_session_controller.h"
#include "client_application/settings/client_runtime_configuration.h"
#include "client_application/settings_storage/default_client_configuration_resolver.h"
#include "client_application/views/client_application_workspace_shell.h"
#include "client_operator/directory/client_operator_directory_actions.h"
#include "client_operator/session/client_operator_page_state_store.h"
#include "client_operator/shell/client_operator_destination.h"
#include "client_operator/spy/client_operator_spy_state.h"
#include "client_operator/status/client_operator_status_controller.h"
#include "platform/async/cancellation.h"
#include "platform/async/lifetime.h"
#include "platform/async/scheduler.h"
#include "platform/async/stream.h"
#include "platform/async/value_notifier.h"
#include "vexo_client_contracts/operator_profile.h"
#include "vexo_operator_hotkeys/application/operator_hotkey_controller.h"

namespace vexo {

class ApplicationCallingSession;
class ApplicationCallingSessionController;
class ClientOperatorCallWorkflow;
class ClientOperatorSosController;
class ClientOperatorSpyController;
class MemoryOperatorSosChatStore;
class VexoCallOverlayController;
class VexoCallOverlayData;
struct ClientOperatorCallWorkflowIssue;
struct ClientOperatorRemoteStatusChange;
class ApplicationOperatorSipRecoveryCoordinator;
class ApplicationFileDialogs;
class ApplicationMicrophoneTestController;
class ApplicationOperatorHotkeyRuntimeAdapter;
class ApplicationSupervisorStatusCoordinator;
class IoApplicationLocalFileGateway;
class MicrophoneTestCallingSource;
class SupervisorUserStatusCommand;
struct ApplicationSupervisorStatusAcknowledgement;
class CallingSession;
class ClientInactivityController;
class WorkspaceHostCloseGuard;
class WorkspaceHostScreen;
class WorkspaceSupervisorWorkspace;

// What the host asks of the one who opens its API sessions: the generation to open, the
// configuration, the profile when it is known already, and where presence recovery is reported.
struct WorkspaceApiSessionRequest {
    qint64 generation = 0;
    ClientRuntimeConfiguration configuration;
    std::optional<OperatorProfile> knownProfile = {};
    ApplicationApiSession::PresenceRecoveryHandler onPresenceRecovery = {};
    ApplicationApiSession::PresenceExhaustedHandler onPresenceExhausted = {};
};
using WorkspaceApiSessionOpener =
    std::function<async::Future<std::shared_ptr<ApplicationApiSession>>(WorkspaceApiSessionRequest)>;
// The status reconciliation after each confirmed SIP registration of `session`; none when the
// session cannot confirm registrations.
using WorkspaceSipRecoveryFactory = std::function<std::unique_ptr<ApplicationOperatorSipRecoveryCoordinator>(
    CallingSession &session, bool paused, ClientOperatorStatusController &status)>;

// The switcher's entries: operator and supervisor, as far as the granted policy allows them.
QList<ClientApplicationWorkspaceDestination> workspaceHostWorkspaces(const ApplicationAccessPolicy &granted);
// The operator's six pages, and "sos" seventh for a queue admin, with `sosUnread` as its counter.
std::vector<ClientOperatorDestination> workspaceHostOperatorDestinations(
    const OperatorProfile &profile, std::shared_ptr<async::ValueNotifier<int>> sosUnread);

class ApplicationAuthenticatedClientHost final : public AuthenticatedClientHost {
    Q_OBJECT
public:
    // The microphone test of one opening of the settings dialog.
    using MicrophoneTestFactory =
        std::function<std::unique_ptr<ApplicationMicrophoneTestController>(MicrophoneTestCallingSource *)>;
    // What the host needs beyond the root's inputs.
    struct Options {
        async::Scheduler &clock;
        // The signed-in profile; the host cannot start without one.
        std::optional<OperatorProfile> profile = {};
        // None: the supervisor workspace's own, ClientSupervisorWorkspaceRouteModel.
        std::shared_ptr<const WorkspaceSupervisorRouteModel> routeModel = {};
        // The supervisor's shell and pages, handed to the screen; none: the supervisor workspace
        // shows an empty body.
        std::shared_ptr<WorkspaceSupervisorWorkspace> supervisor = {};
        // The runtime configuration's choice after an idle timeout.
        std::function<ClientDesktopInactivityAction()> inactivityAction = {};
        std::function<async::Future<void>()> closeApplicationWindow = {};
        // The program's window: while a call is live its close asks first. None: nothing asks.
        QPointer<QWidget> applicationWindow = {};
        // Calling's own logout: deferred past live calls, carried out only by a session that has
        // a logout action. Empty: the application's calling session controller and session.
        std::function<void(const QString &reason)> requestCallingLogout = {};
        std::function<bool(const CallingSession &)> hasLogoutAction = {};
        // Replaces the auth coordinator's sign-out where the test has none.
        std::function<async::Future<void>()> signOut = {};
        // What the sign-in resolved; the first API session opens with it.
        std::optional<ClientConfigurationResolution> configurationResolution = {};
        // The signed-in user's token, for the default opener.
        std::shared_ptr<SingleFlightClientAccessTokenProvider> accessTokenProvider = {};
        // Empty: ApplicationApiSession::open with the token provider above.
        WorkspaceApiSessionOpener openApiSession = {};
        // Empty: a coordinator over the confirmations of an ApplicationCallingSession.
        WorkspaceSipRecoveryFactory makeSipRecovery = {};
        // Where previews and the listen-in preview show; none: the program's one.
        VexoCallOverlayController *overlay = nullptr;
        // The open and save dialogs of the local file gateway; none: Qt's over this host.
        ApplicationFileDialogs *fileDialogs = nullptr;
        // The right to lend the global hotkeys this host's calling; asked of each hotkey controller
        // the inputs name. Empty: the application's hotkey controller's own lease.
        std::function<std::optional<OperatorHotkeyRuntimeLease>(OperatorHotkeyControllerPort &)>
            acquireHotkeyLease = {};
        // The microphone test of each opening of the settings dialog, over the calling session
        // controller (null when it is none); empty: the dialog goes without.
        MicrophoneTestFactory microphoneTest = {};
    };
    using ApiSessions = ClientApiSessionController<ApplicationApiSession>;

    // StateError "No authenticated operator profile." without a profile.
    ApplicationAuthenticatedClientHost(AuthenticatedClientHostInputs inputs, Options options,
                                       QWidget *parent = nullptr);
    ~ApplicationAuthenticatedClientHost() override;

    void setRoute(const ClientApplicationRoute &route) override;
    // Asks the screen: a supervisor editor takes the request and runs its leave flow.
    bool handleBackRequest() override;
    void updateInputs(AuthenticatedClientHostInputs next);
    // Idempotent; the destructor runs it.
    void dispose();

    // Presence watching gave up for good.
    void handlePresenceExhausted();
    // A mandatory status could not be kept; `ownerName` names who required it.
    void handleMandatoryOperatorStatusFailure(const QString &ownerName, const QString &failureCode);
    // Saved settings from the settings dialog: another configuration source opens a new server
    // session (its failure is the caller's), new manager-agent preferences are reconciled with the
    // server's policy, and the sounds follow. The settings to store.
    async::Future<ClientSettings> applySettings(ClientSettings settings);
    // Before an update or a rollback: signs out unless calls are live; whether it signed out.
    async::Future<bool> prepareUpdate();

    const AuthenticatedClientHostInputs &inputs() const { return inputs_; }
    const ClientWorkspaceNavigationStore &navigation() const { return navigation_; }
    // The route memory the screen restores and pops the workspaces' routes from.
    ClientWorkspaceNavigationStore &navigation() { return navigation_; }
    // The signed-in profile (always present), as the options gave it, and the supervisor's route model
    // (never none).
    const std::optional<OperatorProfile> &profile() const { return options_.profile; }
    const std::shared_ptr<const WorkspaceSupervisorRouteModel> &routeModel() const {
        return options_.routeModel;
    }
    // The settings dialog's microphone test, as the options gave it; empty: none.
    const MicrophoneTestFactory &microphoneTest() const { return options_.microphoneTest; }
    const QList<ClientApplicationWorkspaceDestination> &workspaces() const { return workspaces_; }
    const std::vector<ClientOperatorDestination> &operatorDestinations() const { return destinations_; }
    const std::shared_ptr<async::ValueNotifier<int>> &sosUnread() const { return sosUnread_; }
    // Replaced when the session's idle timeout changes.
    ClientInactivityController *inactivityController() const { return inactivity_.controller(); }
    // Made with the host, it lives as long as the host does.
    ClientOperatorStatusController &operatorStatus() { return *operatorStatus_; }
    // The server session of this sign-in: its snapshot (current session, opening) and generation.
    ApiSessions &apiSessions() { return apiSessions_; }
    const std::shared_ptr<ApplicationApiSession> &apiSession() const {
        return apiSessions_.snapshot().session;
    }
    // The program's calling, as the inputs name it; the application's own controller when it is one.
    const std::shared_ptr<CallingSessionController> &callingSessionController() const {
        return inputs_.callingSessionController;
    }
    std::shared_ptr<ApplicationCallingSessionController> applicationCallingSessionController() const;
    const ApplicationOperatorSipRecoveryCoordinator *sipRecovery() const {
        return sipRecovery_.coordinator();
    }
    // What the operator's directory pages do with an entry: preview, call, listen in. None throws;
    // a refusal or a failure is one warning notice.
    const ClientOperatorDirectoryActions &directoryActions() const { return directoryActions_; }
    // While a calling session of the application exists and the operator workspace is allowed.
    const std::shared_ptr<ClientOperatorCallWorkflow> &callWorkflow() const { return callWorkflow_.get(); }
    ClientOperatorSosController *sosController() const { return sos_.get().get(); }
    // While the operator workspace is allowed and both a server and a calling session exist.
    const std::shared_ptr<ClientOperatorSpyController> &spyController() const { return spy_.get(); }
    // While the operator and supervisor workspaces are both allowed and both sessions exist.
    ApplicationSupervisorStatusCoordinator *supervisorStatus() const { return supervisorStatus_.get().get(); }
    // The departments page's status change, refused with "supervisor.status_session_unavailable"
    // unless `sessionKey` (the generation the page was built with) is the current session's.
    async::Future<VexoClientResult<void>> changeSupervisorUserStatus(qint64 sessionKey,
                                                                     SupervisorUserStatusCommand command);
    // Page memory of every workspace, and the snapshots of list and detail pages; both caches
    // hold only entries of the current server session's generation.
    MemoryClientPageStateStore &pageState() { return pageState_; }
    MemoryClientOperatorPageStateStore &operatorPageState() { return operatorPageState_; }
    ClientPageSnapshotCache &snapshotCache() { return snapshotCache_; }
    // Call history and status history only.
    ClientPageSnapshotCache &historySnapshotCache() { return historySnapshotCache_; }
    // Picks and saves local files for the pages (exports, settings files); made on first use. An
    // existing file is replaced only after the overwrite question over this host said so.
    IoApplicationLocalFileGateway &localFiles();
    // Done when the opening at start has settled, failed or not (its failure is a notice).
    const async::Future<void> &sessionStarted() const { return sessionStarted_; }
    OperatorHotkeyHostToken hotkeyHostToken() const { return hotkeyHost_; }
    // The runtime lent to the global hotkeys, while one is.
    const std::shared_ptr<ApplicationOperatorHotkeyRuntimeAdapter> &hotkeyRuntime() const {
        return hotkeyRuntime_;
    }
    bool hotkeyRuntimeAttached() const { return hotkeyRuntimeAttached_; }
    // The options' sign-out, else the auth coordinator's; nothing without either.
    async::Future<void> signOut();
    bool disposed() const { return disposed_; }
    // Fires when the host is disposed: what it opened over the window (its dialogs) closes with it.
    const async::CancellationSignal &disposal() const { return disposal_; }
    WorkspaceHostScreen *screen() const { return screen_; }
    // What holds back the window's close during a call; null without an application window.
    WorkspaceHostCloseGuard *closeGuard() const { return closeGuard_; }

private:
    // What the call workflow and the SOS chat are built for.
    struct CallingKey {
        std::shared_ptr<CallingSession> session;
        bool operatorWorkspace = false;
        bool operator==(const CallingKey &) const = default;
    };
    // What the listen-in controller is built over.
    struct SpyKey {
        std::shared_ptr<ApplicationApiSession> api;
        std::shared_ptr<CallingSession> session;
        bool operator==(const SpyKey &) const = default;
    };
    // What the supervisor's status coordinator is built over, and whether one is wanted at all.
    struct SupervisorStatusKey {
        std::shared_ptr<ApplicationApiSession> api;
        std::shared_ptr<CallingSession> session;
        QString managerId;
        bool wanted = false;
        bool operator==(const SupervisorStatusKey &) const = default;
    };

    async::Future<void> startSession();
    async::Future<ClientSettings> initializeSession(ClientSettings settings,
                                                    std::optional<ClientConfigurationResolution> resolution,
                                                    std::optional<OperatorProfile> profile);
    async::Future<void> attachOperatorStatusRepository(std::shared_ptr<ApplicationApiSession> session);
    void publishPresenceRecovery(qint64 generation, const PresenceRecoveryEvent &event);
    void syncCallingWorkflow();
    std::shared_ptr<ClientOperatorCallWorkflow> buildCallWorkflow(const CallingKey &key);
    std::unique_ptr<ClientOperatorSosController> buildSos(const CallingKey &key);
    void disposeCallWorkflow();
    void syncSosUnread();
    void acquireHotkeyLease();
    void releaseHotkeyLease();
    void detachHotkeyRuntime();
    void attachHotkeyRuntime();
    void setHotkeyRuntimeAttached(bool attached);
    void syncSpyController();
    std::shared_ptr<ClientOperatorSpyController> buildSpy(const SpyKey &key);
    void endSpy(std::shared_ptr<ClientOperatorSpyController> spy);
    void disposeSpyController();
    void handleSpyStateChanged(const ClientOperatorSpyState &state);
    void hideShownPreview();
    bool overlayShowsPreviewOf(const std::shared_ptr<ClientOperatorSpyController> &spy) const;
    VexoCallOverlayController &overlay() const;
    std::shared_ptr<ApplicationCallingSession> applicationCallingSession() const;
    bool canStartCall() const;
    void previewDirectoryTarget(const ClientOperatorDirectoryTarget &target);
    async::Future<void> callDirectoryTarget(ClientOperatorDirectoryTarget target);
    async::Future<void> spyDirectoryTarget(ClientOperatorDirectoryTarget target);
    void publishDirectoryActionIssue(const QString &code, const QString &message,
                                     std::exception_ptr error = nullptr);
    void publishCallWorkflowIssue(const ClientOperatorCallWorkflowIssue &issue);
    void publishRemoteStatusChange(const ClientOperatorRemoteStatusChange &change);
    void publishFailure(const VexoClientFailure &failure);
    async::Future<bool> confirmExportOverwrite(QString path);
    void syncSupervisorStatusCoordinator();
    std::unique_ptr<ApplicationSupervisorStatusCoordinator> buildSupervisorStatus(
        const SupervisorStatusKey &key);
    void publishAcknowledgement(const ApplicationSupervisorStatusAcknowledgement &acknowledgement,
                                const std::shared_ptr<ApplicationApiSession> &api,
                                const std::shared_ptr<CallingSession> &session);
    std::shared_ptr<CallingSession> currentCallingSession() const;
    bool operatorAllowed() const { return inputs_.accessPolicy.operator_(); }
    void bindActivityReporter();
    void listenToCallingSessions();
    void requestLogout(const QString &reason);
    bool callsLive() const;
    int liveCallCount() const;
    async::Future<void> performInactivityAction();

    AuthenticatedClientHostInputs inputs_;
    Options options_;
    ClientWorkspaceNavigationStore navigation_;
    WorkspaceRouteMemory routeMemory_;
    MemoryClientPageStateStore pageState_;
    MemoryClientOperatorPageStateStore operatorPageState_{pageState_};
    ClientPageSnapshotCache snapshotCache_;
    ClientPageSnapshotCache historySnapshotCache_;
    WorkspaceHostInactivity inactivity_;
    std::unique_ptr<ClientOperatorStatusController> operatorStatus_;
    OperatorHotkeyHostToken hotkeyHost_;
    std::optional<OperatorHotkeyRuntimeLease> hotkeyLease_;
    std::shared_ptr<ApplicationOperatorHotkeyRuntimeAdapter> hotkeyRuntime_;
    bool hotkeyRuntimeAttached_ = false;
    QList<ClientApplicationWorkspaceDestination> workspaces_;
    std::shared_ptr<async::ValueNotifier<int>> sosUnread_;
    std::vector<ClientOperatorDestination> destinations_;
    WorkspaceHostSessionEnd sessionEnd_;
    ApiSessions apiSessions_;
    async::Future<void> sessionStarted_;
    WorkspaceHostSipRecovery sipRecovery_;
    ClientOperatorDirectoryActions directoryActions_;
    // One chat for the whole sign-in: it outlives the calling sessions.
    std::unique_ptr<MemoryOperatorSosChatStore> sosStore_;
    WorkspaceHostPart<CallingKey, std::shared_ptr<ClientOperatorCallWorkflow>> callWorkflow_;
    WorkspaceHostPart<CallingKey, std::unique_ptr<ClientOperatorSosController>> sos_;
    async::Lifetime sosListener_;
    WorkspaceHostPart<SpyKey, std::shared_ptr<ClientOperatorSpyController>> spy_;
    async::Lifetime spyListener_;
    WorkspaceHostPart<SupervisorStatusKey, std::unique_ptr<ApplicationSupervisorStatusCoordinator>>
        supervisorStatus_;
    async::Lifetime apiSessionListener_;
    std::unique_ptr<ApplicationFileDialogs> ownFileDialogs_;
    std::unique_ptr<IoApplicationLocalFileGateway> localFiles_;
    async::Lifetime callingSessionListeners_;
    bool disposed_ = false;
    async::CancellationSignal disposal_;
    // The directory's call preview this host put on the overlay, while it may still show there.
    std::weak_ptr<const VexoCallOverlayData> shownPreview_;
    WorkspaceHostScreen *screen_ = nullptr;
    WorkspaceHostCloseGuard *closeGuard_ = nullptr;
    async::Alive alive_;
};

}  // namespace vexo
