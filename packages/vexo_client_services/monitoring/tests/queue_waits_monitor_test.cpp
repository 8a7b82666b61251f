// The queue-waits watch on virtual time over the scripted transport: the recovery sequence and
// its exhaustion, the back-off resets, the counts on breaks, opens and responses, and the lease
// that waits for the previous one's close.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo/v1alpha6/monitor_service.pb.h"
#include "vexo_api/connect/connect_exception.h"
#include "vexo_client_services/monitoring/vexo_api_queue_waits_monitor.h"
#include "vexo_client_services/testing/scripted_transport.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using ::vexo::api::ConnectCode;
using ::vexo::api::ConnectException;
using ::vexo::testing::ScriptedTransport;
using ::vexo::v1alpha6::MonitorServiceWatchQueueWaitsRequest;
using ::vexo::v1alpha6::MonitorServiceWatchQueueWaitsResponse;

const QString watchQueueWaits = QStringLiteral("/vexo.v1alpha6.MonitorService/WatchQueueWaits");

MonitorServiceWatchQueueWaitsResponse waits(const std::string &queueId, int count) {
    MonitorServiceWatchQueueWaitsResponse response;
    response.set_queue_id(queueId);
    response.set_count(count);
    return response;
}

qint64 millis(Duration duration) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

// One monitor and lease on a fresh virtual clock, the lease's snapshots written as lines.
struct Rig {
    Rig() {
        lease = monitor.openLease();
        subscription =
            lease->snapshots().listen([this](const QueueWaitsSnapshot &s) { snapshots.push_back(s); });
    }
    ~Rig() {
        monitor.close().ignore();
        scheduler.runUntilIdle();
    }

    void select(const QStringList &ids) {
        lease->updateSelection(QueueWaitsSelection(ids)).ignore();
        scheduler.flushMicrotasks();
    }
    ScriptedTransport::Call &stream() { return transport->last(watchQueueWaits); }
    void failStream(ConnectCode code = ConnectCode::unavailable) {
        stream().fail(ConnectException(code, QStringLiteral("down")));
        scheduler.flushMicrotasks();
    }
    const QueueWaitsSnapshot &last() const { return snapshots.back(); }
    // "<connecting|live|idle> attempt N [exhausted] at Tms"
    QString line(const QueueWaitsSnapshot &s) const {
        QString state = s.connecting() ? QStringLiteral("connecting")
                        : s.live()     ? QStringLiteral("live")
                                       : QStringLiteral("idle");
        QString text = state + QStringLiteral(" attempt %1").arg(s.recoveryAttempt());
        if (s.recoveryExhausted()) text += QStringLiteral(" exhausted");
        return text;
    }

    async::FakeScheduler scheduler;
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>(scheduler);
    VexoApiQueueWaitsMonitor monitor{scheduler, transport};
    std::shared_ptr<QueueWaitsLease> lease;
    std::vector<QueueWaitsSnapshot> snapshots;
    async::StreamSubscription subscription;
};

TEST(QueueWaitsMonitor, FiveFailedReconnectsWaitOneToSixteenSecondsThenRecoveryIsExhaustedUntilRestarted) {
    Rig rig;
    rig.select({QStringLiteral("q1")});
    ASSERT_EQ(rig.transport->count(watchQueueWaits), 1);
    EXPECT_EQ(rig.line(rig.last()), "live attempt 0");
    rig.failStream();

    std::vector<QString> connecting;
    for (const Duration delay : std::vector<Duration>{1s, 2s, 4s, 8s, 16s}) {
        const int made = rig.transport->count(watchQueueWaits);
        rig.scheduler.advance(delay - 1ms);
        ASSERT_EQ(rig.transport->count(watchQueueWaits), made) << millis(delay);
        rig.scheduler.advance(1ms);
        ASSERT_EQ(rig.transport->count(watchQueueWaits), made + 1) << millis(delay);
        // The snapshot the retry published before its stream was kept.
        connecting.push_back(rig.line(rig.snapshots[rig.snapshots.size() - 2]));
        rig.failStream();
        EXPECT_TRUE(rig.last().failure()) << millis(delay);
    }
    EXPECT_EQ(connecting,
              (std::vector<QString>{"connecting attempt 1", "connecting attempt 2", "connecting attempt 3",
                                    "connecting attempt 4", "connecting attempt 5"}));
    EXPECT_EQ(rig.line(rig.last()), "idle attempt 5 exhausted");
    ASSERT_TRUE(rig.last().failure());
    EXPECT_EQ(rig.last().failure()->code(), "monitor.queue_waits_unavailable");
    rig.scheduler.advance(10min);
    EXPECT_EQ(rig.transport->count(watchQueueWaits), 6);

    rig.lease->restartRecovery().ignore();
    rig.scheduler.flushMicrotasks();
    ASSERT_EQ(rig.transport->count(watchQueueWaits), 7);
    EXPECT_EQ(rig.line(rig.last()), "live attempt 0");
}

