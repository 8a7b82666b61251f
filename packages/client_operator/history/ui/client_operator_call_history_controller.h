#pragma once

// What the operator's call-history page shows of its search: the filter, the loaded calls as
// presented rows in the chosen order, and whether a search runs or has run. Searches are numbered:
// the answer of one overtaken by a newer search, a reset or dispose() changes nothing. Rows are
// presented through the directory's current snapshot, and presented anew whenever the directory
// publishes another. UI thread only; the repository and the directory outlive the controller's
// use of them through their shared pointers.
//
//     ClientOperatorCallHistoryController history({.repository = deps.callHistoryRepository,
//                                                 .directory = deps.directory, .operatorUserId = id,
//                                                 .initialFilter = filter, .onFailure = notify});
//     history.states().listen(lifetime, [&](const auto &state) { render(state); });
//     history.start();
//     history.search(newFilter);

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "client_operator/history/client_operator_call_history_filter.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/async/stream.h"
#include "platform/time/date_time.h"
#include "vexo_client_contracts/directory/directory_repository.h"
#include "vexo_client_contracts/operator/operator_call_history_repository.h"
#include "vexo_client_contracts/vexo_client_failure.h"
#include "vexo_ui/history/presentation/vexo_call_history_presentation.h"

namespace vexo {

struct ClientOperatorCallHistoryState {
    OperatorCallHistoryFilter filter;
    std::vector<std::shared_ptr<const VexoCallHistoryRow>> rows = {};
    ClientOperatorCallHistorySortOrder sortOrder = ClientOperatorCallHistorySortOrder::newestFirst;
    bool loading = false;
    bool hasSearched = false;
    std::optional<DateTime> updatedAt = {};
};

struct ClientOperatorCallHistoryControllerInputs {
    std::shared_ptr<OperatorCallHistoryRepository> repository;
    std::shared_ptr<DirectoryRepository> directory;
    QString operatorUserId = {};
    QList<OperatorCallRecord> initialRecords = {};
    OperatorCallHistoryFilter initialFilter;
    bool hasSearched = false;
    ClientOperatorCallHistorySortOrder sortOrder = ClientOperatorCallHistorySortOrder::newestFirst;
    std::optional<DateTime> updatedAt = {};
    std::function<void(const VexoClientFailure &)> onFailure = {};
};

class ClientOperatorCallHistoryController {
public:
    using Inputs = ClientOperatorCallHistoryControllerInputs;

    // The first state holds no rows until start().
    explicit ClientOperatorCallHistoryController(Inputs inputs);
    ~ClientOperatorCallHistoryController();
    ClientOperatorCallHistoryController(const ClientOperatorCallHistoryController &) = delete;
    ClientOperatorCallHistoryController &operator=(const ClientOperatorCallHistoryController &) = delete;

    const ClientOperatorCallHistoryState &state() const { return state_; }
    // Replay-latest and synchronous: a new listener first gets the current state.
    async::Stream<ClientOperatorCallHistoryState> states() const { return states_.stream(); }

    // Follows the directory's snapshots and presents the records held.
    void start();
    // Forgets the records held and loads those of `filter`; completes when the answer is handled or
    // dropped. A failure goes to the failure callback and leaves no rows.
    async::Future<void> search(OperatorCallHistoryFilter filter);
    // Forgets the records and the time of the last search; a search in flight is dropped.
    void reset(OperatorCallHistoryFilter filter);
    // Re-sorts the records held; loads nothing.
    void setSortOrder(ClientOperatorCallHistorySortOrder order);
    // None without a recording; a failure to form the address goes to the failure callback.
    std::optional<OperatorCallRecording> recordingFor(const OperatorCallRecord &record) const;
    // The records held, in no particular order.
    QList<OperatorCallRecord> recordsForStorage() const;
    // Once: drops a search in flight, stops following the directory; nothing is published after.
    void dispose();

private:
    void refreshRows(std::optional<bool> loading = std::nullopt);
    void publish(ClientOperatorCallHistoryState next);
    void fail(const VexoClientFailure &failure) const;

    std::shared_ptr<OperatorCallHistoryRepository> repository_;
    std::shared_ptr<DirectoryRepository> directory_;
    QString operatorUserId_;
    std::function<void(const VexoClientFailure &)> onFailure_;
    std::unordered_map<qint64, OperatorCallRecord> records_;
    qint64 serial_ = 0;
    std::optional<VexoCallHistoryPresenter> presenter_;
    std::optional<DirectorySnapshot> presentedSnapshot_;
    bool disposed_ = false;
    ClientOperatorCallHistoryState state_;
    async::StreamController<ClientOperatorCallHistoryState> states_;
    async::StreamSubscription directorySubscription_;
    async::Alive alive_;
};

// True when both are the same snapshot object: the same revision over the same collections.
bool isSameDirectorySnapshot(const DirectorySnapshot &a, const DirectorySnapshot &b);

}  // namespace vexo
