#pragma once

// VexoApiSupervisorDepartmentsRepository: the supervisor's departments over the monitor
// service's ListDepartments and status changes over the supervisor service's SetUserStatus, two
// stubs over the one transport, on the common request pattern (vexo_repository_core.h) in its
// closed-first form: a call that ends after close, however it ends, answers
// "supervisor.departments.closed" (for a status change also when the server may have applied it).
// Both calls go through the refused-stream retry; a status change is a mutation, so none of its
// failures is retryable, while a read failing unavailable, deadline_exceeded or
// resource_exhausted is safe to repeat.
//
//     VexoApiSupervisorDepartmentsRepository departments(scheduler, transport, 15s);
//     auto ids = co_await departments.loadDepartments();
//
// Use on the scheduler's thread only.

#include <memory>

#include "vexo_api/connect/connect_services.h"
#include "vexo_client_contracts/supervisor/supervisor_departments_repository.h"
#include "vexo_client_services/vexo_client_services_session.h"
#include "vexo_client_services/vexo_repository_core.h"

namespace vexo {

class VexoApiSupervisorDepartmentsRepository : public SupervisorDepartmentsRepository {
public:
    // ArgumentError("Must be positive.", "requestTimeout") for a time-out that is not positive.
    VexoApiSupervisorDepartmentsRepository(async::Scheduler &scheduler,
                                           std::shared_ptr<api::ConnectCallTransport> transport,
                                           async::Duration requestTimeout);

    async::Future<VexoClientResult<QStringList>> loadDepartments() override;
    async::Future<VexoClientResult<void>> setUserStatus(SupervisorUserStatusCommand command) override;
    async::Future<void> close() override { return core_.close(); }
    bool isClosed() const { return core_.isClosed(); }

private:
    VexoRepositoryCore core_;
    api::MonitorServiceClient monitor_;
    api::SupervisorServiceClient supervisor_;
};

// The services session's default factory: the repository over the session's transport with the
// slot's time-out.
VexoClientResourceFactory supervisorDepartmentsRepositoryFactory();

}  // namespace vexo
