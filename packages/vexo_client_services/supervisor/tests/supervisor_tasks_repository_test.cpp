// The tasks repository on virtual time over the scripted transport: the closed check after every
// call of the editor and the save, each call's own deadline, and the refused-stream retry of the
// second save call.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_api/connect/connect_exception.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_tasks_repository.h"
#include "vexo_client_services/testing/scripted_transport.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using api::ConnectCode;
using api::ConnectException;
using testing::ScriptedTransport;
using Retry = VexoClientFailureRetryability;
namespace wire = ::vexo::v1alpha6;

const QString getSettings = QStringLiteral("/vexo.v1alpha6.QueueService/GetSettings");
const QString listAgentSettings = QStringLiteral("/vexo.v1alpha6.QueueService/ListAgentSettings");
const QString saveSettings = QStringLiteral("/vexo.v1alpha6.QueueService/SaveSettings");
const QString saveAgentSettings = QStringLiteral("/vexo.v1alpha6.QueueService/SaveAgentSettings");

class TasksRepository : public ::testing::Test {
protected:
    template <class T>
    VexoClientResult<T> settled(async::Future<VexoClientResult<T>> &future) {
        scheduler.flushMicrotasks();
        EXPECT_TRUE(future.hasValue()) << "the result is pending or failed";
        return future.value();
    }

    static SupervisorTaskSaveRequest someSave() {
        return SupervisorTaskSaveRequest("q1", SupervisorTaskSettings({.title = "T"}),
                                         {{"a1", {.priority = 1}}});
    }

    async::FakeScheduler scheduler;
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>(scheduler);
    VexoApiSupervisorTasksRepository repository{scheduler, transport, 15s};
};

TEST_F(TasksRepository, AnEditorClosedAfterItsFirstAnswerIsClosedAndMakesNoFurtherCall) {
    auto editor = repository.loadEditor(QStringLiteral("q1"));
    scheduler.flushMicrotasks();
    wire::QueueServiceGetSettingsResponse response;
    response.mutable_settings()->set_title("T");
    transport->last(getSettings).answer(response);
    repository.close().ignore();
    const auto result = settled(editor);
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.failure().code(), "supervisor.tasks.closed");
    EXPECT_EQ(result.failure().message(), "Supervisor tasks repository is closed.");
    EXPECT_EQ(result.failure().operation(), "supervisor.tasks.lifecycle");
    EXPECT_EQ(transport->count(listAgentSettings), 0);
}

TEST_F(TasksRepository, ASaveClosedAfterTheSettingsAreStoredNeverSendsTheAgents) {
    auto saved = repository.save(someSave());
    scheduler.flushMicrotasks();
    transport->last(saveSettings).answer(wire::QueueServiceSaveSettingsResponse());
    repository.close().ignore();
    const auto result = settled(saved);
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.failure().code(), "supervisor.tasks.closed");
    EXPECT_EQ(transport->count(saveAgentSettings), 0);
}

TEST_F(TasksRepository, EachSaveCallHasItsOwnDeadlineAndTheSecondIsRetriedOnARefusedStream) {
    auto saved = repository.save(someSave());
    scheduler.flushMicrotasks();
    scheduler.advance(10s);
    transport->last(saveSettings).answer(wire::QueueServiceSaveSettingsResponse());
    scheduler.flushMicrotasks();
    ASSERT_EQ(transport->count(saveAgentSettings), 1);
    transport->last(saveAgentSettings)
        .fail(ConnectException(ConnectCode::unknown,
                               "This stream was not processed and can therefore be retried"));
    scheduler.advance(0ms);
    ASSERT_EQ(transport->count(saveAgentSettings), 2);
    const auto users =
        transport->last(saveAgentSettings).requestAs<wire::QueueServiceSaveAgentSettingsRequest>();
    EXPECT_EQ(users.users().at("a1").priority(), 1);
    // The retried call's deadline counts from its own start, not from the save's.
    scheduler.advance(15s - 1us);
    EXPECT_FALSE(saved.isCompleted());
    scheduler.advance(1us);
    const auto result = settled(saved);
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.failure().code(), "supervisor.tasks.deadline_exceeded");
    EXPECT_EQ(result.failure().message(), "Supervisor task request timed out.");
    EXPECT_EQ(result.failure().operation(), "supervisor.tasks.save_agents");
    EXPECT_EQ(result.failure().retryability(), Retry::safe);
    EXPECT_EQ(*result.failure().details().find(QStringLiteral("settings_saved")), value::Value(true));
}

}  // namespace
}  // namespace vexo
