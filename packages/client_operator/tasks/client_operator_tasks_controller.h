#pragma once

// The queues assigned to the signed-in operator, as the tasks page lists them:
//   - ClientOperatorTaskRow: one assignment with the activity being set applied, its title and
//     campaign titles from the directory, and the live count of calls waiting in it (one holder
//     per canonical queue id, shared by its rows and kept across rebuilds).
//   - ClientOperatorTasksState: the rows, the lower-cased ids whose activity change is in flight,
//     and whether the first load runs.
//   - ClientOperatorTasksController: follows the repository's snapshots and the directory, points
//     the queue-waits watch at the listed queues, and switches a queue's activity at once, then as
//     the server answers. Final watch failures are reported once per code until the watch
//     recovers or the selection changes.
//
//     ClientOperatorTasksController tasks(dependencies.directory, notify, dependencies.queueWaitsMonitor,
//                                         dependencies.queuesRepository);   // opens the lease
//     tasks.start();
//     tasks.toggleQueueActivity(row, false).ignore();
//
// states() is synchronous and replays the latest state. Nothing is published after dispose().
// Use on the scheduler's thread only.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "platform/async/value_notifier.h"
#include "vexo_client_contracts/directory/directory_repository.h"
#include "vexo_client_contracts/monitoring/queue_waits_monitor.h"
#include "vexo_client_contracts/operator/operator_queues_repository.h"
#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

struct ClientOperatorTaskRow {
    OperatorQueueAssignment assignment;
    QString title;
    bool hasExtension = false;
    QStringList inboundCampaignTitles = {};
    QStringList outboundCampaignTitles = {};
    std::shared_ptr<async::ValueNotifier<int>> waitingCount;

    // The id trimmed and lower-cased: the key of the count and of the wait-count label.
    QString canonicalQueueId() const;
};

struct ClientOperatorTasksState {
    QList<ClientOperatorTaskRow> rows = {};
    QSet<QString> pendingQueueIds = {};
    bool loading = false;

    bool isPending(const ClientOperatorTaskRow &row) const;
};

class ClientOperatorTasksController {
public:
    using FailureCallback = std::function<void(const VexoClientFailure &)>;

    ClientOperatorTasksController(std::shared_ptr<DirectoryRepository> directory, FailureCallback onFailure,
                                  std::shared_ptr<QueueWaitsMonitor> queueWaitsMonitor,
                                  std::shared_ptr<OperatorQueuesRepository> repository);
    ~ClientOperatorTasksController();
    ClientOperatorTasksController(const ClientOperatorTasksController &) = delete;
    ClientOperatorTasksController &operator=(const ClientOperatorTasksController &) = delete;

    const ClientOperatorTasksState &state() const;
    async::Stream<ClientOperatorTasksState> states() const;

    // Once, and not after dispose(): follows the lease, the repository and the directory, then loads.
    async::Future<void> start();
    // Points the watch at the rows' queues; a new selection sets every count to 0.
    void syncQueueWaitsSelection(const QList<ClientOperatorTaskRow> &rows);
    // Nothing for an unmanaged queue or one whose change is still in flight.
    async::Future<void> toggleQueueActivity(const ClientOperatorTaskRow &row, bool active);
    // Ends the subscriptions, closes the lease and the count holders.
    void dispose();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace vexo
