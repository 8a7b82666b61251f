#pragma once

// The supervisor workspace as the host sees it: a shell with side navigation over eight sections
// and a page per section, both made by the supervisor subsystem behind WorkspaceSupervisorWorkspace.
// The host decides what every page is given and how it is wrapped: each page is made again for
// every server session (inside a SupervisorApiPage over the host's sessions), under the call
// history overlay of its route; an unknown section gets the placeholder, which needs no session.
// The wrappers follow the route the shell hands them (ClientSupervisorRouteAware) and pass it on to
// the overlay and the section page, so a page made for a new session is made at the route shown
// then, not at the one the wrappers were first built for.
//
//     auto *page = buildWorkspaceSupervisorPage(workspace, sessions, route, inputs, parent);
//
// UI thread only.

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "apps/vexo/session/application_api_session.h"
#include "client_application/navigation/client_application_route.h"
#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_application/session/client_api_session_controller.h"
#include "platform/async/future.h"
#include "vexo_client_contracts/files/vexo_local_file_gateway.h"
#include "vexo_client_contracts/supervisor/supervisor_user_status.h"
#include "vexo_client_contracts/vexo_client_failure.h"
#include "vexo_client_contracts/vexo_client_result.h"
#include "vexo_ui/controls/vexo_adaptive_navigation_layout.h"

namespace vexo {

class CallRecordingController;
struct VexoCallRecordingReference;

enum class WorkspaceSupervisorSection {
    outboundCampaigns,
    inboundCampaigns,
    groupNumbers,
    tasks,
    groupNumberLimits,
    departments,
    callHistory,
    statusHistory,
};

// The section a route's section id names; none for an id of no section.
std::optional<WorkspaceSupervisorSection> workspaceSupervisorSectionOf(const QString &id);

// What the host hands every supervisor page; each page takes the part it works with.
struct WorkspaceSupervisorPageInputs {
    MemoryClientPageStateStore *pageState = nullptr;
    // List and detail snapshots; the two history pages share the history cache instead.
    ClientPageSnapshotCache *snapshotCache = nullptr;
    ClientPageSnapshotCache *historySnapshotCache = nullptr;
    std::function<void(const ClientApplicationRoute &)> onNavigate = {};
    // An editor's way back: the previous supervisor page, else the route's parent.
    std::function<void()> onBack = {};
    // Imports pick their files here and exports save theirs; both made on first use.
    std::function<VexoLocalFileGateway &()> localFiles = {};
    std::function<VexoLocalFileSaver &()> localFileSaver = {};
    std::function<void(const VexoClientFailure &)> onFailure = {};
    // The departments page's status change, for the server session the page was built with.
    std::function<async::Future<VexoClientResult<void>>(qint64 sessionKey, SupervisorUserStatusCommand)>
        changeUserStatus = {};
    CallRecordingController *callRecordingController = nullptr;
    std::function<async::Future<void>(VexoCallRecordingReference)> downloadRecording = {};
    std::function<void()> closeCallDetails = {};
};

// The supervisor subsystem's shell and pages.
class WorkspaceSupervisorWorkspace {
public:
    struct ShellProps {
        ClientApplicationRoute route;
        std::function<void(const ClientApplicationRoute &)> onNavigate = {};
        // A navigation entry was picked: its section id.
        std::function<void(const QString &)> onOpenDestination = {};
        std::vector<VexoAdaptiveNavigationAction> actions = {};
        double expandedBreakpoint = 840;
        double expandedPaneWidth = 220;
        double compactPaneWidth = 44;
        // The page of a route, as the host builds it.
        std::function<QWidget *(const ClientApplicationRoute &, QWidget *parent)> buildPage = {};
    };

    virtual ~WorkspaceSupervisorWorkspace() = default;

    virtual QWidget *createShell(ShellProps props, QWidget *parent) = 0;
    // The route or the actions of a shell made here changed.
    virtual void updateShell(QWidget &shell, ShellProps props) = 0;
    // Takes `page` as its child.
    virtual QWidget *createCallHistoryOverlay(const ClientApplicationRoute &route,
                                              const ClientSupervisorDependencies &dependencies,
                                              const WorkspaceSupervisorPageInputs &inputs, QWidget *page,
                                              QWidget *parent) = 0;
    // `sessionKey` is the generation of the server session `dependencies` belong to.
    virtual QWidget *createSectionPage(WorkspaceSupervisorSection section,
                                       const ClientApplicationRoute &route,
                                       const ClientSupervisorDependencies &dependencies, qint64 sessionKey,
                                       const WorkspaceSupervisorPageInputs &inputs, QWidget *parent) = 0;
    virtual QWidget *createPlaceholderPage(const ClientApplicationRoute &route,
                                           const WorkspaceSupervisorPageInputs &inputs, QWidget *parent) = 0;
};

QWidget *buildWorkspaceSupervisorPage(std::shared_ptr<WorkspaceSupervisorWorkspace> workspace,
                                      ClientApiSessionController<ApplicationApiSession> &sessions,
                                      const ClientApplicationRoute &route,
                                      WorkspaceSupervisorPageInputs inputs, QWidget *parent);

}  // namespace vexo
