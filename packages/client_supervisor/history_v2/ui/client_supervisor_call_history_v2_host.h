#pragma once

// ClientSupervisorCallHistoryV2Host shows one call-history search: without an agent context the
// supervisor's page "История вызовов" (ClientSupervisorCallHistoryV2Page: header, form, results),
// with one the compact view "Вызовы · " and the operator's name that the overlay's panel holds.
//   - A new result or lost access clears the highlighted row, closes the details and scrolls both
//     directions to the top after the frame; the first time access is ready the remembered offsets
//     come back (within the table's extent). Every scroll is remembered.
//   - A row opens in VexoCallHistoryV2Details over the view dimmed at 12 %, with the chain of the
//     fetched rows, oldest first; its recording is resolved through the search and shown only if
//     no other row was opened meanwhile.
//   - Downloads go through the overlay's actions: "Запись сейчас недоступна." when the recording
//     was not resolved, "Не удалось скачать запись разговора. Повторите попытку." when it failed.
//   - "Повторить" (bottom right) when the access check failed.
// "After the frame" is a zero-delay task on the scheduler.
//
//     auto *host = new ClientSupervisorCallHistoryV2Host({.dependencies = dependencies,
//         .pageState = &store, .cache = &historyCache}, parent);
//
// UI thread only.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "client_supervisor/history_v2/ui/client_supervisor_call_history_v2_search.h"
#include "client_supervisor/history_v2/ui/client_supervisor_call_history_v2_style.h"
#include "platform/async/lifetime.h"
#include "platform/async/timer.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/foundation/vexo_value_notifier.h"
#include "vexo_ui/history/presentation/vexo_call_recording_reference.h"
#include "vexo_ui/table/vexo_scroll_controller.h"

class QScrollArea;

namespace vexo {

class ClientSupervisorTextBlock;
class VexoButton;
class VexoCallHistoryV2Details;
class VexoCallHistoryV2Results;
class VexoFilterPageHeader;
class VexoFilterPanel;
class VexoIconButton;
class VexoInfoBar;
class VexoProgressBar;

// The body of the route page; every value comes from the host.
class ClientSupervisorCallHistoryV2Page : public QWidget {
    Q_OBJECT
public:
    struct Props {
        const ClientSupervisorCallHistoryV2Search *search = nullptr;
        VexoValueNotifier<std::optional<QString>> *selection = nullptr;
        std::function<void(const ClientFilterData &)> setDraft = {};
        std::function<void()> onSearch = {};
        std::function<void()> onReset = {};
        std::function<void()> onToggleFilters = {};
        std::function<void()> onCancel = {};
        std::function<void()> onToggleSort = {};
        std::function<void(const ClientSupervisorCallHistoryV2RowPtr &)> onOpenDetails = {};
        std::function<async::Future<void>(const ClientSupervisorCallHistoryV2RowPtr &)> onDownload = {};
        VexoScrollController *verticalController = nullptr;
        VexoScrollController *horizontalController = nullptr;
    };

    explicit ClientSupervisorCallHistoryV2Page(Props props, QWidget *parent = nullptr);
    // Reads the search again.
    void refresh();
    // The results' download, offered only when given.
    void setDownload(
        std::function<async::Future<void>(const ClientSupervisorCallHistoryV2RowPtr &)> onDownload);

    VexoFilterPageHeader *header() const { return header_; }
    VexoFilterPanel *panel() const { return panel_; }
    VexoInfoBar *messageBar() const { return messageBar_; }
    VexoCallHistoryV2Results *results() const { return results_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitForm();

    ClientSupervisorCallHistoryV2Style style_;
    Props props_;
    VexoFilterPageHeader *header_ = nullptr;
    QScrollArea *panelArea_ = nullptr;
    VexoFilterPanel *panel_ = nullptr;
    VexoInfoBar *messageBar_ = nullptr;
    VexoProgressBar *progress_ = nullptr;
    VexoCallHistoryV2Results *results_ = nullptr;
    std::optional<QString> shownMessage_;
};

class ClientSupervisorCallHistoryV2Host : public QWidget {
    Q_OBJECT
public:
    struct Props {
        ClientSupervisorDependencies dependencies = {};
        MemoryClientPageStateStore *pageState = nullptr;  // required
        ClientPageSnapshotCache *cache = nullptr;         // required
        std::shared_ptr<const CallHistoryV2AgentContext> agentContext = {};
        std::function<void()> onClose = {};
    };

    explicit ClientSupervisorCallHistoryV2Host(Props props, QWidget *parent = nullptr);
    ~ClientSupervisorCallHistoryV2Host() override;

    ClientSupervisorCallHistoryV2Search &search() { return *search_; }
    // The route page's body; none in an agent view.
    ClientSupervisorCallHistoryV2Page *page() const { return page_; }
    VexoCallHistoryV2Results *results() const;
    VexoCallHistoryV2Details *details() const { return details_; }
    const std::optional<QString> &selectedRecordId() const { return selection_.value(); }
    bool recordingLoading() const { return recordingLoading_; }
    const std::optional<VexoCallRecordingReference> &recording() const { return recording_; }
    VexoScrollController &verticalScroll() { return vertical_; }
    VexoScrollController &horizontalScroll() { return horizontal_; }

    void openDetails(const ClientSupervisorCallHistoryV2RowPtr &row);
    void closeDetails();
    // Takes the row by value: the coroutine outlives the caller's reference.
    async::Future<void> download(ClientSupervisorCallHistoryV2RowPtr row);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    class AgentView;
    class Scrim;

    void changed();
    void showRow(const ClientSupervisorCallHistoryV2RowPtr &row);
    std::vector<VexoCallHistoryV2Row> chainOf(const ClientSupervisorCallHistoryV2RowPtr &row) const;
    void renderDetails();
    void saveScroll();
    void afterFrame(std::function<void()> step);
    void place();

    ClientSupervisorCallHistoryV2Style style_;
    Props props_;
    VexoScrollController vertical_;
    VexoScrollController horizontal_;
    VexoValueNotifier<std::optional<QString>> selection_{std::nullopt};
    std::unique_ptr<ClientSupervisorCallHistoryV2Search> search_;
    ClientSupervisorCallHistoryV2RowPtr detailsRow_;
    std::optional<VexoCallRecordingReference> recording_;
    bool recordingLoading_ = false;
    quint64 detailsGeneration_ = 0;
    std::vector<VexoCallHistoryV2Row> chainRows_;
    int seenRevision_ = 0;
    bool scrollRestored_ = false;
    ClientSupervisorCallHistoryV2Page *page_ = nullptr;
    AgentView *agentView_ = nullptr;
    VexoButton *retry_ = nullptr;
    Scrim *scrim_ = nullptr;
    VexoCallHistoryV2Details *details_ = nullptr;
    std::vector<async::Timer> frameTasks_;
    VexoThemeCache theme_{this};
    async::Lifetime lifetime_;
    async::Alive alive_;
};

}  // namespace vexo
