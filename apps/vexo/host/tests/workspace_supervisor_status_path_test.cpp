#include "apps/vexo/host/workspace_supervisor_status_path.h"

#include <gtest/gtest.h>

#include "apps/vexo/supervisor/application_supervisor_status_coordinator.h"
#include "vexo_calling_integration/testing/calling_controller_harness.h"

namespace vexo {
namespace {

using namespace Qt::Literals::StringLiterals;

class RecordingDepartments final : public SupervisorDepartmentsRepository {
public:
    async::Future<VexoClientResult<QStringList>> loadDepartments() override {
        return async::Future<VexoClientResult<QStringList>>::completed(VexoClientSuccess(QStringList{}));
    }
    async::Future<VexoClientResult<void>> setUserStatus(SupervisorUserStatusCommand command) override {
        asked.push_back(command.userId());
        return async::Future<VexoClientResult<void>>::completed(
            VexoClientResult<void>(vexoClientSuccessWithoutValue));
    }
    async::Future<void> close() override { return async::Future<void>::completed(); }

    std::vector<QString> asked;
};

TEST(SupervisorStatusPath, OnlyTheCoordinatorOfThePagesSessionChangesAStatus) {
    testing::CallingControllerHarness h;
    h.startRegistered();
    h.makeController();
    RecordingDepartments departments;
    auto coordinator = ApplicationSupervisorStatusCoordinator::forCallingController(h.controller(), u"boss"_s,
                                                                                    {}, departments);
    const auto command = SupervisorUserStatusCommand::create(u"op_7"_s, SupervisorUserStatus::onBreak);

    const struct {
        const char *name;
        WorkspaceSupervisorStatusPath path;
    } refused[] = {
        {"another generation", {.generation = 3, .coordinator = coordinator.get()}},
        {"no session", {.coordinator = coordinator.get()}},
        {"opening", {.opening = true, .generation = 2, .coordinator = coordinator.get()}},
        {"disposed", {.disposed = true, .generation = 2, .coordinator = coordinator.get()}},
        {"no coordinator", {.generation = 2}},
    };
    for (const auto &row : refused) {
        auto result = changeSupervisorUserStatus(row.path, 2, command);
        h.flush();
        ASSERT_TRUE(result.hasValue() && result.value().isFailure()) << row.name;
        EXPECT_EQ(result.value().failure().code(), u"supervisor.status_session_unavailable"_s) << row.name;
        EXPECT_EQ(result.value().failure().source(), u"supervisor_departments"_s) << row.name;
        EXPECT_EQ(result.value().failure().operation(), u"supervisor.departments.change_user_status"_s)
            << row.name;
    }
    EXPECT_TRUE(departments.asked.empty());

    auto carried =
        changeSupervisorUserStatus({.generation = 2, .coordinator = coordinator.get()}, 2, command);
    h.flush();
    EXPECT_EQ(departments.asked, std::vector{u"op_7"_s});
    coordinator->close().ignore();
    h.flush();
}

}  // namespace
}  // namespace vexo
