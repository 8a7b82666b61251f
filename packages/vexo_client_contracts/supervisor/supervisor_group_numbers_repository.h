#pragma once

// SupervisorGroupNumbersRepository: every group number with its live counters, and the agents of
// one group number. loadAgents trims the queue id, refuses one that is not 2 to 64 ASCII letters,
// digits, underscores or hyphens without a call, and refuses an answer that names another queue
// (letter case counts); an answer without a queue id belongs to the one asked for. The futures
// never fail: every outcome is a result, the failures with source "supervisor_group_numbers" and
// codes "supervisor.group_numbers.<word>" ("closed" once closed).
//
//     auto groups = co_await repository->loadGroupNumbers();
//     auto agents = co_await repository->loadAgents(" q1 ");
//
// Use on the scheduler's thread only.

#include <QString>

#include "platform/async/future.h"
#include "vexo_client_contracts/closable_resource.h"
#include "vexo_client_contracts/supervisor/supervisor_group_numbers.h"
#include "vexo_client_contracts/vexo_client_result.h"

namespace vexo {

class SupervisorGroupNumbersRepository : public ClosableResource {
public:
    virtual async::Future<VexoClientResult<SupervisorGroupNumbersSnapshot>> loadGroupNumbers() = 0;
    virtual async::Future<VexoClientResult<SupervisorGroupNumberAgentsSnapshot>> loadAgents(
        QString queueId) = 0;
};

}  // namespace vexo
