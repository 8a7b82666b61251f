#pragma once

// The per-operator caps of group-number calls: one operator's limit with its current count
// (SupervisorCallLimit), every limit the server knows at one moment (SupervisorCallLimitsSnapshot,
// sorted by the lower-cased user id, no two alike in that form), one entry of a save (the id as
// typed and a limit that may be absent or out of range: the repository checks it), and the
// failure the call-limits page reports for an error that is not a result.
//
//     SupervisorCallLimit limit(" u1 ", 2, 5);                          // userId "u1"
//     SupervisorCallLimitsSnapshot snapshot({limit}, DateTime::utc(2024));
//     repository->save({{" u1 ", 5}, {"u2", std::nullopt}});
//     callLimitsUnexpectedFailure("save").message();   // "Не удалось сохранить лимиты звонков."
//
// Limits and snapshots compare by identity only. Values are immutable and may be copied to any
// thread.

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "platform/time/date_time.h"
#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

inline constexpr qint64 supervisorCallLimitMaximum = 2147483647;

class SupervisorCallLimit {
public:
    // In this order: a blank user id is ArgumentError("Must not be empty.", "userId"); a count or
    // limit outside 0..2147483647 a RangeError naming "callCount" or "limit".
    SupervisorCallLimit(const QString &userId, qint64 callCount, qint64 limit);

    const QString &userId() const { return userId_; }
    qint64 callCount() const { return callCount_; }
    qint64 limit() const { return limit_; }

private:
    QString userId_;
    qint64 callCount_;
    qint64 limit_;
};

class SupervisorCallLimitsSnapshot {
public:
    // Sorts the limits; ArgumentError("Duplicate user id.", "limits") when two user ids are equal
    // lower-cased. fetchedAt is kept in UTC.
    SupervisorCallLimitsSnapshot(QList<SupervisorCallLimit> limits, DateTime fetchedAt);

    const QList<SupervisorCallLimit> &limits() const { return data_->limits; }
    const DateTime &fetchedAt() const { return data_->fetchedAt; }

    bool sameAs(const SupervisorCallLimitsSnapshot &other) const { return data_ == other.data_; }

private:
    struct Data {
        QList<SupervisorCallLimit> limits;
        DateTime fetchedAt;
    };
    std::shared_ptr<const Data> data_;
};

// One operator's new limit as the caller has it: absent counts as 0.
struct SupervisorCallLimitEntry {
    QString userId;
    std::optional<qint64> limit;
};

// code "unexpected", operation "supervisor_call_limits.<operation>", source
// "supervisor_call_limits", never retryable; the message says saving failed for "save" and
// loading failed otherwise.
VexoClientFailure callLimitsUnexpectedFailure(const QString &operation);

}  // namespace vexo
