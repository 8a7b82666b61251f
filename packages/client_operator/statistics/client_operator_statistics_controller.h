#pragma once

// The operator's figures for a period of local days, as the statistics page shows them:
//   - ClientOperatorStatisticsRow: one call table (a queue, an inbound or an outbound campaign, or
//     the calls outside them), titled from the directory.
//   - ClientOperatorStatisticsState: the period last asked for, the rows, the figures of the last
//     successful load and when it finished, and whether a load runs.
//   - ClientOperatorStatisticsController: loads a period; only the latest load publishes, and a
//     failed one keeps the figures before it. Every directory snapshot re-titles the rows.
//
//     ClientOperatorStatisticsController statistics(dependencies.directory, interval, notify,
//                                                   dependencies.statisticsRepository);
//     statistics.start();                      // follows the directory, then loads `interval`
//     statistics.load(toStatisticsInterval(range)).ignore();
//
// states() is synchronous and replays the latest state. Nothing is published after dispose().
// Use on the scheduler's thread only.

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "platform/time/date_time.h"
#include "vexo_client_contracts/directory/directory_repository.h"
#include "vexo_client_contracts/operator/operator_statistics.h"
#include "vexo_client_contracts/operator/operator_statistics_repository.h"
#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

// In display order.
enum class ClientOperatorStatisticsRowKind { queue, inboundCampaign, outboundCampaign, other };

struct ClientOperatorStatisticsRow {
    QString title;
    ClientOperatorStatisticsRowKind kind = ClientOperatorStatisticsRowKind::other;
    OperatorCallAggregate aggregate = {};
};

struct ClientOperatorStatisticsState {
    OperatorStatisticsInterval interval = {};
    QList<ClientOperatorStatisticsRow> rows = {};
    std::optional<OperatorStatisticsSnapshot> snapshot = {};
    std::optional<DateTime> updatedAt = {};
    bool loading = false;
};

class ClientOperatorStatisticsController {
public:
    using FailureCallback = std::function<void(const VexoClientFailure &)>;

    ClientOperatorStatisticsController(std::shared_ptr<DirectoryRepository> directory,
                                       OperatorStatisticsInterval interval, FailureCallback onFailure,
                                       std::shared_ptr<OperatorStatisticsRepository> repository);
    ~ClientOperatorStatisticsController();
    ClientOperatorStatisticsController(const ClientOperatorStatisticsController &) = delete;
    ClientOperatorStatisticsController &operator=(const ClientOperatorStatisticsController &) = delete;

    const ClientOperatorStatisticsState &state() const;
    async::Stream<ClientOperatorStatisticsState> states() const;

    // Once, and not after dispose().
    void start();
    // Completes once the answer is published or dropped.
    async::Future<void> load(OperatorStatisticsInterval interval);
    // Queues, then inbound, then outbound campaigns, each by title in lower case, then the calls
    // outside tasks; a title is the directory's, else the id as the server sent it.
    QList<ClientOperatorStatisticsRow> buildRows(
        const std::optional<OperatorStatisticsSnapshot> &snapshot) const;
    // Drops a load in flight and stops following the directory.
    void dispose();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

// The title of the calls outside queues and campaigns.
QString clientOperatorOtherCallsTitle();

// "HH:MM:SS" within the day; from one day on "N д. HH:MM:SS". A negative duration reads as zero.
QString clientOperatorStatisticsDurationText(Duration duration);
// "dd.MM.yyyy HH:mm" of the local time.
QString clientOperatorStatisticsCallTimeText(const DateTime &time);

// The time in a status as the status table shows it: the server's total, and for the current
// status also the time since it was entered up to `reference`.
Duration clientOperatorStatusDuration(const OperatorStatisticsSnapshot &snapshot, OperatorWorkStatus status,
                                      const DateTime &reference);
// The talk time of the outbound campaigns and of the calls outside tasks.
Duration clientOperatorOutgoingTalkTotal(const QList<ClientOperatorStatisticsRow> &rows);

}  // namespace vexo
