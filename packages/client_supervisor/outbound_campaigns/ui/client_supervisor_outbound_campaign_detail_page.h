#pragma once

// ClientSupervisorOutboundCampaignDetailPage: one outbound campaign, a view over its
// ClientSupervisorOutboundCampaignDetailController (made and started with the page), rebuilt from
// its states. Top to bottom: the header (breadcrumbs, the "Агенты" / "Абоненты" tabs joining the
// frame below, start/stop and edit), the frame with the action bar (task link and the agent
// exports, or the customer import and removal), the notice line, the stale-data warning and the
// body (unavailable campaign, ring, load error, agents table or customers table), and the refresh
// bar with the tab's status indicators. The page keeps only view state: the tables' scroll
// controllers, the copy menu's flyout, the running import or export and the notice line.
//
//     auto *page = new ClientSupervisorOutboundCampaignDetailPage(
//         {.outboundId = id, .dependencies = deps, .pageState = &store, .snapshotCache = &cache,
//          .onNavigate = navigate, .onEdit = [] { edit(); }, .importFiles = files, .exportFiles = saver,
//          .onFailure = report});
//
// The flows (import, export, removal) stop silently once the page is gone. UI thread only.

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "client_application/navigation/client_application_route.h"
#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "client_supervisor/outbound_campaigns/client_supervisor_outbound_campaign_detail.h"
#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_campaign_detail_style.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "vexo_client_contracts/files/vexo_local_file_gateway.h"
#include "vexo_ui/foundation/vexo_flyout.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/table/vexo_scroll_controller.h"

namespace vexo {

class ClientSupervisorBreadcrumbBar;
class ClientSupervisorCampaignAgentsTableBase;
class ClientSupervisorDetailActionBar;
class ClientSupervisorDetailFrame;
class ClientSupervisorDetailTaskLink;
class ClientSupervisorOutboundCustomersTable;
class VexoButton;
class VexoClipboard;
class VexoIconButton;
class VexoInfoBar;
class VexoRefreshBar;
class VexoSegmentedIndicator;

class ClientSupervisorOutboundCampaignDetailPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString backgroundKey =
        QStringLiteral("client-supervisor-outbound-campaign-detail-background");
    static inline const QString headerKey =
        QStringLiteral("client-supervisor-outbound-campaign-detail-header");
    static inline const QString agentsTabKey = QStringLiteral("client-supervisor-outbound-tab-agents");
    static inline const QString customersTabKey = QStringLiteral("client-supervisor-outbound-tab-customers");
    static inline const QString activityKey = QStringLiteral("client-supervisor-outbound-campaign-activity");
    static inline const QString editKey = QStringLiteral("client-supervisor-outbound-campaign-edit");
    static inline const QString frameKey = QStringLiteral("client-supervisor-outbound-campaign-detail-frame");
    static inline const QString actionsKey = QStringLiteral("client-supervisor-outbound-campaign-actions");
    static inline const QString taskLinkKey = QStringLiteral("client-supervisor-outbound-campaign-task-link");
    static inline const QString taskLinkCursorKey =
        QStringLiteral("client-supervisor-outbound-campaign-task-link-cursor");
    static inline const QString exportXlsxKey =
        QStringLiteral("client-supervisor-outbound-campaign-export-xlsx");
    static inline const QString exportCsvKey =
        QStringLiteral("client-supervisor-outbound-campaign-export-csv");
    static inline const QString importKey =
        QStringLiteral("client-supervisor-outbound-campaign-import-customers");
    static inline const QString removeKey =
        QStringLiteral("client-supervisor-outbound-campaign-remove-customers");
    static inline const QString agentsTableKey =
        QStringLiteral("client-supervisor-outbound-campaign-agents-table");
    static inline const QString customersStatusIndicatorKey =
        QStringLiteral("client-supervisor-outbound-campaign-customers-status-indicator");
    static inline const QString agentsIndicatorKey =
        QStringLiteral("client-supervisor-outbound-campaign-agents-indicator");
    static inline const QString customersIndicatorKey =
        QStringLiteral("client-supervisor-outbound-campaign-customers-indicator");
    // Not fixed elsewhere: the notice line, the stale warning, the body states and their buttons.
    static inline const QString noticeKey = QStringLiteral("client-supervisor-outbound-campaign-notice");
    static inline const QString noticeRetryKey =
        QStringLiteral("client-supervisor-outbound-campaign-notice-retry");
    static inline const QString staleKey = QStringLiteral("client-supervisor-outbound-campaign-stale");
    static inline const QString staleRetryKey =
        QStringLiteral("client-supervisor-outbound-campaign-stale-retry");
    static inline const QString unavailableKey =
        QStringLiteral("client-supervisor-outbound-campaign-unavailable");
    static inline const QString unavailableRetryKey =
        QStringLiteral("client-supervisor-outbound-campaign-unavailable-retry");
    static inline const QString ringKey = QStringLiteral("client-supervisor-outbound-campaign-ring");
    static inline const QString errorKey = QStringLiteral("client-supervisor-outbound-campaign-error");
    static inline const QString errorRetryKey =
        QStringLiteral("client-supervisor-outbound-campaign-error-retry");
    static inline const QString emptyKey = QStringLiteral("client-supervisor-outbound-campaign-empty");
    static inline const QString agentRowKeyPrefix = QStringLiteral("client-supervisor-outbound-agent-");
    static inline const QString agentStatusKeyPrefix =
        QStringLiteral("client-supervisor-outbound-agent-status-");