TEST(QueueWaitsMonitor, AResponseOrAStableStreamResetsTheAttemptsAndAFailureNoRetryMendsStopsThem) {
    {
        SCOPED_TRACE("a response");
        Rig rig;
        rig.select({QStringLiteral("q1")});
        rig.failStream();
        rig.scheduler.advance(1s);
        rig.failStream();
        rig.scheduler.advance(2s);
        ASSERT_EQ(rig.last().recoveryAttempt(), 2);
        rig.stream().send(waits("q1", 1));
        rig.scheduler.flushMicrotasks();
        EXPECT_EQ(rig.last().recoveryAttempt(), 0);
        rig.failStream();
        rig.scheduler.advance(999ms);
        EXPECT_EQ(rig.transport->count(watchQueueWaits), 3);
        rig.scheduler.advance(1ms);
        EXPECT_EQ(rig.transport->count(watchQueueWaits), 4);
    }
    {
        SCOPED_TRACE("30 s kept after a retry");
        Rig rig;
        rig.select({QStringLiteral("q1")});
        rig.failStream();
        rig.scheduler.advance(1s);
        ASSERT_EQ(rig.last().recoveryAttempt(), 1);
        rig.scheduler.advance(30s);
        EXPECT_EQ(rig.line(rig.last()), "live attempt 0");
        rig.failStream();
        rig.scheduler.advance(1s);
        EXPECT_EQ(rig.transport->count(watchQueueWaits), 3);
    }
    {
        SCOPED_TRACE("permission denied");
        Rig rig;
        rig.select({QStringLiteral("q1")});
        rig.failStream();
        rig.scheduler.advance(1s);
        rig.failStream(ConnectCode::permissionDenied);
        EXPECT_EQ(rig.line(rig.last()), "idle attempt 0");
        EXPECT_EQ(rig.last().failure()->code(), "monitor.queue_waits_permission_denied");
        EXPECT_EQ(rig.last().failure()->retryability(), VexoClientFailureRetryability::never);
        rig.scheduler.advance(10min);
        EXPECT_EQ(rig.transport->count(watchQueueWaits), 2);
    }
}

TEST(QueueWaitsMonitor, AStreamThatEndsIsRetriedAndAnErrorSaysHowManyQueuesWereWatched) {
    Rig rig;
    rig.select({QStringLiteral("q1"), QStringLiteral("q2")});
    rig.stream().end();
    rig.scheduler.flushMicrotasks();
    EXPECT_EQ(rig.line(rig.last()), "connecting attempt 0");
    ASSERT_TRUE(rig.last().failure());
    EXPECT_EQ(rig.last().failure()->code(), "monitor.queue_waits_stream_ended");
    EXPECT_EQ(rig.last().failure()->message(), "Queue-waits stream ended unexpectedly.");
    EXPECT_EQ(rig.last().failure()->retryability(), VexoClientFailureRetryability::safe);
    EXPECT_EQ(rig.last().failure()->operation(), "monitor.queue_waits.watch");
    EXPECT_EQ(rig.last().failure()->source(), "monitor");
    EXPECT_TRUE(rig.last().failure()->details().empty());
    rig.scheduler.advance(1s);
    ASSERT_EQ(rig.transport->count(watchQueueWaits), 2);
    rig.stream().fail(StateError(QStringLiteral("broken frame")));
    rig.scheduler.flushMicrotasks();
    EXPECT_EQ(rig.line(rig.last()), "idle attempt 0");
    EXPECT_EQ(rig.last().failure()->code(), "monitor.queue_waits_unexpected");
    EXPECT_EQ(rig.last().failure()->retryability(), VexoClientFailureRetryability::never);
    EXPECT_EQ(*rig.last().failure()->details().find(QStringLiteral("queueCount")), value::Value(2));
}

