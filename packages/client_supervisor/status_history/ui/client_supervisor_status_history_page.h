#pragma once

// ClientSupervisorStatusHistoryPage: the supervisor's section "История статусов". It owns the
// section's controller and shows, from top to bottom: the title with the time of the shown result
// and the filter toggle; a block of at most half the page's height with the filter panel ("Найти",
// "Сбросить") and the notices (the draft's issues once "Найти" was pressed, the failure, a partial
// result, the closable 5000-record limit); a 2 px progress line; "Найдено: N" with "Отменить поиск"
// while searching; and the result area with the day-grouped table or a centred text.
// The open filter panel and a closed limit notice are kept in the page state, the scroll offsets
// in the controller's memento, so the page built again looks as it was left.
//
//     auto *page = new ClientSupervisorStatusHistoryPage({.dependencies = bundle,
//                                                         .pageState = &pageState,
//                                                         .snapshotCache = &historyCache,
//                                                         .onFailure = notify});

#include <QWidget>
#include <functional>
#include <memory>

#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "client_supervisor/status_history/client_supervisor_status_history_controller.h"
#include "platform/async/lifetime.h"
#include "vexo_client_contracts/vexo_client_failure.h"
#include "vexo_ui/table/vexo_scroll_controller.h"

class QScrollArea;
class QVBoxLayout;

namespace vexo {

class ClientSupervisorStatusHistoryTable;
class ClientSupervisorTextBlock;
class VexoButton;
class VexoFilterPageHeader;
class VexoFilterPanel;
class VexoInfoBar;
class VexoProgressBar;

class ClientSupervisorStatusHistoryPage : public QWidget {
    Q_OBJECT
public:
    struct Props {
        ClientSupervisorDependencies dependencies;
        MemoryClientPageStateStore *pageState = nullptr;
        // The host's history cache.
        ClientPageSnapshotCache *snapshotCache = nullptr;
        std::function<void(const VexoClientFailure &)> onFailure = {};
    };

    explicit ClientSupervisorStatusHistoryPage(Props props, QWidget *parent = nullptr);
    ~ClientSupervisorStatusHistoryPage() override;

    ClientSupervisorStatusHistoryController &controller() const { return *controller_; }
    VexoScrollController &verticalController() const { return *vertical_; }
    VexoScrollController &horizontalController() const { return *horizontal_; }
    // Null while the result area shows no rows.
    ClientSupervisorStatusHistoryTable *table() const { return table_; }
    // The centred text of the result area; empty while it shows the table or the ring.
    QString resultText() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render(const ClientSupervisorStatusHistoryState &state);
    void renderResult(const ClientSupervisorStatusHistoryState &state);
    void fitBlock();
    void saveScroll();
    void listenTo(VexoScrollController &controller);
    void resetScrollPositions();
    void search();
    void reset();
    void toggleSort();
    void writeLimitNoticeDismissed();

    enum class Result { none, ring, table, text };

    Props props_;
    std::unique_ptr<ClientSupervisorStatusHistoryController> controller_;
    std::unique_ptr<VexoScrollController> vertical_;
    std::unique_ptr<VexoScrollController> horizontal_;
    bool expanded_ = true;
    bool limitNoticeDismissed_ = false;
    bool showIssues_ = false;

    VexoFilterPageHeader *header_ = nullptr;
    QScrollArea *block_ = nullptr;
    QWidget *blockContent_ = nullptr;
    VexoFilterPanel *panel_ = nullptr;
    VexoInfoBar *issues_ = nullptr;
    VexoInfoBar *error_ = nullptr;
    ClientSupervisorTextBlock *errorText_ = nullptr;
    VexoButton *retry_ = nullptr;
    VexoInfoBar *partial_ = nullptr;
    VexoInfoBar *limit_ = nullptr;
    VexoProgressBar *progress_ = nullptr;
    QWidget *countRow_ = nullptr;
    ClientSupervisorTextBlock *count_ = nullptr;
    VexoButton *cancel_ = nullptr;
    QWidget *result_ = nullptr;
    QVBoxLayout *resultLayout_ = nullptr;
    QWidget *resultChild_ = nullptr;
    ClientSupervisorStatusHistoryTable *table_ = nullptr;
    ClientSupervisorTextBlock *resultText_ = nullptr;
    Result shownResult_ = Result::none;

    async::Lifetime verticalScroll_;
    async::Lifetime horizontalScroll_;
    async::Lifetime lifetime_;
};

}  // namespace vexo
