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
#include <functional>
#include <memory>
#include <optional>

#include "apps/vexo/host/workspace_host_session_end.h"
#include "apps/vexo/host/workspace_route_memory.h"
#include "apps/vexo/presentation/authenticated_client_host_factory.h"
#include "client_application/navigation/client_workspace_navigation_store.h"
#include "client_application/settings/client_runtime_configuration.h"
#include "client_application/views/client_application_workspace_shell.h"
#include "client_operator/shell/client_operator_destination.h"
#include "client_operator/status/client_operator_status_controller.h"
#include "platform/async/lifetime.h"
#include "platform/async/scheduler.h"
#include "platform/async/stream.h"
#include "platform/async/value_notifier.h"
#include "vexo_client_contracts/operator_profile.h"

namespace vexo {

class CallingSession;
class ClientInactivityController;
class WorkspaceHostScreen;

// The switcher's entries: operator and supervisor, as far as the granted policy allows them.
QList<ClientApplicationWorkspaceDestination> workspaceHostWorkspaces(const ApplicationAccessPolicy &granted);
// The operator's six pages, and "sos" seventh for a queue admin, with `sosUnread` as its counter.
std::vector<ClientOperatorDestination> workspaceHostOperatorDestinations(
    const OperatorProfile &profile, std::shared_ptr<async::ValueNotifier<int>> sosUnread);

class ApplicationAuthenticatedClientHost final : public AuthenticatedClientHost {
    Q_OBJECT
public:
    // What the host needs beyond the root's inputs.
    struct Options {
        async::Scheduler &clock;
        // The signed-in profile; the host cannot start without one.
        std::optional<OperatorProfile> profile = {};
        std::shared_ptr<const WorkspaceSupervisorRouteModel> routeModel = {};
        // The runtime configuration's choice after an idle timeout.
        std::function<ClientDesktopInactivityAction()> inactivityAction = {};
        std::function<async::Future<void>()> closeApplicationWindow = {};
        // Calling's own logout: deferred past live calls, carried out only by a session that has
        // a logout action.
        std::function<void(const QString &reason)> requestCallingLogout = {};
        std::function<bool(const CallingSession &)> hasLogoutAction = {};
        // Replaces the auth coordinator's sign-out where the test has none.
        std::function<async::Future<void>()> signOut = {};
    };

    // StateError "No authenticated operator profile." without a profile.
    ApplicationAuthenticatedClientHost(AuthenticatedClientHostInputs inputs, Options options,
                                       QWidget *parent = nullptr);
    ~ApplicationAuthenticatedClientHost() override;

    void setRoute(const ClientApplicationRoute &route) override;
    void updateInputs(AuthenticatedClientHostInputs next);
    // Idempotent; the destructor runs it.
    void dispose();

    // Presence watching gave up for good.
    void handlePresenceExhausted();
    // A mandatory status could not be kept; `ownerName` names who required it.
    void handleMandatoryOperatorStatusFailure(const QString &ownerName, const QString &failureCode);
    // Before an update or a rollback: signs out unless calls are live; whether it signed out.
    async::Future<bool> prepareUpdate();

    const AuthenticatedClientHostInputs &inputs() const { return inputs_; }
    const ClientWorkspaceNavigationStore &navigation() const { return navigation_; }
    const QList<ClientApplicationWorkspaceDestination> &workspaces() const { return workspaces_; }
    const std::vector<ClientOperatorDestination> &operatorDestinations() const { return destinations_; }
    const std::shared_ptr<async::ValueNotifier<int>> &sosUnread() const { return sosUnread_; }
    const ClientInactivityController *inactivityController() const { return inactivity_.get(); }
    ClientOperatorStatusController &operatorStatus() { return *operatorStatus_; }
    OperatorHotkeyHostToken hotkeyHostToken() const { return hotkeyHost_; }
    bool disposed() const { return disposed_; }
    WorkspaceHostScreen *screen() const { return screen_; }

private:
    friend class WorkspaceHostScreen;

    void startInactivityController(bool busy);
    void bindActivityReporter();
    void listenToCallingSessions();
    void syncInactivityCallingSession();
    void requestLogout(const QString &reason);
    async::Future<void> signOut();
    bool callsLive() const;
    async::Future<void> performInactivityAction();

    AuthenticatedClientHostInputs inputs_;
    Options options_;
    ClientWorkspaceNavigationStore navigation_;
    WorkspaceRouteMemory routeMemory_;
    std::unique_ptr<ClientInactivityController> inactivity_;
    std::unique_ptr<ClientOperatorStatusController> operatorStatus_;
    OperatorHotkeyHostToken hotkeyHost_;
    QList<ClientApplicationWorkspaceDestination> workspaces_;
    std::shared_ptr<async::ValueNotifier<int>> sosUnread_;
    std::vector<ClientOperatorDestination> destinations_;
    WorkspaceHostSessionEnd sessionEnd_;
    std::shared_ptr<CallingSession> inactivitySession_;
    async::Lifetime inactivitySubscription_;
    async::Lifetime callingSessionListeners_;
    bool disposed_ = false;
    WorkspaceHostScreen *screen_ = nullptr;
    async::Alive alive_;
};

}  // namespace vexo
