// The departments repository on virtual time, over the scripted transport: the department list,
// the status change request, its failures and close.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "vexo_api/connect/refused_stream_retry.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_departments_repository.h"
#include "vexo_client_services/testing/scripted_transport.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using api::ConnectCode;
using api::ConnectException;
using testing::ScriptedTransport;
using Retry = VexoClientFailureRetryability;
using ::vexo::v1alpha6::MonitorServiceListDepartmentsResponse;
using ::vexo::v1alpha6::SupervisorServiceSetUserStatusRequest;
using ::vexo::v1alpha6::SupervisorServiceSetUserStatusResponse;

const QString listDepartments = QStringLiteral("/vexo.v1alpha6.MonitorService/ListDepartments");
const QString setUserStatus = QStringLiteral("/vexo.v1alpha6.SupervisorService/SetUserStatus");

std::string describe(const VexoClientFailure &failure) {
    return (failure.code() + QStringLiteral(" | ") + failure.message() + QStringLiteral(" | ") +
            failure.operation() + QStringLiteral(" | ") + clientEnumName(failure.retryability()))
        .toStdString();
}

class SupervisorDepartmentsRepositoryTest : public ::testing::Test {
protected:
    template <class T>
    VexoClientResult<T> settled(async::Future<VexoClientResult<T>> &future) {
        scheduler.flushMicrotasks();
        EXPECT_TRUE(future.hasValue());
        return future.value();
    }
    SupervisorUserStatusCommand command(const char *id, SupervisorUserStatus status) {
        return SupervisorUserStatusCommand::create(QString::fromLatin1(id), status);
    }

    async::FakeScheduler scheduler;
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>(scheduler);
    VexoApiSupervisorDepartmentsRepository repository{scheduler, transport, 15s};
};

TEST_F(SupervisorDepartmentsRepositoryTest,
       TheListIsTrimmedWithoutBlanksAndTheFirstOfCaseTwinsInServerOrder) {
    struct Case {
        std::vector<const char *> sent;
        QStringList expected;
    };
    for (const Case &c : std::initializer_list<Case>{
             {{" d1 ", "", "D1", "d2"}, {"d1", "d2"}},
             {{"B", " ", "a", "b"}, {"B", "a"}},
             {{}, {}},
         }) {
        SCOPED_TRACE(c.expected.join(u',').toStdString());
        auto load = repository.loadDepartments();
        scheduler.flushMicrotasks();
        MonitorServiceListDepartmentsResponse response;
        for (const char *id : c.sent) response.add_department_ids(id);
        transport->last(listDepartments).answer(response);
        const auto result = settled(load);
        ASSERT_TRUE(result.isSuccess()) << describe(result.failure());
        EXPECT_EQ(result.value(), c.expected);
    }
}

TEST_F(SupervisorDepartmentsRepositoryTest, OfflineIsSentAsSixWithoutClearingCallsOrAComment) {
    auto set = repository.setUserStatus(command("u_1", SupervisorUserStatus::offline));
    scheduler.flushMicrotasks();
    ASSERT_EQ(transport->count(setUserStatus), 1);
    const auto sent = transport->last(setUserStatus).requestAs<SupervisorServiceSetUserStatusRequest>();
    EXPECT_EQ(sent.user_id(), "u_1");
    EXPECT_EQ(static_cast<int>(sent.status()), 6);
    EXPECT_FALSE(sent.is_clear_calls());
    EXPECT_EQ(sent.comment(), "");
    EXPECT_TRUE(sent.meta().empty());
    transport->last(setUserStatus).answer(SupervisorServiceSetUserStatusResponse());
    EXPECT_TRUE(settled(set).isSuccess());
}

