#pragma once

// One group number's detail: the breadcrumbs back to the list, a frame with the action bar (the
// link to the task of the same queue, the agent export as Excel and CSV), the warnings of a part
// that did not refresh, the body (the unavailable screen, a ring, the agents' error view, the
// agent table or its empty text) and the refresh bar with the agent and call counters. The page
// owns its detail controller: it loads when built and is disposed of with the page; every
// navigation and the page's end first keep the table's scroll offsets in the controller's memento.
//
//     auto *page = new ClientSupervisorGroupNumberDetailPage({.queueId = "q1", .dependencies = supervisor,
//         .store = &pageState, .cache = &cache, .onNavigate = navigate, .localFiles = saver,
//         .onFailure = notify});
//
// One export at a time; its failures show in the page's error bar and never reach onFailure. The
// repositories, the store, the cache and the saver must outlive the page. UI thread only.

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "client_application/navigation/client_application_route.h"
#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "client_supervisor/group_numbers/client_supervisor_group_number_detail.h"
#include "client_supervisor/group_numbers/ui/client_supervisor_group_number_detail_style.h"
#include "client_supervisor/ui/client_supervisor_campaign_agents_table.h"
#include "platform/async/stream.h"
#include "vexo_client_contracts/files/vexo_local_file_gateway.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/table/vexo_scroll_controller.h"

class QLabel;
class QStackedLayout;

namespace vexo {

class ClientSupervisorBreadcrumbBar;
class ClientSupervisorDetailActionBar;
class ClientSupervisorDetailTaskLink;
class GroupNumbersErrorState;
class VexoButton;
class VexoIconButton;
class VexoInfoBar;
class VexoRefreshBar;
class VexoSegmentedIndicator;

enum class GroupNumberAgentExportFormat { xlsx, csv };

class ClientSupervisorGroupNumberDetailPage : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString queueId = {};
        ClientSupervisorDependencies dependencies = {};
        MemoryClientPageStateStore *store = nullptr;
        ClientPageSnapshotCache *cache = nullptr;
        std::function<void(const ClientApplicationRoute &)> onNavigate = {};
        // Where exports are saved; asked for at the first export.
        std::function<VexoLocalFileSaver &()> localFiles = {};
        std::function<void(const VexoClientFailure &)> onFailure = {};
    };
    using AgentsTable = ClientSupervisorCampaignAgentsTable<ClientSupervisorGroupNumberAgentRow>;

    explicit ClientSupervisorGroupNumberDetailPage(Props props, QWidget *parent = nullptr);
    ~ClientSupervisorGroupNumberDetailPage() override;

    ClientSupervisorGroupNumberDetailController &controller() { return *controller_; }
    VexoScrollController &verticalController() { return vertical_; }
    VexoScrollController &horizontalController() { return horizontal_; }
    AgentsTable *agentsTable() const { return table_; }
    std::optional<GroupNumberAgentExportFormat> exportingFormat() const { return exportingFormat_; }
    const std::optional<QString> &exportError() const { return exportError_; }

    // Keeps the offsets, then hands the route to onNavigate.
    void navigate(const ClientApplicationRoute &route);
    // Nothing while an export runs or when the buttons are disabled.
    void exportAgents(GroupNumberAgentExportFormat format);

protected:
    bool event(QEvent *event) override;

private:
    friend struct GroupNumberAgentExport;

    void render();
    void renderActions(const ClientSupervisorGroupNumberDetailState &state);
    void renderTable(const ClientSupervisorGroupNumberDetailState &state);
    void renderCounters(const ClientSupervisorGroupNumberDetailState &state);
    bool exportAllowed() const;
    void saveOffsets();
    void finishExport(std::optional<QString> error);

    Props props_;
    ClientSupervisorGroupNumberDetailStyle style_;
    std::unique_ptr<ClientSupervisorGroupNumberDetailController> controller_;
    VexoScrollController vertical_;
    VexoScrollController horizontal_;
    VexoThemeCache theme_{this};
    std::optional<GroupNumberAgentExportFormat> exportingFormat_;
    std::optional<QString> exportError_;
    ClientSupervisorBreadcrumbBar *breadcrumbs_ = nullptr;
    ClientSupervisorDetailActionBar *actions_ = nullptr;
    QWidget *taskLinkCursor_ = nullptr;
    ClientSupervisorDetailTaskLink *taskLink_ = nullptr;
    VexoIconButton *exportXlsx_ = nullptr;
    VexoIconButton *exportCsv_ = nullptr;
    VexoInfoBar *exportErrorBar_ = nullptr;
    VexoInfoBar *groupsWarning_ = nullptr;
    QLabel *groupsWarningText_ = nullptr;
    VexoInfoBar *agentsWarning_ = nullptr;
    QWidget *body_ = nullptr;
    QStackedLayout *bodyStack_ = nullptr;
    QWidget *unavailable_ = nullptr;
    QLabel *unavailableHeading_ = nullptr;
    QLabel *unavailableText_ = nullptr;
    QLabel *unavailableIcon_ = nullptr;
    VexoButton *retry_ = nullptr;
    QWidget *ring_ = nullptr;
    GroupNumbersErrorState *agentsError_ = nullptr;
    AgentsTable *table_ = nullptr;
    QLabel *empty_ = nullptr;
    VexoSegmentedIndicator *agentsIndicator_ = nullptr;
    VexoSegmentedIndicator *callsIndicator_ = nullptr;
    QLabel *agentsIcon_ = nullptr;
    QLabel *callsIcon_ = nullptr;
    VexoRefreshBar *refreshBar_ = nullptr;
    async::StreamSubscription subscription_;
};

}  // namespace vexo
