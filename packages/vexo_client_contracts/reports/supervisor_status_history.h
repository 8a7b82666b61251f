#pragma once

// The supervisor's status-history search: its parameters (SupervisorStatusHistoryFilter), one
// interval of an operator's work status (SupervisorStatusHistoryRecord), the chunks a query
// streams, and the query and repository contracts.
//
//     SupervisorStatusHistoryFilter filter(from, to, {" u1 ", "U1", "u2"}, {OperatorWorkStatus::onBreak});
//     filter.userIds();   // {"u1", "u2"}
//     auto query = repository->open(filter);   // never throws; problems arrive on its stream
//
// The filter trims its user ids, drops empty ones and keeps one per lower-cased id (the first
// spelling), in the given order. It refuses, in this order: no user id left (ArgumentError
// "userIds", "Select an operator."), an end not after the start ("endedAt", "Must follow
// startedAt."), and unknown among the statuses (no name, "Unknown status cannot be selected.").
// A query's results are single-subscription: listening starts the call and cancelling the
// subscription closes it; close() and a repository close end the stream without a failure.
// Values are immutable; the query and repository are used on the owning scheduler's thread.

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "platform/async/stream.h"
#include "platform/time/date_time.h"
#include "vexo_client_contracts/closable_resource.h"
#include "vexo_client_contracts/operator/operator_work_status.h"
#include "vexo_client_contracts/vexo_client_result.h"

namespace vexo {

class SupervisorStatusHistoryFilter {
public:
    static constexpr int recordLimit = 5000;

    // An empty status list selects every status.
    SupervisorStatusHistoryFilter(const DateTime &startedAt, const DateTime &endedAt,
                                  const QStringList &userIds, const QList<OperatorWorkStatus> &statuses = {});

    const DateTime &startedAt() const { return startedAt_; }
    const DateTime &endedAt() const { return endedAt_; }
    const QStringList &userIds() const { return userIds_; }
    const QList<OperatorWorkStatus> &statuses() const { return statuses_; }
    int limit() const { return recordLimit; }

private:
    DateTime startedAt_;
    DateTime endedAt_;
    QStringList userIds_;
    QList<OperatorWorkStatus> statuses_;
};

// The wire OperatorStatus number of a filter status; ArgumentError "Unknown filter status." for
// unknown.
int supervisorStatusHistoryStatusWire(OperatorWorkStatus status);

struct SupervisorStatusHistoryRecordFields {
    QString userId = {};
    OperatorWorkStatus status = OperatorWorkStatus::unknown;
    std::optional<DateTime> startedAt = {};
    std::optional<Duration> duration = {};
    std::optional<QString> comment = {};
};

class SupervisorStatusHistoryRecord {
public:
    // Trims the user id (ArgumentError "userId", "Must not be empty." on a blank one) and the
    // comment (a blank one becomes absent); the start in UTC.
    explicit SupervisorStatusHistoryRecord(SupervisorStatusHistoryRecordFields fields);

    const QString &userId() const { return fields_.userId; }
    OperatorWorkStatus status() const { return fields_.status; }
    const std::optional<DateTime> &startedAt() const { return fields_.startedAt; }
    const std::optional<Duration> &duration() const { return fields_.duration; }
    const std::optional<QString> &comment() const { return fields_.comment; }

private:
    SupervisorStatusHistoryRecordFields fields_;
};

struct SupervisorStatusHistoryChunk {
    QList<SupervisorStatusHistoryRecord> records = {};
};

class SupervisorStatusHistoryQuery : public ClosableResource {
public:
    virtual async::Stream<VexoClientResult<SupervisorStatusHistoryChunk>> results() = 0;
};

class SupervisorStatusHistoryRepository : public ClosableResource {
public:
    virtual std::shared_ptr<SupervisorStatusHistoryQuery> open(
        const SupervisorStatusHistoryFilter &filter) = 0;
};

}  // namespace vexo
