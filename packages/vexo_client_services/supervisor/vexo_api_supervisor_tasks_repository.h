#pragma once

// VexoApiSupervisorTasksRepository: the tasks over the queue service and, for the editor's
// department list, the monitor service, one transport under both, on the common request pattern
// (vexo_repository_core.h) with these choices:
//   - every call, the saves too, goes through the refused-stream retry under a deadline of its own;
//   - closed is checked before each operation and after every call, and once closed no further
//     call is made;
//   - errors map by the tasks class as they are, also once closed, so a call that close cuts off
//     answers "supervisor.tasks.canceled" with the close reason; no mutation flag: a save refused
//     as unavailable is as safe to repeat as a read;
//   - loadAgents and loadEditor trim the queue id and answer "supervisor.tasks.invalid_queue_id"
//     for a blank one, save answers "supervisor.tasks.invalid_agent_settings" for a priority or
//     plan outside 0-2147483647, both without a call;
//   - save runs SaveSettings, then SaveAgentSettings; a failure of the second carries the
//     detail "settings_saved" true.
// Durations go to the wire as whole seconds and the remaining microseconds as nanoseconds; the
// optional settings are sent only when present. The snapshots are stamped with the scheduler's
// time in UTC.
//
//     VexoApiSupervisorTasksRepository tasks(scheduler, transport, 15s);
//     auto editor = co_await tasks.loadEditor(QStringLiteral(" q1 "));
//
// Use on the scheduler's thread only.

#include <functional>
#include <memory>

#include "vexo_api/connect/connect_services.h"
#include "vexo_client_contracts/supervisor/supervisor_tasks_repository.h"
#include "vexo_client_services/vexo_repository_core.h"

namespace vexo {

class VexoApiSupervisorTasksRepository : public SupervisorTasksRepository {
public:
    VexoApiSupervisorTasksRepository(async::Scheduler &scheduler,
                                     std::shared_ptr<api::ConnectCallTransport> transport,
                                     async::Duration requestTimeout);

    async::Future<VexoClientResult<SupervisorTasksSnapshot>> loadTasks() override;
    async::Future<VexoClientResult<SupervisorTaskAgentsSnapshot>> loadAgents(QString queueId) override;
    async::Future<VexoClientResult<SupervisorTaskEditorSnapshot>> loadEditor(QString queueId) override;
    async::Future<VexoClientResult<SupervisorTaskGlobalAgentStatsSnapshot>> loadGlobalAgentStats(
        QStringList userIds) override;
    async::Future<VexoClientResult<void>> save(SupervisorTaskSaveRequest request) override;

    async::Future<void> close() override { return core_->close(); }
    bool isClosed() const { return core_->isClosed(); }

private:
    static async::Future<VexoClientResult<SupervisorTaskEditorSnapshot>> editorSteps(
        std::shared_ptr<VexoRepositoryCore> core, api::QueueServiceClient queues,
        api::MonitorServiceClient monitor, QString queueId);
    static async::Future<VexoClientResult<void>> saveSteps(std::shared_ptr<VexoRepositoryCore> core,
                                                           api::QueueServiceClient queues,
                                                           SupervisorTaskSaveRequest request);

    std::function<DateTime()> clock_;
    // Shared with the operations of several steps, which may outlive the repository.
    std::shared_ptr<VexoRepositoryCore> core_;
    api::QueueServiceClient queues_;
    api::MonitorServiceClient monitor_;
};

}  // namespace vexo
