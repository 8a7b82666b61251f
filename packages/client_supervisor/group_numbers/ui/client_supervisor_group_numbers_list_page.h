#pragma once

// The root of the supervisor's group-numbers section: the title "Групповые номера" with the
// search, a thin bar while the list loads, the warning of a failed refresh over the rows still
// held, the table of group numbers (or a ring, the error view, or the empty texts) and the refresh
// bar. The table sorts in three steps per column (ascending, descending, none); activating a row
// opens it, once per page. The page owns its list controller: it starts the load when built and
// disposes of it when destroyed; opening a row and leaving the page keep both scroll offsets.
//
//     auto *page = new ClientSupervisorGroupNumbersListPage({.dependencies = supervisor,
//                                                            .store = &pageState, .cache = &cache,
//                                                            .onOpen = open, .onFailure = notify});
//
// The repositories, the store and the cache must outlive the page. UI thread only.

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "client_supervisor/group_numbers/client_supervisor_group_numbers_list.h"
#include "platform/async/stream.h"
#include "vexo_ui/controls/vexo_text_controller.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/table/vexo_scroll_controller.h"

class QLabel;
class QStackedLayout;

namespace vexo {

class GroupNumbersErrorState;
class VexoDataTable;
class VexoInfoBar;
class VexoProgressBar;
class VexoRefreshBar;
class VexoTextInput;

class ClientSupervisorGroupNumbersListPage : public QWidget {
    Q_OBJECT
public:
    struct Props {
        ClientSupervisorDependencies dependencies = {};
        MemoryClientPageStateStore *store = nullptr;
        ClientPageSnapshotCache *cache = nullptr;
        std::function<void(const QString &queueId)> onOpen = {};
        std::function<void(const VexoClientFailure &)> onFailure = {};
    };

    explicit ClientSupervisorGroupNumbersListPage(Props props, QWidget *parent = nullptr);
    ~ClientSupervisorGroupNumbersListPage() override;

    ClientSupervisorGroupNumbersListController &controller() { return *controller_; }
    VexoScrollController &verticalController() { return vertical_; }
    VexoScrollController &horizontalController() { return horizontal_; }
    // Once per page: hands both offsets to the controller, then the queue id to onOpen.
    void open(const QString &queueId);

protected:
    bool event(QEvent *event) override;

private:
    void render();
    void renderTable(const ClientSupervisorGroupNumbersListState &state);
    void saveOffsets();

    Props props_;
    std::unique_ptr<ClientSupervisorGroupNumbersListController> controller_;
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
    GroupNumbersErrorState *error_ = nullptr;
    QLabel *empty_ = nullptr;
    VexoDataTable *table_ = nullptr;
    QLabel *count_ = nullptr;
    VexoRefreshBar *refreshBar_ = nullptr;
    bool opened_ = false;
    async::StreamSubscription subscription_;
};

}  // namespace vexo
