#pragma once

// ClientSupervisorOutboundCampaignsPage: the section "outbound-campaigns". By the kind of its route
// it shows the campaign list (root), a campaign's detail (detail), the campaign editor (create, and
// edit of the route's campaign) or nothing (userDetail), and wires their navigation: a campaign
// opens at "campaign/<id>", a new one at "new", an edit at "campaign/<id>/edit". After a save or an
// archive it first drops every cached snapshot of the current session generation whose page is
// "outbound-campaigns" or lies under it, then opens the saved campaign's detail, or the list.
//
// It passes a back request on to the editor it shows (ClientSupervisorCloseRequest).
//
//     auto *page = new ClientSupervisorOutboundCampaignsPage(
//         {.route = route, .dependencies = deps, .pageState = &store, .snapshotCache = &cache,
//          .onNavigate = navigate, .onBack = back, .onFailure = report});
//
// UI thread only.

#include <QPointer>
#include <QWidget>
#include <functional>

#include "client_application/navigation/client_application_route.h"
#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "client_supervisor/navigation/client_supervisor_route.h"
#include "client_supervisor/shell/client_supervisor_close_request.h"
#include "vexo_client_contracts/files/vexo_local_file_gateway.h"
#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

class ClientSupervisorOutboundCampaignsPage : public QWidget, public ClientSupervisorCloseRequest {
    Q_OBJECT
public:
    static inline const QString emptyKey = QStringLiteral("client-supervisor-outbound-campaigns-page-empty");

    struct Props {
        ClientSupervisorRoute route = ClientSupervisorRoute::root(QStringLiteral("outbound-campaigns"));
        ClientSupervisorDependencies dependencies;
        MemoryClientPageStateStore *pageState = nullptr;
        ClientPageSnapshotCache *snapshotCache = nullptr;
        std::function<void(const ClientApplicationRoute &)> onNavigate = {};
        // Leaves the editor: the previous supervisor page.
        std::function<void()> onBack = {};
        // Imports pick their files here and exports save theirs.
        std::function<VexoLocalFileGateway &()> localFiles = {};
        std::function<VexoLocalFileSaver &()> localFileSaver = {};
        std::function<void(const VexoClientFailure &)> onFailure = {};
    };

    explicit ClientSupervisorOutboundCampaignsPage(Props props, QWidget *parent = nullptr);
    ~ClientSupervisorOutboundCampaignsPage() override;

    const Props &props() const { return props_; }
    // The list, detail or editor page shown; null for an empty route.
    QWidget *content() const { return content_; }

    void requestClose() override;
    bool answersCloseRequest() const override;

    void handleSaved(const QString &campaignId);
    void handleArchived();

private:
    void navigate(const ClientSupervisorRoute &route);
    void invalidate();

    Props props_;
    QPointer<QWidget> content_;
};

}  // namespace vexo
