#pragma once

// FakeSupervisorTasksRepository: records every call with what it was given and holds its answer
// until the test completes it; close() only marks it closed.
//
//     FakeSupervisorTasksRepository repository;
//     auto loaded = controller.refresh();
//     repository.taskLoads.back().complete(VexoClientSuccess(snapshot));
//
// Use on the scheduler's thread only.

#include <QString>
#include <QStringList>
#include <deque>

#include "client_supervisor/testing/fake_supervisor_call.h"
#include "vexo_client_contracts/supervisor/supervisor_tasks_repository.h"

namespace vexo {

class FakeSupervisorTasksRepository : public SupervisorTasksRepository {
public:
    async::Future<VexoClientResult<SupervisorTasksSnapshot>> loadTasks() override {
        taskLoads.emplace_back();
        return taskLoads.back().future();
    }
    async::Future<VexoClientResult<SupervisorTaskAgentsSnapshot>> loadAgents(QString queueId) override {
        return holdFakeSupervisorCall(agentLoads, std::move(queueId));
    }
    async::Future<VexoClientResult<SupervisorTaskEditorSnapshot>> loadEditor(QString queueId) override {
        return holdFakeSupervisorCall(editorLoads, std::move(queueId));
    }
    async::Future<VexoClientResult<SupervisorTaskGlobalAgentStatsSnapshot>> loadGlobalAgentStats(
        QStringList userIds) override {
        return holdFakeSupervisorCall(globalAgentStatsLoads, std::move(userIds));
    }
    async::Future<VexoClientResult<void>> save(SupervisorTaskSaveRequest request) override {
        return holdFakeSupervisorCall(saves, std::move(request));
    }
    async::Future<void> close() override {
        closed = true;
        return async::Future<void>::completed();
    }

    std::deque<async::Completer<VexoClientResult<SupervisorTasksSnapshot>>> taskLoads;
    std::deque<FakeSupervisorCall<QString, SupervisorTaskAgentsSnapshot>> agentLoads;
    std::deque<FakeSupervisorCall<QString, SupervisorTaskEditorSnapshot>> editorLoads;
    std::deque<FakeSupervisorCall<QStringList, SupervisorTaskGlobalAgentStatsSnapshot>> globalAgentStatsLoads;
    std::deque<FakeSupervisorCall<SupervisorTaskSaveRequest, void>> saves;
    bool closed = false;
};

}  // namespace vexo
