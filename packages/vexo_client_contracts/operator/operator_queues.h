#pragma once

// The operator's queues: one assignment per queue (OperatorQueueAssignment: whether the operator
// may switch it, whether it is active, the plan flag, its post-processing time and campaigns),
// and the queues at one moment (OperatorQueuesSnapshot), listed by the lower-cased id in
// code-unit order, with a look-up by that lower-cased id. Of two ids that differ only in letter
// case both stay listed and the look-up finds the later in the list.
//
//     OperatorQueuesSnapshot snapshot({OperatorQueueAssignment({.queueId = " b "}),
//                                      OperatorQueueAssignment({.queueId = "A", .managed = true})});
//     snapshot.assignments();              // A, b
//     snapshot.byId("a")->withActive(true);
//
// Neither compares by value: a snapshot is the same snapshot only as the same object (sameAs).
// Values are immutable and may be copied to any thread.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "platform/time/date_time.h"

namespace vexo {

struct OperatorQueueAssignmentFields {
    QString queueId = {};
    bool managed = false;
    bool active = false;
    bool planCompleted = false;
    std::optional<Duration> postProcessing = {};
    QStringList inboundIds = {};
    QStringList outboundIds = {};
};

class OperatorQueueAssignment {
public:
    // Trims the queue id; ArgumentError("Must not be empty.", "queueId") on a blank one.
    explicit OperatorQueueAssignment(OperatorQueueAssignmentFields fields);

    const QString &queueId() const { return fields_.queueId; }
    bool managed() const { return fields_.managed; }
    bool active() const { return fields_.active; }
    bool planCompleted() const { return fields_.planCompleted; }
    const std::optional<Duration> &postProcessing() const { return fields_.postProcessing; }
    const QStringList &inboundIds() const { return fields_.inboundIds; }
    const QStringList &outboundIds() const { return fields_.outboundIds; }

    OperatorQueueAssignment withActive(bool active) const;

private:
    OperatorQueueAssignmentFields fields_;
};

class OperatorQueuesSnapshot {
public:
    // The empty snapshot.
    OperatorQueuesSnapshot();
    explicit OperatorQueuesSnapshot(QList<OperatorQueueAssignment> assignments);

    const QList<OperatorQueueAssignment> &assignments() const { return data_->assignments; }
    // By the lower-cased id; nothing when no assignment has it.
    std::optional<OperatorQueueAssignment> byId(const QString &lowerCasedId) const;
    // The lower-cased ids the look-up knows.
    QStringList ids() const { return data_->index.keys(); }

    bool sameAs(const OperatorQueuesSnapshot &other) const { return data_ == other.data_; }

private:
    struct Data {
        QList<OperatorQueueAssignment> assignments;
        QHash<QString, qsizetype> index;
    };
    std::shared_ptr<const Data> data_;
};

}  // namespace vexo
