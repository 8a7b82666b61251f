#pragma once

// The texts of the departments page that are pure functions of their values:
//   - clientSupervisorDepartmentElapsed: the time since a call's start, zero for a missing start or
//     one after `now`;
//   - clientSupervisorDepartmentCounterText: "MM:SS", the minutes not limited to 59 ("75:00");
//   - clientSupervisorDepartmentCardText: "HH:MM:SS" from one hour on, else the counter form;
//   - clientSupervisorDepartmentOperatorLabel: the name, and " (id)" unless the name is the id or
//     already holds it in parentheses.
//
//     clientSupervisorDepartmentCounterText(clientSupervisorDepartmentElapsed(call.createdAt(), now));

#include <QString>
#include <optional>

#include "client_supervisor/departments/client_supervisor_departments_projection.h"
#include "platform/time/date_time.h"

namespace vexo {

Duration clientSupervisorDepartmentElapsed(const std::optional<DateTime> &start, const DateTime &now);
QString clientSupervisorDepartmentCounterText(Duration elapsed);
QString clientSupervisorDepartmentCardText(Duration elapsed);
QString clientSupervisorDepartmentOperatorLabel(const ClientSupervisorDepartmentUser &user);

// The counter form runs from the creation; the card from the answer, or the creation while
// unanswered.
inline const std::optional<DateTime> &clientSupervisorDepartmentCounterStart(
    const ClientMonitoredCall &call) {
    return call.createdAt();
}
inline const std::optional<DateTime> &clientSupervisorDepartmentCardStart(const ClientMonitoredCall &call) {
    return call.answeredAt() ? call.answeredAt() : call.createdAt();
}

}  // namespace vexo
