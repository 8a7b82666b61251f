#pragma once

// SupervisorTasksRepository: the tasks of the supervisor's tasks pages: the list with its
// counters, the agents of one task, the editor's settings with the per-agent settings and the
// departments the supervisor may monitor, every candidate agent's statistics over all tasks, and
// the save of one task. The futures never fail: every outcome is a result, the failures with
// source "supervisor_tasks" and codes "supervisor.tasks.<word>" ("supervisor.tasks.closed" once
// closed, "supervisor.tasks.invalid_queue_id" for a blank queue id and
// "supervisor.tasks.invalid_agent_settings" for a priority or plan outside 0-2147483647, both
// without a call).
//
// The save stores the settings first and then the agent settings; a failure of the second step
// has operation "supervisor.tasks.save_agents" and the detail "settings_saved" true, since the
// settings are stored by then.
//
//     auto editor = co_await repository->loadEditor(QStringLiteral(" q1 "));
//     co_await repository->save(SupervisorTaskSaveRequest("q1", settings, agentSettings));
//
// Operations may overlap; none is serialised. Use on the scheduler's thread only.

#include <QString>
#include <QStringList>

#include "platform/async/future.h"
#include "vexo_client_contracts/closable_resource.h"
#include "vexo_client_contracts/supervisor/supervisor_tasks.h"
#include "vexo_client_contracts/vexo_client_result.h"

namespace vexo {

class SupervisorTasksRepository : public ClosableResource {
public:
    virtual async::Future<VexoClientResult<SupervisorTasksSnapshot>> loadTasks() = 0;
    virtual async::Future<VexoClientResult<SupervisorTaskAgentsSnapshot>> loadAgents(QString queueId) = 0;
    virtual async::Future<VexoClientResult<SupervisorTaskEditorSnapshot>> loadEditor(QString queueId) = 0;
    // The ids are trimmed, lower-cased and sent once each, sorted; none left answers an empty
    // snapshot without a call.
    virtual async::Future<VexoClientResult<SupervisorTaskGlobalAgentStatsSnapshot>> loadGlobalAgentStats(
        QStringList userIds) = 0;
    virtual async::Future<VexoClientResult<void>> save(SupervisorTaskSaveRequest request) = 0;
};

}  // namespace vexo
