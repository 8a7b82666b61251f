#pragma once

// The operator's statistics over a time interval, as ListStats answers them: call totals per
// queue, per inbound and per outbound campaign and for the calls outside them (manual), status
// totals, and the current work status with the time it was entered.
//   - OperatorStatisticsInterval: [start, end), sent in UTC; the statistics page builds it from
//     a date range (local midnight of the first day to local midnight after the last).
//   - OperatorCallAggregate, OperatorStatusAggregate: durations zero when the server sends none,
//     the last call absent when it sends none. They compare field by field.
//   - OperatorStatisticsSnapshot: the maps keep the keys as received. It has no value equality:
//     a snapshot is the same only as the same object (sameAs).
//
//     OperatorStatisticsSnapshot snapshot({.manual = {.callTotal = 3}});
//     snapshot.queues().value("q1").talkTotal;
//
// Values are immutable and may be copied to any thread.

#include <QMap>
#include <QString>
#include <memory>
#include <optional>

#include "platform/time/date_time.h"
#include "vexo_client_contracts/operator/operator_work_status.h"

namespace vexo {

struct OperatorStatisticsInterval {
    DateTime start;
    DateTime end;
};

struct OperatorCallAggregate {
    int callSuccessful = 0;
    int callTotal = 0;
    Duration talkAvg = Duration::zero();
    Duration talkTotal = Duration::zero();
    std::optional<DateTime> lastCall = {};

    friend bool operator==(const OperatorCallAggregate &, const OperatorCallAggregate &) = default;
};

struct OperatorStatusAggregate {
    qint64 blockedCount = 0;
    Duration availableSumDuration = Duration::zero();
    Duration processingSumDuration = Duration::zero();
    Duration onBreakSumDuration = Duration::zero();
    Duration notDisturbSumDuration = Duration::zero();
    Duration blockedSumDuration = Duration::zero();
    Duration onCallsSumDuration = Duration::zero();

    friend bool operator==(const OperatorStatusAggregate &, const OperatorStatusAggregate &) = default;
};

struct OperatorStatisticsSnapshotFields {
    QMap<QString, OperatorCallAggregate> queues = {};
    QMap<QString, OperatorCallAggregate> inbound = {};
    QMap<QString, OperatorCallAggregate> outbound = {};
    OperatorCallAggregate manual = {};
    OperatorStatusAggregate statuses = {};
    OperatorWorkStatus currentStatus = OperatorWorkStatus::unknown;
    std::optional<DateTime> currentStatusSince = {};
};

class OperatorStatisticsSnapshot {
public:
    explicit OperatorStatisticsSnapshot(OperatorStatisticsSnapshotFields fields)
        : fields_(std::make_shared<const OperatorStatisticsSnapshotFields>(std::move(fields))) {}

    const QMap<QString, OperatorCallAggregate> &queues() const { return fields_->queues; }
    const QMap<QString, OperatorCallAggregate> &inbound() const { return fields_->inbound; }
    const QMap<QString, OperatorCallAggregate> &outbound() const { return fields_->outbound; }
    const OperatorCallAggregate &manual() const { return fields_->manual; }
    const OperatorStatusAggregate &statuses() const { return fields_->statuses; }
    OperatorWorkStatus currentStatus() const { return fields_->currentStatus; }
    const std::optional<DateTime> &currentStatusSince() const { return fields_->currentStatusSince; }

    bool sameAs(const OperatorStatisticsSnapshot &other) const { return fields_ == other.fields_; }

private:
    std::shared_ptr<const OperatorStatisticsSnapshotFields> fields_;
};

}  // namespace vexo
