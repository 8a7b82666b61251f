#pragma once

// One group number's detail:
//   - ClientSupervisorGroupNumberAvailability: whether the last group numbers applied hold it.
//   - ClientSupervisorGroupNumberAgentRow: one agent's statistics with the name from the directory,
//     the status text and rank, and the share of the group's successful calls.
//   - ClientSupervisorGroupNumberAgentSort: the orders of the agents table, with their column keys.
//   - ClientSupervisorGroupNumberDetailState: what the detail page shows, replaced whole through
//     copyWith.
//   - ClientSupervisorGroupNumberDetailController: fetches the group numbers and the group's agents
//     in parallel, keeps the list's cache entry fresh on the way, and keeps a summary and an agent
//     list that came in one fetch together (the coherent entry, 120 s); follows the directory for
//     names, title and task link; keeps the agent sort and both scroll offsets in its memento.
//
//     ClientSupervisorGroupNumberDetailController detail(dependencies, onFailure, pageState, u"q1"_s, cache);
//     auto shown = detail.states().listen(show);
//     detail.load().ignore();
//     detail.setSort(ClientSupervisorGroupNumberAgentSort::successfulPercent, false);
//
// states() is synchronous and replays the latest state. A failure of either part keeps what was
// shown of it and is handed to the failure callback once (the group numbers' first). After
// dispose() nothing is published, written or reported. Use on the scheduler's thread only.

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "platform/time/date_time.h"
#include "vexo_client_contracts/supervisor/supervisor_campaign_agent.h"
#include "vexo_client_contracts/supervisor/supervisor_group_numbers.h"
#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

enum class ClientSupervisorGroupNumberAvailability { unknown, available, unavailable };

class ClientSupervisorGroupNumberAgentRow {
public:
    // `groupSuccessful`: the summary's successful calls; none without a summary.
    ClientSupervisorGroupNumberAgentRow(SupervisorCampaignAgent agent, QString name,
                                        std::optional<int> groupSuccessful);

    const SupervisorCampaignAgent &agent() const { return agent_; }
    const QString &name() const { return name_; }
    const QString &nameKey() const { return nameKey_; }
    const QString &idKey() const { return idKey_; }
    // "Активен", "На паузе", "Отсутствует", "Другая задача" or "Не определён".
    const QString &statusLabel() const { return statusLabel_; }
    // 0 active, 1 paused, 2 every other status.
    int statusRank() const { return statusRank_; }
    // None without a summary or when the group has no successful call.
    const std::optional<double> &successfulPercent() const { return successfulPercent_; }

private:
    SupervisorCampaignAgent agent_;
    QString name_;
    QString nameKey_;
    QString idKey_;
    QString statusLabel_;
    int statusRank_ = 2;
    std::optional<double> successfulPercent_;
};

struct ClientSupervisorGroupNumberAgentBreakdown {
    int active = 0;
    int paused = 0;
    int absent = 0;
    friend bool operator==(const ClientSupervisorGroupNumberAgentBreakdown &,
                           const ClientSupervisorGroupNumberAgentBreakdown &) = default;
};

enum class ClientSupervisorGroupNumberAgentSort {
    defaultOrder,
    name,
    successful,
    canceled,
    short_,
    unsuccessful,
    transferCompleted,
    transferAccepted,
    durationTotal,
    durationP90,
    waitingMedian,
    successfulPercent,
};

// The agents table's column key ("operator" for name, "percent" for successfulPercent); none for
// defaultOrder.
std::optional<QString> clientSupervisorGroupNumberAgentSortColumn(ClientSupervisorGroupNumberAgentSort sort);
// None for a key that names no sort.
std::optional<ClientSupervisorGroupNumberAgentSort> clientSupervisorGroupNumberAgentSortOfColumn(
    const QString &columnKey);

// Negative when `a` comes first. defaultOrder: by status rank, always ascending; any other sort by
// its value (durations and percentage absent last in both directions); then by name key and id
// key, always ascending.
int compareClientSupervisorGroupNumberAgentRows(const ClientSupervisorGroupNumberAgentRow &a,
                                                const ClientSupervisorGroupNumberAgentRow &b,
                                                ClientSupervisorGroupNumberAgentSort sort, bool ascending);

