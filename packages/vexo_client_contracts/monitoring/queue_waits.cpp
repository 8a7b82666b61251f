#include "vexo_client_contracts/monitoring/queue_waits.h"

#include <cmath>

#include "platform/errors/errors.h"
#include "vexo_client_contracts/canonical_id.h"

namespace vexo {

QueueWaitsSelection::QueueWaitsSelection(const QStringList &queueIds)
    : queueIds_(canonicalIdList(queueIds)) {}

const QueueWaitsSelection &QueueWaitsSelection::empty() {
    static const QueueWaitsSelection selection;
    return selection;
}

QStringList QueueWaitsSelection::canonicalQueueIds() const {
    QStringList ids;
    ids.reserve(queueIds_.size());
    for (const QString &id : queueIds_) ids.append(canonicalId(id));
    return ids;
}

bool operator==(const QueueWaitsSelection &left, const QueueWaitsSelection &right) {
    if (left.queueIds_.size() != right.queueIds_.size()) return false;
    // Copies of one selection share their ids, as every snapshot of a lease does with the selection
    // it was given: each arriving count is checked so, and must not canonicalise the whole list.
    if (left.queueIds_.constData() == right.queueIds_.constData()) return true;
    for (qsizetype i = 0; i < left.queueIds_.size(); ++i) {
        if (!canonicalIdsEqual(left.queueIds_[i], right.queueIds_[i])) return false;
    }
    return true;
}

QueueWaitsSnapshot::QueueWaitsSnapshot(QueueWaitsSnapshotFields fields) : fields_(std::move(fields)) {
    if (fields_.changedQueueId) {
        QString id = canonicalId(*fields_.changedQueueId);
        fields_.changedQueueId = id.isEmpty() ? std::nullopt : std::optional<QString>(std::move(id));
    }
    if (!fields_.changedQueueId) {
        fields_.changedCount.reset();
    } else if (fields_.changedCount && *fields_.changedCount < 0) {
        fields_.changedCount = 0;
    }
}

VexoQueueWaitsRecoveryPolicy::VexoQueueWaitsRecoveryPolicy(VexoQueueWaitsRecoveryPolicyFields fields)
    : fields_(fields) {
    try {
        backoff();
    } catch (const ArgumentError &) {
        throw ArgumentError(QStringLiteral("Queue-waits recovery policy is invalid."));
    }
    if (fields_.maxAttempts < 0 || fields_.stablePeriod <= Duration::zero()) {
        throw ArgumentError(QStringLiteral("Queue-waits recovery policy is invalid."));
    }
}

MonitorBackoff VexoQueueWaitsRecoveryPolicy::backoff() const {
    return MonitorBackoff({.initialDelay = fields_.initialDelay,
                           .maxDelay = fields_.maxDelay,
                           .multiplier = fields_.multiplier,
                           .granularity = std::chrono::milliseconds(1)});
}

Duration VexoQueueWaitsRecoveryPolicy::retryDelay(int attempt) const {
    MonitorBackoff delays = backoff();
    Duration delay = delays.next();
    for (int i = 1; i < attempt; ++i) delay = delays.next();
    return delay;
}

}  // namespace vexo
