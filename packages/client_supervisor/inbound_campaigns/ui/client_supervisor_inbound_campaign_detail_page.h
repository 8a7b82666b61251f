#pragma once

// ClientSupervisorInboundCampaignDetailPage: one inbound campaign, a view over its
// ClientSupervisorInboundCampaignDetailController, made and started with the page. Top to bottom:
// the breadcrumbs with the edit button; the framed body with its action bar (the task link of the
// campaign's group number, the export of the agents to Excel or CSV), the bars of a failed export
// and of stale agents or counters, and the body (the unavailable campaign, a ring, the error of a
// failed first load, "В кампании нет агентов" or the agents table, whose name cells open the
// agent's calls of today); the refresh bar with the agents and calls indicators.
//
//     auto *page = new ClientSupervisorInboundCampaignDetailPage(
//         {.campaignId = id, .dependencies = deps, .pageState = &store, .snapshotCache = &cache,
//          .onNavigate = navigate, .onEdit = [=] { navigate(editRoute); },
//          .fileSaver = [&]() -> VexoLocalFileSaver & { return files; }, .onFailure = report});
//
// An export runs one at a time; the page checks after every wait that it still lives. UI thread
// only.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "client_application/navigation/client_application_route.h"
#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "client_supervisor/inbound_campaigns/client_supervisor_inbound_campaign_detail.h"
#include "client_supervisor/inbound_campaigns/ui/client_supervisor_inbound_campaign_pages_style.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "vexo_client_contracts/files/vexo_local_file_gateway.h"
#include "vexo_ui/controls/vexo_segmented_indicator.h"
#include "vexo_ui/table/vexo_scroll_controller.h"

namespace vexo {

class ClientSupervisorBreadcrumbBar;
class ClientSupervisorDetailActionBar;
class ClientSupervisorDetailTaskLink;
class VexoIconButton;
class VexoInfoBar;
class VexoRefreshBar;

enum class ClientSupervisorInboundAgentExportFormat { xlsx, csv };

class ClientSupervisorInboundCampaignDetailPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString backgroundKey =
        QStringLiteral("client-supervisor-inbound-campaign-detail-background");
    static inline const QString headerKey =
        QStringLiteral("client-supervisor-inbound-campaign-detail-header");
    static inline const QString editKey = QStringLiteral("client-supervisor-inbound-campaign-edit");
    static inline const QString frameKey = QStringLiteral("client-supervisor-inbound-campaign-detail-frame");
    static inline const QString actionsKey = QStringLiteral("client-supervisor-inbound-campaign-actions");
    static inline const QString taskLinkKey = QStringLiteral("client-supervisor-inbound-campaign-task-link");
    static inline const QString exportXlsxKey =
        QStringLiteral("client-supervisor-inbound-campaign-export-xlsx");
    static inline const QString exportCsvKey =
        QStringLiteral("client-supervisor-inbound-campaign-export-csv");
    static inline const QString exportErrorKey =
        QStringLiteral("client-supervisor-inbound-campaign-export-error");
    static inline const QString staleAgentsKey = QStringLiteral("client-supervisor-inbound-campaign-warning");
    static inline const QString staleSummaryKey =
        QStringLiteral("client-supervisor-inbound-campaign-summary-warning");
    static inline const QString unavailableKey =
        QStringLiteral("client-supervisor-inbound-campaign-unavailable");
    static inline const QString recheckKey = QStringLiteral("client-supervisor-inbound-campaign-recheck");
    static inline const QString ringKey = QStringLiteral("client-supervisor-inbound-campaign-ring");
    static inline const QString errorKey = QStringLiteral("client-supervisor-inbound-campaign-error");
    static inline const QString retryKey = QStringLiteral("client-supervisor-inbound-campaign-retry");
    static inline const QString emptyKey = QStringLiteral("client-supervisor-inbound-campaign-empty");
    static inline const QString tableKey = QStringLiteral("client-supervisor-inbound-campaign-agents-table");
    static inline const QString agentsIndicatorKey =
        QStringLiteral("client-supervisor-inbound-campaign-agents-indicator");
    static inline const QString callsIndicatorKey =
        QStringLiteral("client-supervisor-inbound-campaign-calls-indicator");
    static inline const QString rowKeyPrefix = QStringLiteral("client-supervisor-inbound-agent-");
    static inline const QString statusKeyPrefix = QStringLiteral("client-supervisor-inbound-agent-status-");

