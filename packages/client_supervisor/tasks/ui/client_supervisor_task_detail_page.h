#pragma once

// One task's page in the supervisor's tasks section: the breadcrumbs "Задачи" › the task with the
// edit button, the framed body (the action bar with the two export buttons, the export's error bar,
// the warning of a failed refresh over the rows still held, and the agents table, a ring, the
// failure view or the empty text) and the refresh bar with the number of agents and whether the
// task is active. A header click sorts by that column, and a third click on it returns to the
// default order; a click on a name offers the agent's calls of today. The page owns its detail
// controller: it starts the load when built and keeps the sort and the table's offset in the
// task's memento when it goes.
//
// An export encodes the agents in the order shown in a worker, then asks the file saver where to
// write them; one export runs at a time, and a page closed meanwhile opens no dialog. A cancelled
// dialog is quiet; a failure shows in the error bar until it is closed or the next export starts.
//
//     auto *page = new ClientSupervisorTaskDetailPage({.queueId = id, .dependencies = supervisor,
//                                                      .pageStateStore = &pageState, .snapshotCache = &cache,
//                                                      .onNavigate = navigate, .onEdit = openEditor,
//                                                      .fileGateway = &files, .onFailure = notify});
//
// The repositories, the store, the cache and the saver must outlive the page. UI thread only.

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "client_application/navigation/client_application_route.h"
#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "client_supervisor/tasks/client_supervisor_task_agent_export.h"
#include "client_supervisor/tasks/client_supervisor_task_detail.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/async/stream.h"
#include "vexo_client_contracts/files/vexo_local_file_gateway.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/table/vexo_scroll_controller.h"

class QLabel;
class QStackedLayout;

namespace vexo {

class ClientSupervisorBreadcrumbBar;
class ClientSupervisorDetailActionBar;
class VexoDataTable;
class VexoIconButton;
class VexoInfoBar;
class VexoRefreshBar;

class ClientSupervisorTaskDetailPage : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString queueId = {};
        ClientSupervisorDependencies dependencies = {};
        MemoryClientPageStateStore *pageStateStore = nullptr;
        ClientPageSnapshotCache *snapshotCache = nullptr;
        std::function<void(const ClientApplicationRoute &)> onNavigate = {};
        std::function<void()> onEdit = {};
        VexoLocalFileSaver *fileGateway = nullptr;
        std::function<void(const VexoClientFailure &)> onFailure = {};
    };

    // Throws the controller's ArgumentError for a blank queue id.
    explicit ClientSupervisorTaskDetailPage(Props props, QWidget *parent = nullptr);
    ~ClientSupervisorTaskDetailPage() override;

    ClientSupervisorTaskDetailController &controller() { return *controller_; }
    VexoScrollController &verticalController() { return vertical_; }
    // The format of the running export, none when idle.
    const std::optional<ClientSupervisorTaskAgentFileFormat> &exportingFormat() const {
        return exportingFormat_;
    }
    const std::optional<QString> &exportError() const { return exportError_; }

    // Nothing while an export runs. The future ends when this export has.
    async::Future<void> exportAgents(ClientSupervisorTaskAgentFileFormat format);

protected:
    bool event(QEvent *event) override;

private:
    async::Future<void> runExport(ClientSupervisorTaskAgentFileFormat format,
                                  ClientSupervisorTaskAgentExportProjection projection);
    void render();
    void renderTable(const ClientSupervisorTaskDetailState &state);
    VexoIconButton *exportButton(ClientSupervisorTaskAgentFileFormat format);
    double liveOffset() const;

    Props props_;
    std::unique_ptr<ClientSupervisorTaskDetailController> controller_;
    VexoScrollController vertical_;
    VexoScrollController horizontal_;
    std::optional<ClientSupervisorTaskAgentFileFormat> exportingFormat_;
    std::optional<QString> exportError_;
    VexoThemeCache theme_{this};
    QWidget *background_ = nullptr;
    ClientSupervisorBreadcrumbBar *breadcrumbs_ = nullptr;
    VexoIconButton *edit_ = nullptr;
    ClientSupervisorDetailActionBar *actionBar_ = nullptr;
    VexoIconButton *exportXlsx_ = nullptr;
    VexoIconButton *exportCsv_ = nullptr;
    VexoInfoBar *exportErrorBar_ = nullptr;
    VexoInfoBar *warning_ = nullptr;
    QWidget *area_ = nullptr;
    QStackedLayout *areaStack_ = nullptr;
    QWidget *ring_ = nullptr;
    QWidget *failureView_ = nullptr;
    QLabel *failureText_ = nullptr;
    QLabel *empty_ = nullptr;
    VexoDataTable *table_ = nullptr;
    QLabel *count_ = nullptr;
    VexoRefreshBar *refreshBar_ = nullptr;
    async::StreamSubscription subscription_;
    async::Alive alive_;
};

}  // namespace vexo
