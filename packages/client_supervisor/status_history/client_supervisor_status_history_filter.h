#pragma once

// The status history's filter form "supervisor.report.log_statuses": the period ("Дата", no day
// after today), the operators ("Операторы", at least one) and the statuses ("Статусы", seven fixed
// choices), all in the primary area.
//   - validate: the schema's findings, "users.forbidden" when the draft still selects an operator
//     no longer allowed, each message in the page's Russian wording (code and field kept).
//   - toRepositoryFilter: the period from the local midnight of its first day to the local midnight
//     after its last (23 or 25 hours on a day of a clock change), the statuses in the order of the
//     choices. ArgumentError "Invalid status history filter: " and the messages joined by ", " for
//     a form with issues.
// "Today" is the local calendar day of `now`.
//
//     const auto data = ClientSupervisorStatusHistoryFilter::defaultData(now, permittedIds);
//     const auto filter = ClientSupervisorStatusHistoryFilter::toRepositoryFilter(data, allowed, now);
//
// Pure functions, safe from any thread.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/time/date_time.h"
#include "vexo_client_contracts/filters/client_filter_data.h"
#include "vexo_client_contracts/filters/client_filter_schema.h"
#include "vexo_client_contracts/filters/client_filter_validation_issue.h"
#include "vexo_client_contracts/operator/operator_work_status.h"
#include "vexo_client_contracts/reports/supervisor_status_history.h"

namespace vexo {

class ClientSupervisorStatusHistoryFilter {
public:
    static inline const QString schemaId = QStringLiteral("supervisor.report.log_statuses");
    static inline const QString dateRangeField = QStringLiteral("dateRange");
    static inline const QString usersField = QStringLiteral("users");
    static inline const QString statusesField = QStringLiteral("operatorStatuses");

    // The statuses a supervisor may search for, in the order they are offered.
    static const QList<OperatorWorkStatus> &selectableStatuses();
    static QString statusLabel(OperatorWorkStatus status);

    static ClientFilterSchema schema(const DateTime &now);
    // Today to today, the given users and every status.
    static ClientFilterData defaultData(const DateTime &now, const QStringList &userIds);
    // `allowedUserIds`: when given, compared by identifier key.
    static QList<ClientFilterValidationIssue> validate(
        const ClientFilterData &data, const DateTime &now,
        const std::optional<QSet<QString>> &allowedUserIds = {});
    static SupervisorStatusHistoryFilter toRepositoryFilter(const ClientFilterData &data,
                                                            const QSet<QString> &allowedUserIds,
                                                            const DateTime &now);
};

}  // namespace vexo