struct ClientSupervisorGroupNumberDetailState {
    // The named replacements of a copy; each `clear…` flag wins over the value of its field.
    struct Changes {
        std::optional<QString> title = {};
        std::optional<QString> taskTitle = {};
        std::optional<bool> taskLinkEnabled = {};
        std::optional<ClientSupervisorGroupNumberAvailability> availability = {};
        std::optional<SupervisorGroupNumberSummary> summary = {};
        bool clearSummary = false;
        std::optional<bool> groupActive = {};
        bool clearGroupActive = false;
        std::optional<bool> hasAgentsSnapshot = {};
        std::optional<QList<ClientSupervisorGroupNumberAgentRow>> rows = {};
        std::optional<ClientSupervisorGroupNumberAgentBreakdown> breakdown = {};
        std::optional<ClientSupervisorGroupNumberAgentSort> sort = {};
        std::optional<bool> ascending = {};
        std::optional<bool> loading = {};
        std::optional<bool> refreshing = {};
        std::optional<DateTime> updatedAt = {};
        std::optional<VexoClientFailure> groupsFailure = {};
        bool clearGroupsFailure = false;
        std::optional<VexoClientFailure> agentsFailure = {};
        bool clearAgentsFailure = false;
    };

    ClientSupervisorGroupNumberDetailState copyWith(Changes changes) const;

    QString title = {};
    // Computed as `title`, so always equal to it.
    QString taskTitle = {};
    // The directory knows the queue: its task can be opened.
    bool taskLinkEnabled = false;
    ClientSupervisorGroupNumberAvailability availability = ClientSupervisorGroupNumberAvailability::unknown;
    std::optional<SupervisorGroupNumberSummary> summary = {};
    std::optional<bool> groupActive = {};
    bool hasAgentsSnapshot = false;
    // Sorted.
    QList<ClientSupervisorGroupNumberAgentRow> rows = {};
    ClientSupervisorGroupNumberAgentBreakdown breakdown = {};
    ClientSupervisorGroupNumberAgentSort sort = ClientSupervisorGroupNumberAgentSort::defaultOrder;
    bool ascending = true;
    // A fetch runs while neither a summary nor agents are held.
    bool loading = false;
    // A fetch runs while one of them is.
    bool refreshing = false;
    // When the last summary and agent list that came together were fetched.
    std::optional<DateTime> updatedAt = {};
    std::optional<VexoClientFailure> groupsFailure = {};
    std::optional<VexoClientFailure> agentsFailure = {};
};

// The coherent entry: a summary and an agent list of one fetch.
struct ClientSupervisorGroupNumberDetailCacheSnapshot {
    SupervisorGroupNumberSummary summary;
    SupervisorGroupNumberAgentsSnapshot agents;
    DateTime updatedAt;
};

struct ClientSupervisorGroupNumberDetailMemento {
    ClientSupervisorGroupNumberAgentSort sort = ClientSupervisorGroupNumberAgentSort::defaultOrder;
    bool ascending = true;
    double verticalOffset = 0;
    double horizontalOffset = 0;
    friend bool operator==(const ClientSupervisorGroupNumberDetailMemento &,
                           const ClientSupervisorGroupNumberDetailMemento &) = default;
};

ClientPageStateKey<ClientSupervisorGroupNumberDetailMemento> clientSupervisorGroupNumberDetailMementoKey(
    const QString &queueId);
ClientPageSnapshotKey clientSupervisorGroupNumberDetailSnapshotKey(const QString &queueId,
                                                                   qint64 sessionGeneration);

class ClientSupervisorGroupNumberDetailController {
public:
    using FailureReporter = std::function<void(const VexoClientFailure &)>;

    // Trims the queue id: ArgumentError (queueId) "Must not be empty." on a blank one. Uses the
    // bundle's session generation, directory and group numbers; the store and the cache outlive
    // the controller. Reads the memento: sort and both offsets.
    ClientSupervisorGroupNumberDetailController(const ClientSupervisorDependencies &dependencies,
                                                FailureReporter onFailure, MemoryClientPageStateStore &store,
                                                const QString &queueId, ClientPageSnapshotCache &cache);
    ~ClientSupervisorGroupNumberDetailController();
    ClientSupervisorGroupNumberDetailController(const ClientSupervisorGroupNumberDetailController &) = delete;
    ClientSupervisorGroupNumberDetailController &operator=(
        const ClientSupervisorGroupNumberDetailController &) = delete;

    const QString &queueId() const;
    const ClientSupervisorGroupNumberDetailState &state() const;
    async::Stream<ClientSupervisorGroupNumberDetailState> states() const;
    double verticalOffset() const;
    double horizontalOffset() const;

    // Once: follows the directory, shows the cached entries, then completes with the first fetch.
    async::Future<void> load();
    // The fetch in flight, or a new one.
    async::Future<void> refresh();
    void setSort(ClientSupervisorGroupNumberAgentSort sort, bool ascending);
    // Nothing when already in the default order.
    void clearSort();
    // Each given offset (negative or not finite: 0) replaces the remembered one; writes the memento.
    void saveMemento(std::optional<double> verticalScrollOffset = {},
                     std::optional<double> horizontalScrollOffset = {});
    void dispose();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace vexo
