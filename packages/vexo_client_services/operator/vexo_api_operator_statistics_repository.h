#pragma once

// VexoApiOperatorStatisticsRepository: the operator's statistics over the operator service's
// ListStats, on the common request pattern (vexo_repository_core.h): a stream the server never
// took up is tried once more, each attempt under a deadline of its own; an answer that arrives
// after close is still taken; errors mapped in the plain operator class, also those of a call
// cancelled by close ("operator.canceled" with the close reason).
//
//     VexoApiOperatorStatisticsRepository statistics(scheduler, transport, 15s);
//     auto read = co_await statistics.load({.start = from, .end = to});
//
// Use on the scheduler's thread only.

#include <memory>

#include "vexo_api/connect/connect_services.h"
#include "vexo_client_contracts/operator/operator_statistics_repository.h"
#include "vexo_client_services/vexo_repository_core.h"

namespace vexo {

class VexoApiOperatorStatisticsRepository : public OperatorStatisticsRepository {
public:
    VexoApiOperatorStatisticsRepository(async::Scheduler &scheduler,
                                        std::shared_ptr<api::ConnectCallTransport> transport,
                                        async::Duration requestTimeout);

    async::Future<VexoClientResult<OperatorStatisticsSnapshot>> load(
        OperatorStatisticsInterval interval) override;
    async::Future<void> close() override { return core_.close(); }
    bool isClosed() const { return core_.isClosed(); }

private:
    VexoRepositoryCore core_;
    api::OperatorServiceClient operators_;
};

}  // namespace vexo
