#pragma once

// VexoApiSupervisorGroupNumbersRepository: the group numbers over the group service's ListGroups
// and ListAgents, on the common request pattern (vexo_repository_core.h) in its plain form: both
// reads go through the refused-stream retry, an answer that arrives after close reads as
// "supervisor.group_numbers.closed", and an error is mapped as it is, also after close (a call
// cancelled by close ends as "supervisor.group_numbers.canceled" with the close reason). Safe to
// repeat after unavailable or deadline_exceeded; resource_exhausted is never retryable here. A
// list with a blank queue id or two alike in canonical form fails as a whole, "unexpected".
//
//     VexoApiSupervisorGroupNumbersRepository groups(scheduler, transport, 15s);
//     auto snapshot = co_await groups.loadGroupNumbers();
//
// Use on the scheduler's thread only.

#include <functional>
#include <memory>

#include "vexo_api/connect/connect_services.h"
#include "vexo_client_contracts/supervisor/supervisor_group_numbers_repository.h"
#include "vexo_client_services/vexo_client_services_session.h"
#include "vexo_client_services/vexo_repository_core.h"

namespace vexo {

class VexoApiSupervisorGroupNumbersRepository : public SupervisorGroupNumbersRepository {
public:
    VexoApiSupervisorGroupNumbersRepository(async::Scheduler &scheduler,
                                            std::shared_ptr<api::ConnectCallTransport> transport,
                                            async::Duration requestTimeout);

    async::Future<VexoClientResult<SupervisorGroupNumbersSnapshot>> loadGroupNumbers() override;
    async::Future<VexoClientResult<SupervisorGroupNumberAgentsSnapshot>> loadAgents(QString queueId) override;
    async::Future<void> close() override { return core_.close(); }
    bool isClosed() const { return core_.isClosed(); }

private:
    VexoRepositoryCore core_;
    api::GroupServiceClient groups_;
    // Read by mappings that may outlive the repository; the scheduler outlives both.
    std::function<DateTime()> clock_;
};

// The services session's default factory: the repository over the session's transport with the
// slot's time-out.
VexoClientResourceFactory supervisorGroupNumbersRepositoryFactory();

}  // namespace vexo
