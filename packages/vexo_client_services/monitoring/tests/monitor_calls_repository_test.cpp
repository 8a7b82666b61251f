// The active-calls repository on virtual time: the id check before any call, the closed answer,
// the deadline reason, and a call the mapper refuses failing the whole answer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo/v1alpha6/monitor_service.pb.h"
#include "vexo_client_services/monitoring/vexo_api_monitor_calls_repository.h"
#include "vexo_client_services/testing/scripted_transport.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using ::vexo::testing::ScriptedTransport;
using ::vexo::v1alpha6::MonitorServiceListUserActiveCallsRequest;
using ::vexo::v1alpha6::MonitorServiceListUserActiveCallsResponse;

const QString listCalls = QStringLiteral("/vexo.v1alpha6.MonitorService/ListUserActiveCalls");

struct Rig {
    ~Rig() {
        repository.close().ignore();
        scheduler.runUntilIdle();
    }
    const VexoClientFailure &failureOf(async::Future<VexoClientResult<QList<ClientMonitoredCall>>> &future) {
        scheduler.flushMicrotasks();
        EXPECT_TRUE(future.isCompleted());
        EXPECT_TRUE(future.value().isFailure());
        return future.value().failure();
    }

    async::FakeScheduler scheduler;
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>(scheduler);
    VexoApiMonitorCallsRepository repository{scheduler, transport, 15s};
};

TEST(MonitorCallsRepository, ABlankUserIdIsRefusedWithoutACallAndTheIdIsSentTrimmed) {
    Rig rig;
    auto refused = rig.repository.listUserActiveCalls(QStringLiteral("   "));
    const VexoClientFailure &failure = rig.failureOf(refused);
    EXPECT_EQ(failure.code(), QStringLiteral("monitor.invalid_user_id"));
    EXPECT_EQ(failure.message(), QStringLiteral("The monitored user id must not be empty."));
    EXPECT_EQ(failure.operation(), QStringLiteral("monitor.list_user_active_calls"));
    EXPECT_EQ(failure.retryability(), VexoClientFailureRetryability::never);
    EXPECT_EQ(rig.transport->count(), 0);

    auto listed = rig.repository.listUserActiveCalls(QStringLiteral(" U1 "));
    ASSERT_EQ(rig.transport->count(listCalls), 1);
    EXPECT_EQ(rig.transport->last().requestAs<MonitorServiceListUserActiveCallsRequest>().user_id(), "U1");
    rig.transport->last().answer(MonitorServiceListUserActiveCallsResponse());
    rig.scheduler.flushMicrotasks();
    ASSERT_TRUE(listed.isCompleted());
    EXPECT_TRUE(listed.value().isSuccess());
}

TEST(MonitorCallsRepository, FailuresOfTheCallMapWithTheMonitorPrefix) {
    struct Case {
        const char *name;
        std::function<void(Rig &)> act;
        const char *code;
        const char *message;
    };
    const std::vector<Case> cases{
        {"no answer within the time-out", [](Rig &rig) { rig.scheduler.advance(15s); },
         "monitor.deadline_exceeded", "Monitor active calls request timed out."},
        {"a call without id",
         [](Rig &rig) {
             MonitorServiceListUserActiveCallsResponse response;
             response.add_calls()->set_call_id("c1");
             response.add_calls()->set_call_id(" ");
             rig.transport->last().answer(response);
         },
         "monitor.unexpected", nullptr},
        {"closed while waiting", [](Rig &rig) { rig.repository.close().ignore(); }, "monitor.canceled",
         "Monitor active calls repository closed."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        auto listed = rig.repository.listUserActiveCalls(QStringLiteral("u1"));
        c.act(rig);
        const VexoClientFailure &failure = rig.failureOf(listed);
        EXPECT_EQ(failure.code(), QString::fromLatin1(c.code));
        if (c.message) {
            EXPECT_EQ(failure.message(), QString::fromLatin1(c.message));
        }
        EXPECT_EQ(failure.source(), QStringLiteral("monitor"));
    }
    Rig closed;
    closed.repository.close().ignore();
    auto after = closed.repository.listUserActiveCalls(QStringLiteral("u1"));
    EXPECT_EQ(closed.failureOf(after).code(), QStringLiteral("monitor.closed"));
    EXPECT_EQ(closed.transport->count(), 0);
}

}  // namespace
}  // namespace vexo
