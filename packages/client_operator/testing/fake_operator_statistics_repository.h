#pragma once

// FakeOperatorStatisticsRepository: holds every load until the test answers it, and records the
// interval each asked for, in order.
//
//     FakeOperatorStatisticsRepository repository;
//     ... repository.loads[0].answer.complete(VexoClientSuccess(snapshot));
//
// Use on the scheduler's thread only.

#include <deque>

#include "platform/async/future.h"
#include "vexo_client_contracts/operator/operator_statistics_repository.h"

namespace vexo {

class FakeOperatorStatisticsRepository : public OperatorStatisticsRepository {
public:
    struct Load {
        OperatorStatisticsInterval interval;
        async::Completer<VexoClientResult<OperatorStatisticsSnapshot>> answer = {};
    };

    async::Future<VexoClientResult<OperatorStatisticsSnapshot>> load(
        OperatorStatisticsInterval interval) override {
        loads.push_back({interval});
        return loads.back().answer.future();
    }
    async::Future<void> close() override { return async::Future<void>::completed(); }

    std::deque<Load> loads;
};

}  // namespace vexo
