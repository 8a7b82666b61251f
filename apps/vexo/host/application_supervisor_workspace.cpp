#include "apps/vexo/host/application_supervisor_workspace.h"

#include <QPointer>
#include <QVBoxLayout>

#include "apps/vexo/presentation/call_recording_controller.h"
#include "client_supervisor/call_limits/ui/client_supervisor_call_limits_page.h"
#include "client_supervisor/departments/ui/client_supervisor_departments_page.h"
#include "client_supervisor/group_numbers/ui/client_supervisor_group_numbers_page.h"
#include "client_supervisor/history_v2/ui/client_supervisor_call_history_v2_host.h"
#include "client_supervisor/history_v2/ui/client_supervisor_call_history_v2_overlay.h"
#include "client_supervisor/inbound_campaigns/ui/client_supervisor_inbound_campaigns_page.h"
#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_campaigns_page.h"
#include "client_supervisor/shell/client_supervisor_placeholder_page.h"
#include "client_supervisor/shell/client_supervisor_shell.h"
#include "client_supervisor/status_history/ui/client_supervisor_status_history_page.h"
#include "client_supervisor/tasks/ui/client_supervisor_tasks_page.h"
#include "platform/errors/errors.h"

namespace vexo {

namespace {

ClientSupervisorShell::Props shellProps(WorkspaceSupervisorWorkspace::ShellProps props) {
    return {.route = ClientSupervisorRoute::fromApplicationRoute(props.route),
            .onNavigate = std::move(props.onNavigate),
            .onOpenDestination = std::move(props.onOpenDestination),
            .actions = std::move(props.actions),
            .expandedBreakpoint = static_cast<int>(props.expandedBreakpoint),
            .expandedPaneWidth = static_cast<int>(props.expandedPaneWidth),
            .compactRailWidth = static_cast<int>(props.compactPaneWidth),
            .buildPage = [build = std::move(props.buildPage)](
                             QWidget *parent, const ClientSupervisorRoute &route) -> QWidget * {
                return build ? build(route.toApplicationRoute(), parent) : nullptr;
            }};
}

}  // namespace

QWidget *ApplicationSupervisorWorkspace::createShell(ShellProps props, QWidget *parent) {
    return new ClientSupervisorShell(shellProps(std::move(props)), parent);
}

void ApplicationSupervisorWorkspace::updateShell(QWidget &shell, ShellProps props) {
    if (auto *supervisor = qobject_cast<ClientSupervisorShell *>(&shell))
        supervisor->setProps(shellProps(std::move(props)));
}

QWidget *ApplicationSupervisorWorkspace::createCallHistoryOverlay(
    const ClientApplicationRoute &route, const ClientSupervisorDependencies &dependencies,
    const WorkspaceSupervisorPageInputs &inputs, QWidget *page, QWidget *parent) {
    return new ClientSupervisorCallHistoryV2Overlay(
        {.dependencies = dependencies,
         .pageState = inputs.pageState,
         .cache = inputs.historySnapshotCache,
         .page = page,
         .recordingController = inputs.callRecordingController,
         .downloadRecording = inputs.downloadRecording,
         .closeCallDetails = inputs.closeCallDetails,
         .route = ClientSupervisorRoute::fromApplicationRoute(route)},
        parent);
}

QWidget *ApplicationSupervisorWorkspace::createSectionPage(WorkspaceSupervisorSection section,
                                                           const ClientApplicationRoute &route,
                                                           const ClientSupervisorDependencies &dependencies,
                                                           qint64 sessionKey,
                                                           const WorkspaceSupervisorPageInputs &inputs,
                                                           QWidget *parent) {
    const auto shown = ClientSupervisorRoute::fromApplicationRoute(route);
    if (section == WorkspaceSupervisorSection::departments && inputs.pageState != nullptr &&
        inputs.snapshotCache != nullptr) {
        // The status change goes out for the server session this page was built with.
        auto change =
            [change = inputs.changeUserStatus, sessionKey](
                const SupervisorUserStatusCommand &command) -> async::Future<VexoClientResult<void>> {
            if (!change)
                return async::Future<VexoClientResult<void>>::failed(
                    StateError(QStringLiteral("No status change for this session.")));
            return change(sessionKey, command);
        };
        return new ClientSupervisorDepartmentsPage({.route = shown,
                                                    .dependencies = dependencies,
                                                    .pageState = inputs.pageState,
                                                    .snapshotCache = inputs.snapshotCache,
                                                    .onNavigate = inputs.onNavigate,
                                                    .onChangeUserStatus = std::move(change),
                                                    .onFailure = inputs.onFailure},
                                                   parent);
    }
    if (section == WorkspaceSupervisorSection::outboundCampaigns && inputs.pageState != nullptr &&
        inputs.snapshotCache != nullptr) {
        return new ClientSupervisorOutboundCampaignsPage({.route = shown,
                                                          .dependencies = dependencies,
                                                          .pageState = inputs.pageState,
                                                          .snapshotCache = inputs.snapshotCache,
                                                          .onNavigate = inputs.onNavigate,
                                                          .onBack = inputs.onBack,
                                                          .localFiles = inputs.localFiles,
                                                          .localFileSaver = inputs.localFileSaver,
                                                          .onFailure = inputs.onFailure},
                                                         parent);
    }
    if (section == WorkspaceSupervisorSection::statusHistory &&
        shown.kind() == ClientSupervisorRouteKind::root && inputs.pageState != nullptr &&
        inputs.historySnapshotCache != nullptr) {
        return new ClientSupervisorStatusHistoryPage({.dependencies = dependencies,
                                                      .pageState = inputs.pageState,
                                                      .snapshotCache = inputs.historySnapshotCache,
                                                      .onFailure = inputs.onFailure},
                                                     parent);
    }
    if (section == WorkspaceSupervisorSection::inboundCampaigns) {
        return new ClientSupervisorInboundCampaignsPage({.route = shown,
                                                         .dependencies = dependencies,
                                                         .pageState = inputs.pageState,
                                                         .snapshotCache = inputs.snapshotCache,
                                                         .onNavigate = inputs.onNavigate,
                                                         .onBack = inputs.onBack,
                                                         .fileSaver = inputs.localFileSaver,
                                                         .onFailure = inputs.onFailure},
                                                        parent);
    }
    if (section == WorkspaceSupervisorSection::callHistory && inputs.pageState != nullptr &&
        inputs.historySnapshotCache != nullptr) {
        return new ClientSupervisorCallHistoryV2Host({.dependencies = dependencies,
                                                      .pageState = inputs.pageState,
                                                      .cache = inputs.historySnapshotCache},
                                                     parent);
    }
    if (section == WorkspaceSupervisorSection::tasks && inputs.pageState != nullptr &&
        inputs.snapshotCache != nullptr) {
        return new ClientSupervisorTasksPage(
            {.route = shown,
             .dependencies = dependencies,
             .pageStateStore = inputs.pageState,
             .snapshotCache = inputs.snapshotCache,
             .onNavigate = inputs.onNavigate,
             .onBack = inputs.onBack,
             .editorFileGateway = inputs.localFiles ? &inputs.localFiles() : nullptr,
             .exportFileGateway = inputs.localFileSaver ? &inputs.localFileSaver() : nullptr,
             .onFailure = inputs.onFailure},
            parent);
    }
    if (section == WorkspaceSupervisorSection::groupNumbers && inputs.pageState != nullptr &&
        inputs.snapshotCache != nullptr) {
        return new ClientSupervisorGroupNumbersPage({.route = shown,
                                                     .dependencies = dependencies,
                                                     .store = inputs.pageState,
                                                     .cache = inputs.snapshotCache,
                                                     .onNavigate = inputs.onNavigate,
                                                     .localFiles = inputs.localFileSaver,
                                                     .onFailure = inputs.onFailure},
                                                    parent);
    }
    // The overview and the editor are pages of their own: the host keys the section by route.
    if (section == WorkspaceSupervisorSection::groupNumberLimits && inputs.pageState != nullptr) {
        return ClientSupervisorCallLimitsPage::create({.route = shown,
                                                       .dependencies = dependencies,
                                                       .pageStateStore = inputs.pageState,
                                                       .onNavigate = inputs.onNavigate,
                                                       .localFiles = inputs.localFiles,
                                                       .onFailure = inputs.onFailure},
                                                      parent);
    }
    // The other sections, until their pages come.
    return createPlaceholderPage(route, inputs, parent);
}

QWidget *ApplicationSupervisorWorkspace::createPlaceholderPage(const ClientApplicationRoute &route,
                                                               const WorkspaceSupervisorPageInputs &inputs,
                                                               QWidget *parent) {
    return new ClientSupervisorPlaceholderPage({.route = ClientSupervisorRoute::fromApplicationRoute(route),
                                                .onNavigate = inputs.onNavigate,
                                                .onClose = inputs.onBack},
                                               parent);
}

}  // namespace vexo
