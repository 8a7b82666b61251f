#include "vexo_client_contracts/operator/operator_post_processing.h"

#include "platform/text/text.h"

namespace vexo {

OperatorQueuePostProcessingPolicy::OperatorQueuePostProcessingPolicy(const QList<Entry> &entries) {
    for (const auto &[id, duration] : entries) {
        QString key = text::trim(id);
        if (key.isEmpty() || duration < Duration(1)) continue;
        const auto found = index_.constFind(key);
        if (found != index_.constEnd()) {
            durations_[*found].second = duration;
            continue;
        }
        index_.insert(key, durations_.size());
        durations_.append({std::move(key), duration});
    }
}

std::optional<Duration> OperatorQueuePostProcessingPolicy::durationOf(const QString &queueId) const {
    const auto found = index_.constFind(queueId);
    if (found == index_.constEnd()) return std::nullopt;
    return durations_[*found].second;
}

Duration OperatorQueuePostProcessingPolicy::durationFor(const QStringList &queueIds,
                                                        Duration fallback) const {
    std::optional<Duration> longest;
    for (const QString &id : queueIds) {
        const std::optional<Duration> duration = durationOf(text::trim(id));
        if (duration && (!longest || *duration > *longest)) longest = duration;
    }
    return longest.value_or(fallback);
}

}  // namespace vexo
