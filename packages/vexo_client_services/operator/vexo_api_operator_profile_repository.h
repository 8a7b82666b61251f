#pragma once

// VexoApiOperatorProfileRepository: the profile over the operator service's GetInfo, on the
// common request pattern (vexo_repository_core.h): no refused-stream retry, an answer that
// arrives after close reads as "operator.closed", errors mapped in the plain operator class
// (a call cancelled by close ends as "operator.canceled" with the close reason).
//
//     VexoApiOperatorProfileRepository profiles(scheduler, transport, 15s);
//     auto profile = co_await profiles.loadProfile();
//
// Use on the scheduler's thread only.

#include <memory>

#include "vexo_api/connect/connect_services.h"
#include "vexo_client_contracts/operator/operator_profile_repository.h"
#include "vexo_client_services/vexo_repository_core.h"

namespace vexo {

class VexoApiOperatorProfileRepository : public OperatorProfileRepository {
public:
    VexoApiOperatorProfileRepository(async::Scheduler &scheduler,
                                     std::shared_ptr<api::ConnectCallTransport> transport,
                                     async::Duration requestTimeout);

    async::Future<VexoClientResult<OperatorProfile>> loadProfile() override;
    async::Future<void> close() override { return core_.close(); }
    bool isClosed() const { return core_.isClosed(); }

private:
    VexoRepositoryCore core_;
    api::OperatorServiceClient operators_;
};

}  // namespace vexo
