#pragma once

// The root of the supervisor's tasks section: the title "Задачи" with the task search, a thin bar
// while the list loads, the warning of a failed refresh over the rows still held, the table of
// tasks (or a ring, the error view, or the empty texts) and the refresh bar. A header click sorts
// by that column (again: the other way); pressing a row opens the task. The page owns its list
// controller: it starts the load when built and disposes of it when destroyed; opening a task and
// leaving the page keep the search, sort and the table's scroll offset in the page's memento.
//
//     auto *page = new ClientSupervisorTasksListPage({.dependencies = supervisor,
//                                                     .pageStateStore = &pageState,
//                                                     .snapshotCache = &cache,
//                                                     .onOpenTask = openTask, .onFailure = notify});
//
// The repositories, the store and the cache must outlive the page. UI thread only.

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "client_supervisor/tasks/client_supervisor_tasks_list.h"
#include "platform/async/stream.h"
#include "vexo_ui/controls/vexo_text_controller.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/table/vexo_scroll_controller.h"

class QLabel;
class QStackedLayout;

namespace vexo {

class VexoDataTable;
class VexoInfoBar;
class VexoProgressBar;
class VexoRefreshBar;
class VexoTextInput;

class ClientSupervisorTasksListPage : public QWidget {
    Q_OBJECT
public:
    struct Props {
        ClientSupervisorDependencies dependencies = {};
        MemoryClientPageStateStore *pageStateStore = nullptr;
        ClientPageSnapshotCache *snapshotCache = nullptr;
        std::function<void(const QString &queueId)> onOpenTask = {};
        std::function<void(const VexoClientFailure &)> onFailure = {};
    };

    explicit ClientSupervisorTasksListPage(Props props, QWidget *parent = nullptr);
    ~ClientSupervisorTasksListPage() override;

    ClientSupervisorTasksListController &controller() { return *controller_; }
    VexoScrollController &verticalController() { return vertical_; }
    // Keeps the memento with the table's offset, then hands the queue id to onOpenTask.
    void openTask(const QString &queueId);

protected:
    bool event(QEvent *event) override;

private:
    void render();
    void renderTable(const ClientSupervisorTasksListState &state);
    double liveOffset() const;

    Props props_;
    std::unique_ptr<ClientSupervisorTasksListController> controller_;
    VexoTextController search_;
    VexoScrollController vertical_;
    VexoScrollController horizontal_;
    VexoThemeCache theme_{this};
    QLabel *title_ = nullptr;
    VexoTextInput *searchInput_ = nullptr;
    VexoProgressBar *progress_ = nullptr;
    VexoInfoBar *warning_ = nullptr;
    QWidget *area_ = nullptr;
    QStackedLayout *areaStack_ = nullptr;
    QWidget *ring_ = nullptr;
    QWidget *error_ = nullptr;
    QLabel *empty_ = nullptr;
    VexoDataTable *table_ = nullptr;
    QLabel *count_ = nullptr;
    VexoRefreshBar *refreshBar_ = nullptr;
    async::StreamSubscription subscription_;
};

}  // namespace vexo
