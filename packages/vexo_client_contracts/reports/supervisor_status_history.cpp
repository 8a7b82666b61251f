#include "vexo_client_contracts/reports/supervisor_status_history.h"

#include <QSet>

#include "platform/errors/errors.h"
#include "platform/text/text.h"

namespace vexo {

SupervisorStatusHistoryFilter::SupervisorStatusHistoryFilter(const DateTime &startedAt,
                                                             const DateTime &endedAt,
                                                             const QStringList &userIds,
                                                             const QList<OperatorWorkStatus> &statuses)
    : startedAt_(startedAt), endedAt_(endedAt) {
    QSet<QString> seen;
    for (const QString &given : userIds) {
        const QString id = text::trim(given);
        if (id.isEmpty()) continue;
        const QString lowered = text::toLowerCase(id);
        if (seen.contains(lowered)) continue;
        seen.insert(lowered);
        userIds_.append(id);
    }
    if (userIds_.isEmpty())
        throw ArgumentError(QStringLiteral("Select an operator."), QStringLiteral("userIds"));
    if (!(startedAt_ < endedAt_)) {
        throw ArgumentError(QStringLiteral("Must follow startedAt."), QStringLiteral("endedAt"));
    }
    for (const OperatorWorkStatus status : statuses) {
        if (status == OperatorWorkStatus::unknown) {
            throw ArgumentError(QStringLiteral("Unknown status cannot be selected."));
        }
        if (!statuses_.contains(status)) statuses_.append(status);
    }
}

int supervisorStatusHistoryStatusWire(OperatorWorkStatus status) {
    if (status == OperatorWorkStatus::unknown) throw ArgumentError(QStringLiteral("Unknown filter status."));
    // The report service numbers the statuses as the operator service does.
    return operatorWorkStatusWire(status);
}

SupervisorStatusHistoryRecord::SupervisorStatusHistoryRecord(SupervisorStatusHistoryRecordFields fields)
    : fields_(std::move(fields)) {
    fields_.userId = text::trim(fields_.userId);
    if (fields_.userId.isEmpty())
        throw ArgumentError(QStringLiteral("Must not be empty."), QStringLiteral("userId"));
    if (fields_.startedAt) fields_.startedAt = fields_.startedAt->toUtc();
    if (fields_.comment) {
        const QString comment = text::trim(*fields_.comment);
        fields_.comment = comment.isEmpty() ? std::nullopt : std::optional<QString>(comment);
    }
}

}  // namespace vexo