    enum class ExportFormat { xlsx, csv };

    struct Props {
        QString outboundId;
        ClientSupervisorDependencies dependencies;
        MemoryClientPageStateStore *pageState = nullptr;
        ClientPageSnapshotCache *snapshotCache = nullptr;
        std::function<void(const ClientApplicationRoute &)> onNavigate = {};
        std::function<void()> onEdit = {};
        // The customer workbook is picked here and the agent exports saved there; the host hands
        // one gateway in both roles.
        std::function<VexoLocalFileGateway &()> importFiles = {};
        std::function<VexoLocalFileSaver &()> exportFiles = {};
        std::function<void(const VexoClientFailure &)> onFailure = {};
        VexoClipboard *clipboard = nullptr;  // none: the system clipboard
    };

    explicit ClientSupervisorOutboundCampaignDetailPage(Props props, QWidget *parent = nullptr);
    ~ClientSupervisorOutboundCampaignDetailPage() override;

    ClientSupervisorOutboundCampaignDetailController &controller() const { return *controller_; }
    VexoFlyoutController &copyMenu() { return copyMenu_; }
    VexoScrollController &agentVerticalController() { return agentVertical_; }
    VexoScrollController &customerVerticalController() { return customerVertical_; }

    bool importing() const { return importing_; }
    const std::optional<ExportFormat> &exportingFormat() const { return exportingFormat_; }
    const std::optional<QString> &errorNotice() const { return errorNotice_; }
    const std::optional<QString> &successNotice() const { return successNotice_; }
    const std::optional<QStringList> &retryCustomerIds() const { return retryCustomerIds_; }

    // What the buttons run.
    void selectTab(ClientSupervisorOutboundDetailTab tab);
    async::Future<void> importCustomers();
    async::Future<void> exportAgents(ExportFormat format);
    async::Future<void> removeCustomers();
    // "Повторить" of the notice line: the refused removal again, without asking.
    async::Future<void> retryRemoval();
    void closeNotice();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    class TabButton;
    class IndicatorIcon;
    enum class Body { none, unavailable, ring, error, empty, agents, customers };

    void render();
    void renderHeader(const ClientSupervisorOutboundCampaignDetailState &state);
    void renderActions(const ClientSupervisorOutboundCampaignDetailState &state);
    void renderNotices(const ClientSupervisorOutboundCampaignDetailState &state);
    void renderBody(const ClientSupervisorOutboundCampaignDetailState &state);
    void renderRefreshBar(const ClientSupervisorOutboundCampaignDetailState &state);
    void showBody(QWidget *content, Body kind);
    QWidget *stateView(char16_t glyph, const QString &title, const QString &text, VexoButton *retry,
                       const QString &key);
    void saveScrollOffsets();
    async::Future<void> runRemoval(QStringList customerIds);
    void clearNotices();
    void setErrorNotice(const QString &text);

    Props props_;
    ClientSupervisorOutboundCampaignDetailStyle style_;
    VexoThemeCache theme_{this};
    std::unique_ptr<ClientSupervisorOutboundCampaignDetailController> controller_;
    VexoScrollController agentVertical_;
    VexoScrollController customerVertical_;
    VexoScrollController agentHorizontal_;
    VexoScrollController customerHorizontal_;
    VexoFlyoutController copyMenu_;

    std::optional<ExportFormat> exportingFormat_;
    bool importing_ = false;
    std::optional<QString> errorNotice_;
    std::optional<QString> successNotice_;
    std::optional<QStringList> retryCustomerIds_;

    ClientSupervisorBreadcrumbBar *breadcrumbs_ = nullptr;
    TabButton *agentsTab_ = nullptr;
    TabButton *customersTab_ = nullptr;
    VexoIconButton *activity_ = nullptr;
    VexoIconButton *edit_ = nullptr;
    ClientSupervisorDetailFrame *frame_ = nullptr;
    ClientSupervisorDetailActionBar *actions_ = nullptr;
    QPointer<QWidget> taskLinkRegion_;
    QPointer<ClientSupervisorDetailTaskLink> taskLink_;
    QPointer<VexoIconButton> exportXlsx_;
    QPointer<VexoIconButton> exportCsv_;
    QPointer<VexoIconButton> import_;
    QPointer<VexoIconButton> remove_;
    QWidget *noticeHolder_ = nullptr;
    VexoInfoBar *notice_ = nullptr;
    QString shownNotice_;
    VexoButton *noticeRetry_ = nullptr;
    VexoInfoBar *stale_ = nullptr;
    QWidget *body_ = nullptr;
    QWidget *bodyContent_ = nullptr;
    Body shownBody_ = Body::none;
    bool shownFlag_ = false;  // the body's variant: checking, or the customers' error
    ClientSupervisorCampaignAgentsTableBase *agentsTable_ = nullptr;
    ClientSupervisorOutboundCustomersTable *customersTable_ = nullptr;
    VexoRefreshBar *refreshBar_ = nullptr;
    QWidget *agentIndicators_ = nullptr;
    VexoSegmentedIndicator *agentsIndicator_ = nullptr;
    VexoSegmentedIndicator *clientsIndicator_ = nullptr;
    VexoSegmentedIndicator *customersIndicator_ = nullptr;
    async::Lifetime lifetime_;
    async::Alive alive_;
};

}  // namespace vexo
