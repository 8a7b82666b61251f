#pragma once

// ClientSupervisorOutboundCampaignsListPage: the outbound campaign list, a view over its
// ClientSupervisorOutboundCampaignsListController, made and started with the page. Top to bottom:
// the title with " (активно N)", the search and the create button; a thin progress bar while
// loading; the warning "Не удалось обновить кампании" over rows of a failed refresh; the body (a
// ring, the error of a failed first load, "Нет совпадений" or "Исходящие кампании не найдены", or
// the table); the refresh bar with the status legend and "Кампаний: N". Pressing a row saves the
// page's memento with the table's offset and opens the campaign; the page saves it again when it
// goes.
//
//     auto *page = new ClientSupervisorOutboundCampaignsListPage(
//         {.dependencies = deps, .pageState = &store, .snapshotCache = &cache,
//          .onOpen = [](const QString &id) { open(id); }, .onCreate = [] { create(); },
//          .onFailure = report});
//
// UI thread only.

#include <QWidget>
#include <functional>
#include <memory>

#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "client_supervisor/outbound_campaigns/client_supervisor_outbound_campaigns_list.h"
#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_campaigns_list_style.h"
#include "platform/async/lifetime.h"
#include "vexo_ui/controls/vexo_text_controller.h"
#include "vexo_ui/table/vexo_data_table.h"
#include "vexo_ui/table/vexo_scroll_controller.h"

namespace vexo {

class VexoProgressBar;
class VexoRefreshBar;
class ClientSupervisorTextBlock;

class ClientSupervisorOutboundCampaignsListPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString titleKey = QStringLiteral("client-supervisor-outbound-campaigns-title");
    static inline const QString searchKey = QStringLiteral("client-supervisor-outbound-campaigns-search");
    static inline const QString createKey = QStringLiteral("client-supervisor-outbound-campaigns-create");
    static inline const QString tableKey = QStringLiteral("client-supervisor-outbound-campaigns-table");
    static inline const QString bodyKey = QStringLiteral("supervisor-outbound-campaigns-result-background");
    static inline const QString rowKeyPrefix = QStringLiteral("client-supervisor-outbound-campaign-");

    struct Props {
        ClientSupervisorDependencies dependencies;
        MemoryClientPageStateStore *pageState = nullptr;
        ClientPageSnapshotCache *snapshotCache = nullptr;
        std::function<void(const QString &campaignId)> onOpen = {};
        std::function<void()> onCreate = {};
        std::function<void(const VexoClientFailure &)> onFailure = {};
    };

    explicit ClientSupervisorOutboundCampaignsListPage(Props props, QWidget *parent = nullptr);
    ~ClientSupervisorOutboundCampaignsListPage() override;

    ClientSupervisorOutboundCampaignsListController &controller() const { return *controller_; }
    VexoScrollController &verticalController() { return vertical_; }
    // The table; null while another body state shows.
    VexoDataTable *table() const { return table_; }
    // "Исходящие кампании (активно 2)".
    QString titleText() const;

    // The columns of the table, in order.
    static std::vector<VexoDataTableColumn> columns();

private:
    class Title;

    void render(const ClientSupervisorOutboundCampaignsListState &state);
    void renderBody(const ClientSupervisorOutboundCampaignsListState &state);
    void showBody(QWidget *content);
    VexoDataTableRow row(int index) const;
    void open(const QString &campaignId);

    Props props_;
    ClientSupervisorOutboundCampaignsListStyle style_;
    std::unique_ptr<ClientSupervisorOutboundCampaignsListController> controller_;
    VexoTextController search_;
    VexoScrollController vertical_;
    VexoScrollController horizontal_;
    Title *title_ = nullptr;
    VexoProgressBar *progress_ = nullptr;
    QWidget *warning_ = nullptr;
    QWidget *body_ = nullptr;
    QWidget *bodyContent_ = nullptr;
    VexoDataTable *table_ = nullptr;
    VexoRefreshBar *refreshBar_ = nullptr;
    ClientSupervisorTextBlock *count_ = nullptr;
    // Which body state shows, so a state of the same kind only updates it.
    enum class Body { none, ring, error, empty, table } shownBody_ = Body::none;
    QString shownEmptyText_;
    QList<ClientSupervisorOutboundCampaignRow> rows_;
    async::Lifetime lifetime_;
};

}  // namespace vexo