TEST_F(SupervisorDepartmentsRepositoryTest, AnIdOutsideThePatternFailsWithoutACall) {
    for (const char *id :
         {"a", "опер", "u 1", "a.b", "x123456789x123456789x123456789x123456789x123456789x123456789xxxxx"}) {
        SCOPED_TRACE(id);
        auto set = repository.setUserStatus(
            SupervisorUserStatusCommand::create(QString::fromUtf8(id), SupervisorUserStatus::available));
        const auto result = settled(set);
        ASSERT_TRUE(result.isFailure());
        EXPECT_EQ(describe(result.failure()),
                  "supervisor.departments.invalid_user_id | The operator id must contain 2 to 64 letters, "
                  "digits, underscores, or hyphens. | supervisor.departments.validate | never");
        EXPECT_EQ(result.failure().source(), "supervisor_departments");
    }
    EXPECT_EQ(transport->count(), 0);
}

TEST_F(SupervisorDepartmentsRepositoryTest, UnavailableIsSafeForTheListAndNeverForAStatusChange) {
    auto load = repository.loadDepartments();
    auto set = repository.setUserStatus(command("u1", SupervisorUserStatus::onBreak));
    scheduler.flushMicrotasks();
    transport->last(listDepartments).fail(ConnectException(ConnectCode::unavailable, QStringLiteral("down")));
    transport->last(setUserStatus).fail(ConnectException(ConnectCode::unavailable, QStringLiteral("down")));
    EXPECT_EQ(describe(settled(load).failure()),
              "supervisor.departments.unavailable | down | supervisor.departments.list | safe");
    EXPECT_EQ(describe(settled(set).failure()),
              "supervisor.departments.unavailable | down | supervisor.departments.set_user_status | never");
}

TEST_F(SupervisorDepartmentsRepositoryTest, ARefusedStatusChangeIsSentOnceMore) {
    auto set = repository.setUserStatus(command("u1", SupervisorUserStatus::notDisturb));
    scheduler.flushMicrotasks();
    transport->last(setUserStatus)
        .fail(ConnectException(ConnectCode::unknown, QStringLiteral("stream ended: ") +
                                                         QString::fromLatin1(api::notProcessedSentence)));
    scheduler.advance(1ms);
    ASSERT_EQ(transport->count(setUserStatus), 2);
    transport->last(setUserStatus).answer(SupervisorServiceSetUserStatusResponse());
    EXPECT_TRUE(settled(set).isSuccess());
}

TEST_F(SupervisorDepartmentsRepositoryTest, ACloseWhileAStatusChangeRunsAnswersClosedHoweverTheCallEnds) {
    auto cancelled = repository.setUserStatus(command("u1", SupervisorUserStatus::blocked));
    auto answered = repository.setUserStatus(command("u2", SupervisorUserStatus::blocked));
    scheduler.flushMicrotasks();
    transport->last(setUserStatus).answer(SupervisorServiceSetUserStatusResponse());
    repository.close().ignore();
    const char *closed =
        "supervisor.departments.closed | Supervisor departments repository is closed. | "
        "supervisor.departments.lifecycle | never";
    EXPECT_EQ(describe(settled(cancelled).failure()), closed);
    EXPECT_EQ(describe(settled(answered).failure()), closed);
    auto later = repository.loadDepartments();
    EXPECT_EQ(describe(settled(later).failure()), closed);
    EXPECT_EQ(transport->count(), 2);
}

TEST(SupervisorDepartmentsRepository, ATimeOutThatIsNotPositiveIsRefused) {
    async::FakeScheduler scheduler;
    auto transport = std::make_shared<ScriptedTransport>(scheduler);
    for (const auto timeout : {0us, -1us}) {
        try {
            VexoApiSupervisorDepartmentsRepository repository(scheduler, transport, timeout);
            ADD_FAILURE() << "nothing thrown";
        } catch (const ArgumentError &error) {
            EXPECT_EQ(error.name(), QStringLiteral("requestTimeout"));
            EXPECT_EQ(error.message(), "Must be positive.");
        }
    }
}

}  // namespace
}  // namespace vexo
