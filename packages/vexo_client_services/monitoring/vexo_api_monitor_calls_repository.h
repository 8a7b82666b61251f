#pragma once

// VexoApiMonitorCallsRepository: a user's active calls over MonitorService.ListUserActiveCalls,
// on the common request pattern (vexo_repository_core.h) with the refused-stream retry and the
// monitor-calls class: the id trimmed (a blank one refused as "monitor.invalid_user_id" without a
// call), each call read by VexoApiMonitorCallMapper (one it refuses fails the whole answer as
// "monitor.unexpected"), and the list sorted by created time, calls without one last, ties by
// call id. An answer that arrives after close reads as "monitor.closed".
//
//     VexoApiMonitorCallsRepository repository(scheduler, transport, 15s);
//     auto calls = co_await repository.listUserActiveCalls(QStringLiteral("u1"));
//
// Use on the scheduler's thread only.

#include <memory>

#include "vexo_api/connect/connect_services.h"
#include "vexo_client_contracts/monitoring/client_monitor_calls_repository.h"
#include "vexo_client_services/vexo_repository_core.h"

namespace vexo {

class VexoApiMonitorCallsRepository : public ClientMonitorCallsRepository {
public:
    VexoApiMonitorCallsRepository(async::Scheduler &scheduler,
                                  std::shared_ptr<api::ConnectCallTransport> transport,
                                  async::Duration requestTimeout);

    async::Future<VexoClientResult<QList<ClientMonitoredCall>>> listUserActiveCalls(QString userId) override;
    async::Future<void> close() override { return core_.close(); }
    bool isClosed() const { return core_.isClosed(); }

private:
    VexoRepositoryCore core_;
    api::MonitorServiceClient monitor_;
};

}  // namespace vexo
