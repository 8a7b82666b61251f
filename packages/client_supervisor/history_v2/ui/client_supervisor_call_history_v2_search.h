#pragma once

// One call-history screen's search: the route page's (no agent context) or an agent view's.
//   - Access: every initialize and search first loads the departments the supervisor may see and
//     the whole directory by force, in parallel; the operators and sources offered and allowed
//     come from there. A failure shows "Не удалось проверить доступ к истории. Повторите загрузку.".
//   - The route page keeps its form, order, form visibility and scroll offsets in the page memory,
//     restores the last complete result of the session from the history cache when its operators
//     and sources are still allowed, and never loads by itself; an agent view keeps nothing and
//     searches the agent's calls of today as soon as it is initialized.
//   - Results are discarded, with a message, as soon as the directory or an answer shows records
//     outside what the supervisor may see; a recording is handed out only after the departments
//     were checked again.
//   - Rows are built once per record id and sorted newest first unless `oldestFirst`. Rows for a
//     large answer are prepared a few hundred records per turn of the event loop, the rows so far
//     shown meanwhile; until the last of them, state() is still loading, so the end of the answer
//     shows with its last rows. A new command, a discard or dispose drops the turns left.
// Every command raises the generation: an older continuation then ends without touching anything.
// changes() is told synchronously after every change of what the readers below return.
//
//     ClientSupervisorCallHistoryV2Search search(cache, nullptr, dependencies,
//                                                dependencies.callHistoryServiceFactory(), store);
//     auto shown = search.changes().listen([&](std::monostate) { render(search); });
//     search.initialize().ignore();
//
// Use on the scheduler's thread only.

#include <QHash>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "client_supervisor/history_v2/client_supervisor_call_history_v2_controller.h"
#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "vexo_client_contracts/filters/client_filter_data.h"
#include "vexo_client_contracts/filters/client_filter_option.h"
#include "vexo_client_contracts/filters/client_filter_schema.h"
#include "vexo_client_contracts/reports/call_history_v2_agent_context.h"
#include "vexo_ui/history/presentation/vexo_call_history_presentation.h"

namespace vexo {

using ClientSupervisorCallHistoryV2RowPtr = std::shared_ptr<const VexoCallHistoryV2Row>;

inline const QString callHistoryV2AccessFailedMessage =
    QStringLiteral("Не удалось проверить доступ к истории. Повторите загрузку.");
inline const QString callHistoryV2FilterInvalidMessage = QStringLiteral("Проверьте параметры фильтра.");
inline const QString callHistoryV2SourceGoneMessage = QStringLiteral("Агент или источник больше недоступен.");
inline const QString callHistoryV2OutsideAccessMessage = QStringLiteral(
    "Состав доступных операторов изменился или получен ответ вне выбранного доступа. Повторите поиск.");
inline const QString callHistoryV2AccessChangedMessage =
    QStringLiteral("Доступ к выбранным операторам или источникам изменился.");
inline const QString callHistoryV2RecordingCheckFailedMessage =
    QStringLiteral("Не удалось проверить доступ к записи. Повторите поиск.");
inline const QString callHistoryV2RecordingAccessChangedMessage =
    QStringLiteral("Доступ к выбранным операторам изменился. Повторите поиск.");

class ClientSupervisorCallHistoryV2Search {
public:
    // `agentContext`: none for the route page. `service` is owned from here on and closed by dispose.
    ClientSupervisorCallHistoryV2Search(ClientPageSnapshotCache &cache,
                                        std::shared_ptr<const CallHistoryV2AgentContext> agentContext,
                                        ClientSupervisorDependencies dependencies,
                                        std::shared_ptr<CallHistoryV2Service> service,
                                        MemoryClientPageStateStore &store);
    ~ClientSupervisorCallHistoryV2Search();
    ClientSupervisorCallHistoryV2Search(const ClientSupervisorCallHistoryV2Search &) = delete;
    ClientSupervisorCallHistoryV2Search &operator=(const ClientSupervisorCallHistoryV2Search &) = delete;

    async::Stream<std::monostate> changes() const;

    async::Future<void> initialize();
    // "Найти" and the agent view's refresh; nothing while an access check runs.
    async::Future<void> search();
    async::Future<void> reset();
    void setDraft(const ClientFilterData &data);
    void toggleSort();
    void toggleFilters();
    async::Future<void> cancel();
    // The row's recording once the departments were checked again; none when refused.
    async::Future<std::optional<CallHistoryV2Recording>> recordingFor(const VexoCallHistoryV2Row &row);
    void showMessage(const QString &text);
    void rememberScroll(double horizontalOffset, double verticalOffset);
    void dispose();

    bool isAgentView() const;
    const std::shared_ptr<const CallHistoryV2AgentContext> &agentContext() const;
    // The restored result while one is shown, else the controller's.
    const ClientSupervisorCallHistoryV2State &state() const;
    const std::vector<ClientSupervisorCallHistoryV2RowPtr> &rows() const;
    const ClientFilterSchema &schema() const;
    const ClientFilterData &draft() const;
    const QHash<QString, QList<ClientFilterOption>> &formOptions() const;
    int resultsRevision() const;
    const std::optional<QString> &message() const;
    bool accessReady() const;
    bool checkingAccess() const;
    bool filtersExpanded() const;
    bool oldestFirst() const;
    double verticalOffset() const;
    double horizontalOffset() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace vexo
