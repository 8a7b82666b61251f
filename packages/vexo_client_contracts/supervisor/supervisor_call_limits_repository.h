#pragma once

// SupervisorCallLimitsRepository: the per-operator call limits, read with the operators' current
// counts and saved as a whole. A save checks its entries in the order given and stops at the
// first bad one (an id that is not 2 to 64 ASCII letters, digits, underscores or hyphens once
// trimmed; an id seen before, ignoring case; a limit outside 0..2147483647), sending nothing; else
// it sends every trimmed id in its own letter case with its limit (absent as 0) in one call, never
// repeated. The futures never fail: every outcome is a result, the failures with source
// "supervisor_call_limits" and codes "supervisor.call_limits.<word>" ("closed" once closed).
//
//     auto limits = co_await repository->load();
//     co_await repository->save({{"u1", 5}, {"u2", std::nullopt}});
//
// Use on the scheduler's thread only.

#include <QList>

#include "platform/async/future.h"
#include "vexo_client_contracts/closable_resource.h"
#include "vexo_client_contracts/supervisor/supervisor_call_limits.h"
#include "vexo_client_contracts/vexo_client_result.h"

namespace vexo {

class SupervisorCallLimitsRepository : public ClosableResource {
public:
    virtual async::Future<VexoClientResult<SupervisorCallLimitsSnapshot>> load() = 0;
    virtual async::Future<VexoClientResult<void>> save(QList<SupervisorCallLimitEntry> limits) = 0;
};

}  // namespace vexo