TEST(QueueWaitsMonitor, CountsDropToZeroOnEveryBreakAndOpenAndOnlySelectedQueuesCount) {
    Rig rig;
    rig.select({QStringLiteral(" Q1 "), QStringLiteral("q2")});
    EXPECT_THAT(rig.stream().requestAs<MonitorServiceWatchQueueWaitsRequest>().queue_ids(),
                ::testing::ElementsAre("q1", "q2"));
    rig.stream().send(waits(" Q1 ", 4));
    rig.stream().send(waits("q2", -3));
    rig.stream().send(waits("q9", 7));
    rig.scheduler.flushMicrotasks();
    EXPECT_EQ(rig.lease->waitingCount(QStringLiteral(" Q1 ")), 4);
    EXPECT_EQ(rig.lease->waitingCount(QStringLiteral("q2")), 0);
    EXPECT_EQ(rig.lease->waitingCount(QStringLiteral("q9")), 0);
    EXPECT_EQ(rig.last().changedQueueId(), QStringLiteral("q2"));
    EXPECT_EQ(rig.last().changedCount(), 0);
    const qint64 revision = rig.last().revision();
    rig.stream().send(waits("Q9", 7));
    rig.scheduler.flushMicrotasks();
    EXPECT_EQ(rig.last().revision(), revision);  // nothing published for a queue outside the selection

    rig.failStream();
    EXPECT_EQ(rig.lease->waitingCount(QStringLiteral("q1")), 0);
    rig.scheduler.advance(1s);
    rig.stream().send(waits("q1", 2));
    rig.scheduler.flushMicrotasks();
    EXPECT_EQ(rig.lease->waitingCount(QStringLiteral("q1")), 2);
    rig.select({QStringLiteral("q1")});
    EXPECT_EQ(rig.lease->waitingCount(QStringLiteral("q1")), 0);
}

TEST(QueueWaitsMonitor, ASecondLeaseOpensItsStreamOnlyAfterTheFirstHasClosed) {
    Rig rig;
    rig.select({QStringLiteral("q1")});
    ASSERT_EQ(rig.transport->count(watchQueueWaits), 1);
    bool firstDone = false;
    auto firstSnapshots = rig.lease->snapshots().listen([](const QueueWaitsSnapshot &) {}, nullptr,
                                                        [&firstDone] { firstDone = true; });
    // What the first lease's close had finished when the second lease's stream was asked for.
    std::optional<bool> firstClosedAtSecondCall;
    rig.transport->respond(watchQueueWaits,
                           [&](ScriptedTransport::Call &) { firstClosedAtSecondCall = firstDone; });

    auto second = rig.monitor.openLease();
    second->updateSelection(QueueWaitsSelection({QStringLiteral("q2")})).ignore();
    rig.scheduler.flushMicrotasks();
    ASSERT_EQ(rig.transport->count(watchQueueWaits), 2);
    EXPECT_EQ(firstClosedAtSecondCall, true);
    EXPECT_TRUE(rig.transport->callsTo(watchQueueWaits)[0]->isCancelled());
    EXPECT_THAT(rig.stream().requestAs<MonitorServiceWatchQueueWaitsRequest>().queue_ids(),
                ::testing::ElementsAre("q2"));
    // The first lease is closed and ignores what it is asked.
    rig.lease->updateSelection(QueueWaitsSelection({QStringLiteral("q3")})).ignore();
    rig.scheduler.flushMicrotasks();
    EXPECT_EQ(rig.transport->count(watchQueueWaits), 2);

    rig.monitor.close().ignore();
    rig.scheduler.flushMicrotasks();
    EXPECT_TRUE(rig.transport->callsTo(watchQueueWaits)[1]->isSettled());
    EXPECT_THROW(rig.monitor.openLease(), StateError);
}

}  // namespace
}  // namespace vexo
