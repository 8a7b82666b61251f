#pragma once

// ClientSupervisorInboundCampaignsPage: the section "inbound-campaigns" as the host builds it for a
// supervisor route: the campaign list (root), a campaign's detail, the notice that campaigns
// cannot be created here (create), a campaign's settings editor (edit), or an empty box (a user's
// detail, which the section does not have). It turns the pages' moves into application routes and,
// after a save, drops the section's cached snapshots of the session generation before it shows the
// saved campaign, so that the detail and the list load afresh.
//
//     auto *page = new ClientSupervisorInboundCampaignsPage(
//         {.route = route, .dependencies = deps, .pageState = &store, .snapshotCache = &cache,
//          .onNavigate = navigate, .onBack = back, .fileSaver = saver, .onFailure = report});
//
// A back request of the host reaches the editor's leave flow through requestClose(); on the other
// routes it goes back at once. UI thread only.

#include <QWidget>
#include <functional>

#include "client_application/navigation/client_application_route.h"
#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "client_supervisor/inbound_campaigns/ui/client_supervisor_inbound_campaign_pages_style.h"
#include "client_supervisor/navigation/client_supervisor_route.h"
#include "client_supervisor/shell/client_supervisor_close_request.h"
#include "vexo_client_contracts/files/vexo_local_file_gateway.h"

namespace vexo {

// "Создание входящей кампании": the server offers no way to create one.
class InboundCampaignCreationUnavailablePage : public QWidget {
    Q_OBJECT
public:
    static inline const QString key = QStringLiteral("client-supervisor-inbound-campaign-create-unavailable");
    static inline const QString noticeKey =
        QStringLiteral("client-supervisor-inbound-campaign-create-notice");
    static inline const QString closeKey = QStringLiteral("client-supervisor-inbound-campaign-create-close");

    explicit InboundCampaignCreationUnavailablePage(std::function<void()> onBack, QWidget *parent = nullptr);

private:
    ClientSupervisorInboundCreationNoticeStyle style_;
};

class ClientSupervisorInboundCampaignsPage : public QWidget, public ClientSupervisorCloseRequest {
    Q_OBJECT
public:
    static inline const QString section = QStringLiteral("inbound-campaigns");

    struct Props {
        ClientSupervisorRoute route = ClientSupervisorRoute::root(QStringLiteral("inbound-campaigns"));
        ClientSupervisorDependencies dependencies;
        MemoryClientPageStateStore *pageState = nullptr;
        ClientPageSnapshotCache *snapshotCache = nullptr;
        std::function<void(const ClientApplicationRoute &)> onNavigate = {};
        // The previous supervisor page, else the route's parent.
        std::function<void()> onBack = {};
        std::function<VexoLocalFileSaver &()> fileSaver = {};
        std::function<void(const VexoClientFailure &)> onFailure = {};
    };

    explicit ClientSupervisorInboundCampaignsPage(Props props, QWidget *parent = nullptr);

    const ClientSupervisorRoute &route() const { return props_.route; }
    // The page the route shows.
    QWidget *content() const { return content_; }
    void requestClose() override;

private:
    QWidget *build();
    void navigate(const ClientSupervisorRoute &route);
    void handleSaved(const QString &campaignId);

    Props props_;
    QWidget *content_ = nullptr;
};

}  // namespace vexo
