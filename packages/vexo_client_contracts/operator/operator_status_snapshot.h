#pragma once

// OperatorStatusSnapshot: the operator's work status at one moment, as GetStatus answers it: the
// status, since when (a UTC time, absent when the server sends none) and the comment (trimmed by
// the reader; absent rather than empty). Two snapshots are equal when the statuses are the same,
// the times the same instant (or both absent) and the comments equal (or both absent).
//
//     OperatorStatusSnapshot snapshot({.status = OperatorWorkStatus::onBreak, .comment = "Lunch"});
//     snapshot.toString();   // "OperatorStatusSnapshot(status: OperatorWorkStatus.onBreak, ...)"
//
// Values are immutable and may be copied to any thread.

#include <QString>
#include <optional>

#include "platform/time/date_time.h"
#include "vexo_client_contracts/operator/operator_work_status.h"

namespace vexo {

struct OperatorStatusSnapshotFields {
    OperatorWorkStatus status = OperatorWorkStatus::unknown;
    std::optional<DateTime> since = {};
    std::optional<QString> comment = {};
};

class OperatorStatusSnapshot {
public:
    explicit OperatorStatusSnapshot(OperatorStatusSnapshotFields fields) : fields_(std::move(fields)) {}

    OperatorWorkStatus status() const { return fields_.status; }
    const std::optional<DateTime> &since() const { return fields_.since; }
    const std::optional<QString> &comment() const { return fields_.comment; }

    // "OperatorStatusSnapshot(status: OperatorWorkStatus.<value>, since: <micros>|null, comment:
    // <text>|null)"
    QString toString() const;

    friend bool operator==(const OperatorStatusSnapshot &left, const OperatorStatusSnapshot &right);

private:
    OperatorStatusSnapshotFields fields_;
};

}  // namespace vexo
