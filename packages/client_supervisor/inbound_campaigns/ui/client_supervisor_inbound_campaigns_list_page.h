#pragma once

// ClientSupervisorInboundCampaignsListPage: the inbound campaign list, a view over its
// ClientSupervisorInboundCampaignsListController, made and started with the page. Top to bottom:
// the title and the search; a thin progress bar while loading; the warning "Не удалось обновить
// кампании" over rows of a failed refresh; the warning "Нет живых данных об очередях" once the
// queue-waits watch gave up, with "Повторить" to open it again; the body (a ring, the error of a
// failed first load, "Нет совпадений" or "Входящие кампании не найдены", or the table); the
// refresh bar with "Подключение к очередям…" while the watch connects and "Кампаний: N".
//
// The name cell (InboundCampaignNameCell) shows the campaign and "Очередь (n)" and follows its
// queue's waiting count by itself: a count change repaints only the name cells of that queue
// that the table shows, never the table.
//
//     auto *page = new ClientSupervisorInboundCampaignsListPage(
//         {.dependencies = deps, .pageState = &store, .snapshotCache = &cache,
//          .onOpen = [](const QString &id) { open(id); }, .onFailure = report});
//
// UI thread only.

#include <QWidget>
#include <functional>
#include <memory>

#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "client_supervisor/inbound_campaigns/client_supervisor_inbound_campaigns_list.h"
#include "client_supervisor/inbound_campaigns/ui/client_supervisor_inbound_campaigns_list_style.h"
#include "platform/async/lifetime.h"
#include "vexo_ui/controls/vexo_text_controller.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/table/vexo_data_table.h"
#include "vexo_ui/table/vexo_scroll_controller.h"

namespace vexo {

class VexoProgressBar;
class VexoRefreshBar;
class ClientSupervisorTextBlock;

// A campaign's name and the calls waiting in its queue; emphasised from two waiting calls on.
class InboundCampaignNameCell : public QWidget {
    Q_OBJECT
public:
    static inline const QString keyPrefix = QStringLiteral("client-supervisor-inbound-campaign-name-");

    InboundCampaignNameCell(const ClientSupervisorInboundCampaignRow &row,
                            const ClientSupervisorInboundCampaignsListStyle &style,
                            QWidget *parent = nullptr);
    ~InboundCampaignNameCell() override;

    int waitingCalls() const { return count_; }
    bool emphasised() const { return count_ > 1; }
    // "Очередь (3)".
    QString queueLine() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Paints of every name cell since the program started: what a count change costs.
    static qint64 paintCount();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setCount(int count);
    QString tooltipText() const;

    QString title_;
    bool campaignAvailable_;
    bool queueAvailable_;
    ClientSupervisorInboundCampaignsListStyle style_;
    int count_ = 0;
    async::Lifetime lifetime_;
    VexoThemeCache theme_{this};
};

class ClientSupervisorInboundCampaignsListPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString titleKey = QStringLiteral("client-supervisor-inbound-campaigns-title");
    static inline const QString searchKey = QStringLiteral("client-supervisor-inbound-campaigns-search");
    static inline const QString tableKey = QStringLiteral("client-supervisor-inbound-campaigns-table");
    static inline const QString bodyKey = QStringLiteral("supervisor-inbound-campaigns-result-background");
    static inline const QString queueWaitsFailureKey =
        QStringLiteral("client-supervisor-inbound-queue-waits-failure");
    static inline const QString rowKeyPrefix = QStringLiteral("client-supervisor-inbound-campaign-");

    struct Props {
        ClientSupervisorDependencies dependencies;
        MemoryClientPageStateStore *pageState = nullptr;
        ClientPageSnapshotCache *snapshotCache = nullptr;
        std::function<void(const QString &campaignId)> onOpen = {};
        std::function<void(const VexoClientFailure &)> onFailure = {};
    };

    explicit ClientSupervisorInboundCampaignsListPage(Props props, QWidget *parent = nullptr);
    ~ClientSupervisorInboundCampaignsListPage() override;

    ClientSupervisorInboundCampaignsListController &controller() const { return *controller_; }
    VexoScrollController &verticalController() { return vertical_; }
    // The table; null while another body state shows.
    VexoDataTable *table() const { return table_; }

    static std::vector<VexoDataTableColumn> columns();

private:
    void render(const ClientSupervisorInboundCampaignsListState &state);
    void renderBody(const ClientSupervisorInboundCampaignsListState &state);
    void showBody(QWidget *content);
    VexoDataTableRow row(int index) const;
    void open(const QString &campaignId);

    Props props_;
    ClientSupervisorInboundCampaignsListStyle style_;
    std::unique_ptr<ClientSupervisorInboundCampaignsListController> controller_;
    VexoTextController search_;
    VexoScrollController vertical_;
    VexoScrollController horizontal_;
    VexoProgressBar *progress_ = nullptr;
    QWidget *warning_ = nullptr;
    QWidget *queueWaitsWarning_ = nullptr;
    QWidget *body_ = nullptr;
    QWidget *bodyContent_ = nullptr;
    VexoDataTable *table_ = nullptr;
    VexoRefreshBar *refreshBar_ = nullptr;
    QWidget *connecting_ = nullptr;
    ClientSupervisorTextBlock *count_ = nullptr;
    enum class Body { none, ring, error, empty, table } shownBody_ = Body::none;
    QString shownEmptyText_;
    QList<ClientSupervisorInboundCampaignRow> rows_;
    async::Lifetime lifetime_;
};

}  // namespace vexo
