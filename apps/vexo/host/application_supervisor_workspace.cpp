#include "apps/vexo/host/application_supervisor_workspace.h"

#include <QPointer>
#include <QVBoxLayout>

#include "client_supervisor/inbound_campaigns/ui/client_supervisor_inbound_campaigns_list_page.h"
#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_campaigns_list_page.h"
#include "client_supervisor/shell/client_supervisor_placeholder_page.h"
#include "client_supervisor/shell/client_supervisor_route_aware.h"
#include "client_supervisor/shell/client_supervisor_shell.h"
#include "client_supervisor/status_history/ui/client_supervisor_status_history_page.h"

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

// Where the call details of a page will open; until then it holds the page and hands it every
// route it is given.
class PageHolder final : public QWidget, public ClientSupervisorRouteAware {
public:
    PageHolder(QWidget *page, QWidget *parent) : QWidget(parent), page_(page) {
        setObjectName(QStringLiteral("client-supervisor-call-history-overlay"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        if (page_ != nullptr) {
            page_->setParent(this);
            layout->addWidget(page_);
        }
    }
    void setRoute(const ClientSupervisorRoute &route) override {
        if (auto *aware = dynamic_cast<ClientSupervisorRouteAware *>(page_.data())) aware->setRoute(route);
    }

private:
    QPointer<QWidget> page_;
};

}  // namespace

QWidget *ApplicationSupervisorWorkspace::createShell(ShellProps props, QWidget *parent) {
    return new ClientSupervisorShell(shellProps(std::move(props)), parent);
}

void ApplicationSupervisorWorkspace::updateShell(QWidget &shell, ShellProps props) {
    if (auto *supervisor = qobject_cast<ClientSupervisorShell *>(&shell))
        supervisor->setProps(shellProps(std::move(props)));
}

QWidget *ApplicationSupervisorWorkspace::createCallHistoryOverlay(const ClientApplicationRoute &,
                                                                  const ClientSupervisorDependencies &,
                                                                  const WorkspaceSupervisorPageInputs &,
                                                                  QWidget *page, QWidget *parent) {
    return new PageHolder(page, parent);
}

QWidget *ApplicationSupervisorWorkspace::createSectionPage(WorkspaceSupervisorSection section,
                                                           const ClientApplicationRoute &route,
                                                           const ClientSupervisorDependencies &dependencies,
                                                           qint64,
                                                           const WorkspaceSupervisorPageInputs &inputs,
                                                           QWidget *parent) {
    const auto shown = ClientSupervisorRoute::fromApplicationRoute(route);
    if (section == WorkspaceSupervisorSection::outboundCampaigns &&
        shown.kind() == ClientSupervisorRouteKind::root && inputs.pageState != nullptr &&
        inputs.snapshotCache != nullptr) {
        const auto navigate = inputs.onNavigate;
        return new ClientSupervisorOutboundCampaignsListPage(
            {.dependencies = dependencies,
             .pageState = inputs.pageState,
             .snapshotCache = inputs.snapshotCache,
             .onOpen =
                 [navigate](const QString &campaignId) {
                     if (navigate)
                         navigate(
                             ClientSupervisorRoute::outboundCampaignDetail(campaignId).toApplicationRoute());
                 },
             .onCreate =
                 [navigate] {
                     if (navigate)
                         navigate(ClientSupervisorRoute::outboundCampaignCreate().toApplicationRoute());
                 },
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
    if (section == WorkspaceSupervisorSection::inboundCampaigns &&
        shown.kind() == ClientSupervisorRouteKind::root && inputs.pageState != nullptr &&
        inputs.snapshotCache != nullptr) {
        const auto navigate = inputs.onNavigate;
        return new ClientSupervisorInboundCampaignsListPage(
            {.dependencies = dependencies,
             .pageState = inputs.pageState,
             .snapshotCache = inputs.snapshotCache,
             .onOpen =
                 [navigate](const QString &campaignId) {
                     if (navigate)
                         navigate(
                             ClientSupervisorRoute::inboundCampaignDetail(campaignId).toApplicationRoute());
                 },
             .onFailure = inputs.onFailure},
            parent);
    }
    // A campaign's detail and editor, and the other sections, until their pages come.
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
