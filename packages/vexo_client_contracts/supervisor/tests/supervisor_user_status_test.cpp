// The status a supervisor sets: its wire numbers and text forms, the command's factory, and the
// status-change failure form.
#include "vexo_client_contracts/supervisor/supervisor_user_status.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using Status = SupervisorUserStatus;

TEST(SupervisorUserStatus, EachStatusHasItsWireNumberAndTextForm) {
    struct Case {
        Status status;
        int wire;
        const char *text;
    };
    for (const Case &c : std::initializer_list<Case>{
             {Status::available, 1, "SupervisorUserStatus.available"},
             {Status::onBreak, 3, "SupervisorUserStatus.onBreak"},
             {Status::notDisturb, 4, "SupervisorUserStatus.notDisturb"},
             {Status::blocked, 5, "SupervisorUserStatus.blocked"},
             {Status::offline, 6, "SupervisorUserStatus.offline"},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(supervisorUserStatusWire(c.status), c.wire);
        EXPECT_EQ(clientEnumText(c.status), c.text);
    }
}

TEST(SupervisorUserStatusCommand, TheFactoryTrimsTheIdAndGivesNoCommentAndNoMeta) {
    const auto command = SupervisorUserStatusCommand::create(QStringLiteral("  a "), Status::blocked);
    EXPECT_EQ(command.userId(), "a");
    EXPECT_EQ(command.status(), Status::blocked);
    EXPECT_FALSE(command.comment().has_value());
    EXPECT_TRUE(command.meta().isEmpty());
}

TEST(SupervisorUserStatusCommand, ABlankIdIsRefused) {
    try {
        SupervisorUserStatusCommand::create(QStringLiteral(" \t "), Status::available);
        FAIL() << "nothing thrown";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.name(), QStringLiteral("userId"));
        EXPECT_EQ(error.message(), "Must not be empty.");
    }
}

TEST(SupervisorStatusChangeFailure, CarriesItsFixedFieldsTheFlagAndTheRequestIdWhenGiven) {
    struct Case {
        const char *name;
        VexoClientFailure failure;
        bool applied;
        std::optional<QString> correlationId;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"flag left out",
              supervisorStatusChangeFailure(QStringLiteral("backend_failed"), QStringLiteral("Ошибка")),
              false, std::nullopt},
             {"applied, with a request id",
              supervisorStatusChangeFailure(QStringLiteral("delivery_failed"), QStringLiteral("Ошибка"), true,
                                            QStringLiteral("req-7")),
              true, QStringLiteral("req-7")},
         }) {
        SCOPED_TRACE(c.name);
        const VexoClientFailure &failure = c.failure;
        EXPECT_THAT(failure.code().toStdString(), ::testing::StartsWith("supervisor.status_"));
        EXPECT_EQ(failure.message(), "Ошибка");
        EXPECT_EQ(failure.operation(), "supervisor.departments.change_user_status");
        EXPECT_EQ(failure.source(), "supervisor_departments");
        EXPECT_EQ(failure.retryability(), VexoClientFailureRetryability::never);
        EXPECT_EQ(failure.correlationId(), c.correlationId);
        ASSERT_EQ(failure.details().size(), 1);
        ASSERT_NE(failure.details().find(QStringLiteral("backendApplied")), nullptr);
        EXPECT_EQ(failure.details().find(QStringLiteral("backendApplied"))->asBool(), c.applied);
    }
    EXPECT_EQ(supervisorStatusChangeFailure(QStringLiteral("backend_failed"), QString()).code(),
              "supervisor.status_backend_failed");
}

}  // namespace
}  // namespace vexo
