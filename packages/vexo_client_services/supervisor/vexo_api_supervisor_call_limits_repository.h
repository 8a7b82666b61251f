#pragma once

// VexoApiSupervisorCallLimitsRepository: the call limits over the group service's ListLimits and
// SaveLimits, on the common request pattern (vexo_repository_core.h) in its closed-first form: a
// call that ends after close, however it ends, answers "supervisor.call_limits.closed" (for a
// save also when the server may have stored the limits). A load goes through the refused-stream
// retry and is safe to repeat after unavailable, deadline_exceeded or resource_exhausted; a save
// is one call, never repeated, and none of its failures is retryable. A limit the server sends
// outside 0..2147483647, or two user ids alike but for case, fail the load as
// "supervisor.call_limits.unexpected".
//
//     VexoApiSupervisorCallLimitsRepository limits(scheduler, transport, 15s);
//     auto snapshot = co_await limits.load();
//
// Use on the scheduler's thread only.

#include <memory>

#include "vexo_api/connect/connect_services.h"
#include "vexo_client_contracts/supervisor/supervisor_call_limits_repository.h"
#include "vexo_client_services/vexo_client_services_session.h"
#include "vexo_client_services/vexo_repository_core.h"

namespace vexo {

class VexoApiSupervisorCallLimitsRepository : public SupervisorCallLimitsRepository {
public:
    // ArgumentError("Must be positive.", "requestTimeout") for a time-out that is not positive.
    VexoApiSupervisorCallLimitsRepository(async::Scheduler &scheduler,
                                          std::shared_ptr<api::ConnectCallTransport> transport,
                                          async::Duration requestTimeout);

    async::Future<VexoClientResult<SupervisorCallLimitsSnapshot>> load() override;
    async::Future<VexoClientResult<void>> save(QList<SupervisorCallLimitEntry> limits) override;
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
VexoClientResourceFactory supervisorCallLimitsRepositoryFactory();

}  // namespace vexo
