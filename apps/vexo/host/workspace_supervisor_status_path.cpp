#include "apps/vexo/host/workspace_supervisor_status_path.h"

#include "apps/vexo/supervisor/application_supervisor_status_coordinator.h"

namespace vexo {

using namespace Qt::Literals::StringLiterals;

VexoClientFailure supervisorStatusSessionUnavailable() {
    return VexoClientFailure(u"supervisor.status_session_unavailable"_s,
                             u"Смена статуса недоступна: дождитесь подключения API и телефонии."_s,
                             u"supervisor.departments.change_user_status"_s, u"supervisor_departments"_s);
}

async::Future<VexoClientResult<void>> changeSupervisorUserStatus(WorkspaceSupervisorStatusPath path,
                                                                 qint64 sessionKey,
                                                                 SupervisorUserStatusCommand command) {
    // A page of an older session must not change statuses through the newer one.
    if (path.disposed || path.opening || path.generation != sessionKey || !path.coordinator)
        return async::Future<VexoClientResult<void>>::completed(
            VexoClientFailureResult(supervisorStatusSessionUnavailable()));
    return path.coordinator->setUserStatus(std::move(command));
}

}  // namespace vexo
