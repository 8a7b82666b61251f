#include "vexo_client_contracts/supervisor/supervisor_call_limits.h"

#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "vexo_client_contracts/supervisor/supervisor_sorted_ids.h"

namespace vexo {

namespace {

qint64 checkedCount(qint64 value, const char *name) {
    if (value < 0 || value > supervisorCallLimitMaximum) {
        throw RangeError::range(value, 0, supervisorCallLimitMaximum, QString::fromLatin1(name));
    }
    return value;
}

}  // namespace

SupervisorCallLimit::SupervisorCallLimit(const QString &userId, qint64 callCount, qint64 limit)
    : userId_(text::trim(userId)) {
    if (userId_.isEmpty())
        throw ArgumentError(QStringLiteral("Must not be empty."), QStringLiteral("userId"));
    callCount_ = checkedCount(callCount, "callCount");
    limit_ = checkedCount(limit, "limit");
}

SupervisorCallLimitsSnapshot::SupervisorCallLimitsSnapshot(QList<SupervisorCallLimit> limits,
                                                           DateTime fetchedAt)
    : data_(std::make_shared<const Data>(
          Data{sortedByCanonicalId(
                   std::move(limits), [](const SupervisorCallLimit &limit) { return limit.userId(); },
                   QStringLiteral("limits"), QStringLiteral("Duplicate user id.")),
               fetchedAt.toUtc()})) {}

VexoClientFailure callLimitsUnexpectedFailure(const QString &operation) {
    const QString message = operation == QStringLiteral("save")
                                ? QStringLiteral("Не удалось сохранить лимиты звонков.")
                                : QStringLiteral("Не удалось загрузить лимиты звонков.");
    return VexoClientFailure(QStringLiteral("unexpected"), message,
                             QStringLiteral("supervisor_call_limits.") + operation,
                             QStringLiteral("supervisor_call_limits"));
}

}  // namespace vexo
