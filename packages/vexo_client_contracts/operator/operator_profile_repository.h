#pragma once

// OperatorProfileRepository: who the signed-in user is (operator service GetInfo). The future
// never fails: every outcome is a result, the failures with source "operator" and codes
// "operator.<word>" ("operator.closed" once closed).
//
//     auto profile = co_await repository->loadProfile();
//     if (profile.isSuccess()) show(profile.value().name());
//
// Use on the scheduler's thread only.

#include "platform/async/future.h"
#include "vexo_client_contracts/closable_resource.h"
#include "vexo_client_contracts/operator_profile.h"
#include "vexo_client_contracts/vexo_client_result.h"

namespace vexo {

class OperatorProfileRepository : public ClosableResource {
public:
    virtual async::Future<VexoClientResult<OperatorProfile>> loadProfile() = 0;
};

}  // namespace vexo
