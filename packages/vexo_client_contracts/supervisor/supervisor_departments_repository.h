#pragma once

// SupervisorDepartmentsRepository: the departments the server lets the signed-in supervisor
// monitor, and setting an operator's work status on the server. The department list holds the
// ids trimmed, blank ones dropped and, of ids equal when lower-cased, the first, in the server's
// order. The futures never fail: every outcome is a result, the failures with source
// "supervisor_departments" and codes "supervisor.departments.<word>" ("closed" once closed).
//
//     auto departments = co_await repository->loadDepartments();
//     co_await repository->setUserStatus(
//         SupervisorUserStatusCommand::create("u1", SupervisorUserStatus::onBreak));
//
// Use on the scheduler's thread only.

#include <QStringList>

#include "platform/async/future.h"
#include "vexo_client_contracts/closable_resource.h"
#include "vexo_client_contracts/supervisor/supervisor_user_status.h"
#include "vexo_client_contracts/vexo_client_result.h"

namespace vexo {

class SupervisorDepartmentsRepository : public ClosableResource {
public:
    virtual async::Future<VexoClientResult<QStringList>> loadDepartments() = 0;
    virtual async::Future<VexoClientResult<void>> setUserStatus(SupervisorUserStatusCommand command) = 0;
};

}  // namespace vexo
