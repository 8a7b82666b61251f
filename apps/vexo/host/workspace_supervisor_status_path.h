#pragma once

// The departments page's way to change an operator's status. The page was built over the API
// session of one generation (its session key) and holds on to it; a change is carried only while
// that session is still the current one, no new one is being opened, and the supervisor status
// coordinator exists. Otherwise the page is told at once that the change cannot be made now.
//
//     auto result = co_await changeSupervisorUserStatus(
//         {.opening = sessions.opening(), .generation = current, .coordinator = coordinator}, key, command);

#include <optional>

#include "platform/async/future.h"
#include "vexo_client_contracts/supervisor/supervisor_user_status.h"
#include "vexo_client_contracts/vexo_client_result.h"

namespace vexo {

class ApplicationSupervisorStatusCoordinator;

struct WorkspaceSupervisorStatusPath {
    bool disposed = false;
    bool opening = false;
    // The generation of the current API session; none without one.
    std::optional<qint64> generation = {};
    ApplicationSupervisorStatusCoordinator *coordinator = nullptr;
};

// code "supervisor.status_session_unavailable"
VexoClientFailure supervisorStatusSessionUnavailable();

async::Future<VexoClientResult<void>> changeSupervisorUserStatus(WorkspaceSupervisorStatusPath path,
                                                                 qint64 sessionKey,
                                                                 SupervisorUserStatusCommand command);

}  // namespace vexo
