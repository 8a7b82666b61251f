#pragma once

// FakeSupervisorDepartmentsRepository: records every department load and status change and holds
// its answer until the test completes it; close() only marks it closed.
//
//     FakeSupervisorDepartmentsRepository repository;
//     repository.departmentLoads.back().complete(VexoClientSuccess(QStringList{"d1"}));
//     EXPECT_EQ(repository.statusChanges.back().request.userId(), "u1");
//
// Use on the scheduler's thread only.

#include <QStringList>
#include <deque>

#include "client_supervisor/testing/fake_supervisor_call.h"
#include "vexo_client_contracts/supervisor/supervisor_departments_repository.h"

namespace vexo {

class FakeSupervisorDepartmentsRepository : public SupervisorDepartmentsRepository {
public:
    async::Future<VexoClientResult<QStringList>> loadDepartments() override {
        departmentLoads.emplace_back();
        return departmentLoads.back().future();
    }
    async::Future<VexoClientResult<void>> setUserStatus(SupervisorUserStatusCommand command) override {
        return holdFakeSupervisorCall(statusChanges, std::move(command));
    }
    async::Future<void> close() override {
        closed = true;
        return async::Future<void>::completed();
    }

    std::deque<async::Completer<VexoClientResult<QStringList>>> departmentLoads;
    std::deque<FakeSupervisorCall<SupervisorUserStatusCommand, void>> statusChanges;
    bool closed = false;
};

}  // namespace vexo