    struct Props {
        QString campaignId;
        ClientSupervisorDependencies dependencies;
        MemoryClientPageStateStore *pageState = nullptr;
        ClientPageSnapshotCache *snapshotCache = nullptr;
        std::function<void(const ClientApplicationRoute &)> onNavigate = {};
        std::function<void()> onEdit = {};
        // Where the exports are saved; asked for at the first export.
        std::function<VexoLocalFileSaver &()> fileSaver = {};
        std::function<void(const VexoClientFailure &)> onFailure = {};
    };

    explicit ClientSupervisorInboundCampaignDetailPage(Props props, QWidget *parent = nullptr);
    ~ClientSupervisorInboundCampaignDetailPage() override;

    ClientSupervisorInboundCampaignDetailController &controller() const { return *controller_; }
    VexoScrollController &verticalController() { return vertical_; }
    std::optional<ClientSupervisorInboundAgentExportFormat> runningExport() const { return exportRunning_; }
    const std::optional<QString> &exportError() const { return exportError_; }
    VexoRefreshBar *refreshBar() const { return refreshBar_; }
    VexoSegmentedIndicator *agentsIndicator() const { return agentsIndicator_; }
    VexoSegmentedIndicator *callsIndicator() const { return callsIndicator_; }

    // Completes when the export has finished, whatever its outcome; nothing while one runs.
    async::Future<void> exportAgents(ClientSupervisorInboundAgentExportFormat format);

    // What the body shows for a state, first match: the unavailable campaign, a ring while the
    // directory has not decided (even over cached agents) or while the first load runs, the error
    // of a failed first load, "В кампании нет агентов", the table.
    enum class Body { unavailable, ring, error, empty, table };
    static Body bodyFor(const ClientSupervisorInboundCampaignDetailState &state);
    Body shownBody() const { return shownBody_.value_or(Body::ring); }

    // The segments of the two indicators for a state.
    static std::vector<VexoSegmentedIndicatorSegment> agentSegments(
        const ClientSupervisorInboundCampaignDetailState &state);
    static std::vector<VexoSegmentedIndicatorSegment> callSegments(
        const ClientSupervisorInboundCampaignDetailState &state);

private:
    void render();
    void renderActions(const ClientSupervisorInboundCampaignDetailState &state);
    void renderBody(const ClientSupervisorInboundCampaignDetailState &state);
    QWidget *unavailableState(bool refreshing);
    QWidget *errorState();
    void showBody(QWidget *content, Body kind);
    void navigate(const ClientApplicationRoute &route);
    void sortBy(const QString &columnKey, bool ascending);

    Props props_;
    ClientSupervisorInboundCampaignDetailStyle style_;
    std::unique_ptr<ClientSupervisorInboundCampaignDetailController> controller_;
    VexoScrollController vertical_;
    VexoScrollController horizontal_;
    ClientSupervisorBreadcrumbBar *breadcrumbs_ = nullptr;
    VexoIconButton *edit_ = nullptr;
    ClientSupervisorDetailActionBar *actions_ = nullptr;
    QPointer<ClientSupervisorDetailTaskLink> taskLink_;
    VexoIconButton *exportXlsx_ = nullptr;
    VexoIconButton *exportCsv_ = nullptr;
    VexoInfoBar *exportErrorBar_ = nullptr;
    QWidget *staleAgents_ = nullptr;
    QWidget *staleSummary_ = nullptr;
    QWidget *body_ = nullptr;
    QWidget *bodyContent_ = nullptr;
    std::optional<Body> shownBody_;
    bool shownRecheckBusy_ = false;
    QWidget *table_ = nullptr;
    VexoRefreshBar *refreshBar_ = nullptr;
    VexoSegmentedIndicator *agentsIndicator_ = nullptr;
    VexoSegmentedIndicator *callsIndicator_ = nullptr;
    std::optional<ClientSupervisorInboundAgentExportFormat> exportRunning_;
    std::optional<QString> exportError_;
    async::Lifetime lifetime_;
    async::Alive alive_;
};

}  // namespace vexo
