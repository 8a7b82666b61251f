#pragma once

// FakeSupervisorGroupNumbersRepository: records every call with what it was given and holds its
// answer until the test completes it; close() only marks it closed.
//
//     FakeSupervisorGroupNumbersRepository repository;
//     auto loaded = controller.refresh();
//     repository.groupLoads.back().complete(VexoClientSuccess(snapshot));
//     repository.agentLoads.back().answer.complete(VexoClientSuccess(agents));
//
// Use on the scheduler's thread only.

#include <QString>
#include <deque>

#include "client_supervisor/testing/fake_supervisor_call.h"
#include "vexo_client_contracts/supervisor/supervisor_group_numbers_repository.h"

namespace vexo {

class FakeSupervisorGroupNumbersRepository : public SupervisorGroupNumbersRepository {
public:
    async::Future<VexoClientResult<SupervisorGroupNumbersSnapshot>> loadGroupNumbers() override {
        groupLoads.emplace_back();
        return groupLoads.back().future();
    }
    async::Future<VexoClientResult<SupervisorGroupNumberAgentsSnapshot>> loadAgents(
        QString queueId) override {
        return holdFakeSupervisorCall(agentLoads, std::move(queueId));
    }
    async::Future<void> close() override {
        closed = true;
        return async::Future<void>::completed();
    }

    std::deque<async::Completer<VexoClientResult<SupervisorGroupNumbersSnapshot>>> groupLoads;
    std::deque<FakeSupervisorCall<QString, SupervisorGroupNumberAgentsSnapshot>> agentLoads;
    bool closed = false;
};

}  // namespace vexo
