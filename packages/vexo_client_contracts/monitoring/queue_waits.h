#pragma once

// The values of the queue-waits watch:
//   - QueueWaitsSelection: the queues a lease watches, in the form the server is asked for
//     (canonicalIdList: trimmed, blanks dropped, the first spelling of ids equal in canonical form
//     kept, sorted by canonical form). Two selections are equal when their ids are pairwise equal
//     in canonical form.
//   - QueueWaitsSnapshot: what a lease publishes: the selection, whether a stream is being opened
//     or a retry is pending (connecting), whether the stream is subscribed (live), a revision one
//     higher on every publication, the failure, the queue whose count changed (canonical, present
//     only when not blank) with its count (never below 0, present only with the queue), and the
//     recovery attempt and whether recovery is exhausted.
//   - VexoQueueWaitsRecoveryPolicy: 5 attempts, 1 s doubling up to 20 s in whole milliseconds, and
//     a stream kept for 30 s after a retry resets the attempts. Tests scale it down.
//
//     QueueWaitsSelection selection({" Q2", "q1", "q2"});   // {"q1", "Q2"}
//     QueueWaitsSnapshot({.changedQueueId = " Q1 ", .changedCount = -3});   // "q1", 0
//     VexoQueueWaitsRecoveryPolicy().retryDelay(3);          // 4 s
//
// Immutable values; copies may be read from any thread.

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

#include "platform/time/date_time.h"
#include "vexo_client_contracts/monitoring/monitor_backoff.h"
#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

class QueueWaitsSelection {
public:
    // The empty selection.
    QueueWaitsSelection() = default;
    explicit QueueWaitsSelection(const QStringList &queueIds);

    static const QueueWaitsSelection &empty();

    const QStringList &queueIds() const { return queueIds_; }
    // The ids in canonical form, in the selection's order: what the server is asked for.
    QStringList canonicalQueueIds() const;
    bool isEmpty() const { return queueIds_.isEmpty(); }

    friend bool operator==(const QueueWaitsSelection &left, const QueueWaitsSelection &right);

private:
    QStringList queueIds_;
};

struct QueueWaitsSnapshotFields {
    QueueWaitsSelection selection = {};
    bool connecting = false;
    bool live = false;
    qint64 revision = 0;
    std::optional<VexoClientFailure> failure = {};
    std::optional<QString> changedQueueId = {};
    std::optional<int> changedCount = {};
    int recoveryAttempt = 0;
    bool recoveryExhausted = false;
};

class QueueWaitsSnapshot {
public:
    // The initial snapshot: empty selection, quiet, revision 0.
    QueueWaitsSnapshot() = default;
    explicit QueueWaitsSnapshot(QueueWaitsSnapshotFields fields);

    const QueueWaitsSelection &selection() const { return fields_.selection; }
    bool connecting() const { return fields_.connecting; }
    bool live() const { return fields_.live; }
    qint64 revision() const { return fields_.revision; }
    const std::optional<VexoClientFailure> &failure() const { return fields_.failure; }
    const std::optional<QString> &changedQueueId() const { return fields_.changedQueueId; }
    const std::optional<int> &changedCount() const { return fields_.changedCount; }
    int recoveryAttempt() const { return fields_.recoveryAttempt; }
    bool recoveryExhausted() const { return fields_.recoveryExhausted; }

private:
    QueueWaitsSnapshotFields fields_;
};

struct VexoQueueWaitsRecoveryPolicyFields {
    int maxAttempts = 5;
    Duration initialDelay = std::chrono::seconds(1);
    Duration maxDelay = std::chrono::seconds(20);
    double multiplier = 2.0;
    Duration stablePeriod = std::chrono::seconds(30);
};

class VexoQueueWaitsRecoveryPolicy {
public:
    // ArgumentError("Queue-waits recovery policy is invalid.") unless maxAttempts ≥ 0, the delays
    // make a valid MonitorBackoff and the stable period is positive.
    explicit VexoQueueWaitsRecoveryPolicy(VexoQueueWaitsRecoveryPolicyFields fields = {});

    int maxAttempts() const { return fields_.maxAttempts; }
    Duration initialDelay() const { return fields_.initialDelay; }
    Duration maxDelay() const { return fields_.maxDelay; }
    double multiplier() const { return fields_.multiplier; }
    Duration stablePeriod() const { return fields_.stablePeriod; }

    // A fresh back-off on these delays, rounded up to whole milliseconds.
    MonitorBackoff backoff() const;
    // The wait before attempt n (1 for the first retry): the back-off's n-th delay.
    Duration retryDelay(int attempt) const;

private:
    VexoQueueWaitsRecoveryPolicyFields fields_;
};

}  // namespace vexo
