#pragma once

// The post-processing models: the call that ended and put the operator into post-processing
// (OperatorPostProcessingContext, sent with SetStatus), and the post-processing time of each of
// the operator's queues (OperatorQueuePostProcessingPolicy, from ListQueues), from which the call
// workflow picks how long post-processing lasts.
//
// The policy is built from (queue id, duration) pairs in the server's order: keys trimmed, blank
// keys and durations under 1 µs skipped, a later equal key replacing the earlier duration in its
// place. durationFor() looks the ids up exactly (letter case matters: "Q1" does not find "q1")
// and keeps the longest; an equal one later does not replace it.
//
//     OperatorQueuePostProcessingPolicy policy({{" q1 ", 30s}, {"q2", 90s}});
//     policy.durationFor({"q1", "Q1", " q2 "}, 60s);   // 90 s
//     OperatorQueuePostProcessingPolicy::empty().durationFor({"q1"}, 60s);   // 60 s
//
// Values are immutable and may be copied to any thread.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "platform/time/date_time.h"

namespace vexo {

class OperatorPostProcessingContext {
public:
    // Either may be empty; the call workflow trims them.
    OperatorPostProcessingContext(QString callId, QString phone)
        : callId_(std::move(callId)), phone_(std::move(phone)) {}

    const QString &callId() const { return callId_; }
    const QString &phone() const { return phone_; }

    friend bool operator==(const OperatorPostProcessingContext &,
                           const OperatorPostProcessingContext &) = default;

private:
    QString callId_;
    QString phone_;
};

class OperatorQueuePostProcessingPolicy {
public:
    using Entry = std::pair<QString, Duration>;

    OperatorQueuePostProcessingPolicy() = default;
    explicit OperatorQueuePostProcessingPolicy(const QList<Entry> &entries);
    static OperatorQueuePostProcessingPolicy empty() { return {}; }

    // (queue id, positive duration), each id once, in the order the ids first came.
    const QList<Entry> &durations() const { return durations_; }
    std::optional<Duration> durationOf(const QString &queueId) const;
    Duration durationFor(const QStringList &queueIds, Duration fallback) const;

    friend bool operator==(const OperatorQueuePostProcessingPolicy &left,
                           const OperatorQueuePostProcessingPolicy &right) {
        return left.durations_ == right.durations_;
    }

private:
    QList<Entry> durations_;
    QHash<QString, qsizetype> index_;
};

}  // namespace vexo
