#pragma once

// OperatorStatisticsRepository: the operator's call and status totals for an interval. The
// future never fails: every outcome is a result, the failures with source "operator" and codes
// "operator.<word>" ("operator.statistics_closed" once closed).
//
//     auto read = co_await repository->load({.start = from, .end = to});
//
// Use on the scheduler's thread only.

#include "platform/async/future.h"
#include "vexo_client_contracts/closable_resource.h"
#include "vexo_client_contracts/operator/operator_statistics.h"
#include "vexo_client_contracts/vexo_client_result.h"

namespace vexo {

class OperatorStatisticsRepository : public ClosableResource {
public:
    virtual async::Future<VexoClientResult<OperatorStatisticsSnapshot>> load(
        OperatorStatisticsInterval interval) = 0;
};

}  // namespace vexo
