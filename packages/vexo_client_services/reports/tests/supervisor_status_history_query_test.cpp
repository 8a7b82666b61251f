// The status-history query on virtual time over the scripted transport: the pending failures of
// open, the cap, the scope check, the deadline, quiet closes, the request and the record mapping.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/testing/future_matchers.h"
#include "testing/support/qt_printers.h"
#include "testing/support/thrown_errors.h"
#include "vexo/report/v1beta2/log_statuses_request.pb.h"
#include "vexo_api/connect/connect_exception.h"
#include "vexo_api/connect/connect_signals.h"
#include "vexo_api/proto/wire_time.h"
#include "vexo_client_services/reports/report_repository_factories.h"
#include "vexo_client_services/reports/tests/report_test_rig.h"
#include "vexo_client_services/reports/vexo_api_supervisor_call_history_repository.h"
#include "vexo_client_services/reports/vexo_api_supervisor_status_history_repository.h"

namespace vexo {
namespace {

using namespace reports_test;
using ::vexo::api::ConnectCode;
using ::vexo::api::ConnectException;
using ::vexo::async::testing::Completes;
using ::vexo::async::testing::IsPending;
using ::vexo::testing::ScriptedTransport;
namespace wire = ::vexo::report::v1beta2;

using Log = ResultLog<SupervisorStatusHistoryChunk>;

struct Rig {
    ~Rig() {
        repository->close().ignore();
        scheduler.runUntilIdle();
    }

    SupervisorStatusHistoryFilter filter(QStringList ids = {"u1"}, Duration startAgo = 24h) const {
        return SupervisorStatusHistoryFilter(scheduler.now().add(-startAgo), scheduler.now().add(1h), ids);
    }

    std::shared_ptr<SupervisorStatusHistoryQuery> started(Log &log, const SupervisorStatusHistoryFilter &f) {
        auto query = repository->open(f);
        log.listenTo(query->results());
        scheduler.flushMicrotasks();
        return query;
    }
    std::shared_ptr<SupervisorStatusHistoryQuery> started(Log &log) { return started(log, filter()); }

    ScriptedTransport::Call &call() { return transport->last(logStatusesPath); }

    async::FakeScheduler scheduler;
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>(scheduler);
    std::shared_ptr<VexoApiSupervisorStatusHistoryRepository> repository =
        std::make_shared<VexoApiSupervisorStatusHistoryRepository>(scheduler, transport, 120s);
};

TEST(SupervisorStatusHistoryQueryTest, ProblemsFoundAtOpenArriveAsTheOneResultWithoutACall) {
    struct Case {
        const char *code;
        const char *message;
        bool closeFirst;
        QStringList ids;
        Duration startAgo;
    };
    const Case cases[]{
        {"supervisor.status_history.closed", "The status history repository is closed.", true, {"u1"}, 24h},
        {"supervisor.status_history.invalid_start",
         "The report start must be in the past.",
         false,
         {"u1"},
         -1s},
        {"supervisor.status_history.invalid_user_id", "An operator ID is invalid.", false, {"u1", "u"}, 24h},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        Rig rig;
        if (c.closeFirst) rig.repository->close().ignore();
        Log log;
        rig.started(log, rig.filter(c.ids, c.startAgo));
        EXPECT_EQ(log.events,
                  (QStringList{QStringLiteral("failure ") + QString::fromLatin1(c.code), "done"}));
        EXPECT_EQ(log.failures.at(0).message(), c.message);
        EXPECT_EQ(log.failures.at(0).operation(), "supervisor.status_history.open");
        EXPECT_EQ(log.failures.at(0).source(), "supervisor_status_history");
        EXPECT_EQ(rig.transport->count(), 0);
        EXPECT_EQ(rig.repository->runningCount(), 0u);
    }
}

TEST(SupervisorStatusHistoryQueryTest, SixThousandRecordsInOneResponseGiveOneChunkOf5000AndTheEnd) {
    Rig rig;
    Log log;
    rig.started(log);
    rig.call().send(statusesResponse(6000));
    rig.scheduler.flushMicrotasks();
    EXPECT_EQ(log.events, (QStringList{"chunk 5000", "done"}));
    EXPECT_TRUE(rig.call().isSettled());
    EXPECT_EQ(rig.repository->runningCount(), 0u);
}

TEST(SupervisorStatusHistoryQueryTest, AnUnrequestedOperatorRejectsTheWholeResponse) {
    Rig rig;
    Log log;
    rig.started(log, rig.filter({"u1", "u2"}));
    rig.call().send(statusesResponse(2, " U1 "));
    wire::LogStatusesResponse mixed = statusesResponse(3, "u2");
    mixed.mutable_statuses(2)->set_user_id("u3");
    rig.call().send(mixed);
    rig.scheduler.flushMicrotasks();
    EXPECT_EQ(log.events,
              (QStringList{"chunk 2", "failure supervisor.status_history.response_scope_mismatch", "done"}));
    EXPECT_EQ(log.failures.at(0).message(), "The response contains an unrequested operator.");
}

TEST(SupervisorStatusHistoryQueryTest, TheDeadlineComesAt120s) {
    Rig rig;
    Log log;
    rig.started(log);
    rig.call().send(statusesResponse(1));
    rig.scheduler.advance(120s - 1us);
    EXPECT_EQ(log.events, QStringList{"chunk 1"});
    rig.scheduler.advance(1us);
    rig.scheduler.flushMicrotasks();
    EXPECT_EQ(log.events,
              (QStringList{"chunk 1", "failure supervisor.status_history.deadlineExceeded", "done"}));
    EXPECT_EQ(log.failures.at(0).message(), "The status history request timed out.");
    EXPECT_EQ(log.failures.at(0).retryability(), VexoClientFailureRetryability::safe);
}

TEST(SupervisorStatusHistoryQueryTest, ClosingEndsTheStreamWithoutAFailure) {
    Rig rig;
    Log log;
    auto query = rig.started(log);
    auto closed = query->close();
    EXPECT_EQ(query->close(), closed);
    rig.scheduler.flushMicrotasks();
    EXPECT_THAT(closed, Completes());
    EXPECT_EQ(log.events, QStringList{"done"});
    EXPECT_TRUE(rig.call().isSettled());

    Log first;
    Log second;
    rig.started(first);
    rig.started(second);
    EXPECT_EQ(rig.repository->runningCount(), 2u);
    auto repositoryClosed = rig.repository->close();
    EXPECT_EQ(rig.repository->close(), repositoryClosed);
    rig.scheduler.flushMicrotasks();
    EXPECT_THAT(repositoryClosed, Completes());
    EXPECT_EQ(first.events, QStringList{"done"});
    EXPECT_EQ(second.events, QStringList{"done"});
    EXPECT_EQ(rig.repository->runningCount(), 0u);
    for (auto *call : rig.transport->callsTo(logStatusesPath)) EXPECT_TRUE(call->isSettled());
}

// A LogStatuses stream whose cancellation completes only when the test says so.
struct HeldCancellation {
    VexoApiSupervisorStatusHistoryRepositoryOptions options() {
        return {.logStatuses = [this](const wire::LogStatusesRequest &, api::ConnectCallOptions) {
            stream = std::make_shared<async::StreamController<wire::LogStatusesResponse>>(
                async::StreamController<wire::LogStatusesResponse>::singleSubscription());
            stream->setOnCancel([this] { return cancellation->future(); });
            return stream->stream();
        }};
    }
    std::shared_ptr<async::StreamController<wire::LogStatusesResponse>> stream;
    std::optional<async::Completer<void>> cancellation;
};

TEST(SupervisorStatusHistoryQueryTest, TheStopStepWaitsForTheCancellationBeforeTheStreamEnds) {
    HeldCancellation held;
    Rig rig;
    held.cancellation.emplace();
    rig.repository = std::make_shared<VexoApiSupervisorStatusHistoryRepository>(rig.scheduler, rig.transport,
                                                                                120s, held.options());
    Log log;
    rig.started(log);
    ASSERT_TRUE(held.stream);
    auto closed = rig.repository->close();
    rig.scheduler.advance(10min);
    // No time limit: the query stays running and its stream open while the call is held.
    EXPECT_THAT(closed, IsPending());
    EXPECT_FALSE(log.done);
    EXPECT_EQ(rig.repository->runningCount(), 1u);
    held.cancellation->complete();
    rig.scheduler.flushMicrotasks();
    EXPECT_THAT(closed, Completes());
    EXPECT_EQ(log.events, QStringList{"done"});
    EXPECT_EQ(rig.repository->runningCount(), 0u);
}

TEST(SupervisorStatusHistoryQueryTest, AFailedCancellationStillEndsTheStreamAndReachesWhoeverWaits) {
    HeldCancellation held;
    Rig rig;
    held.cancellation.emplace();
    rig.repository = std::make_shared<VexoApiSupervisorStatusHistoryRepository>(rig.scheduler, rig.transport,
                                                                                120s, held.options());
    Log log;
    auto query = rig.started(log);
    auto closed = query->close();
    held.cancellation->completeError(std::make_exception_ptr(StateError(QStringLiteral("stuck"))));
    rig.scheduler.flushMicrotasks();
    EXPECT_THAT(closed, async::testing::FailsWith<StateError>("stuck"));
    EXPECT_EQ(log.events, QStringList{"done"});
    EXPECT_EQ(rig.repository->runningCount(), 0u);
}

TEST(SupervisorStatusHistoryQueryTest, CancellingTheSubscriptionClosesTheQueryAndItsCall) {
    Rig rig;
    Log log;
    rig.started(log);
    log.subscription.cancel().ignore();
    rig.scheduler.flushMicrotasks();
    EXPECT_TRUE(rig.call().isSettled());
    EXPECT_TRUE(rig.call().signal()->isCancelled());
    EXPECT_EQ(rig.repository->runningCount(), 0u);
}

TEST(SupervisorStatusHistoryQueryTest, CallErrorsMapWithTheirMessageOrTheErrorsText) {
    struct Case {
        ConnectException error;
        const char *code;
        QString message;
        VexoClientFailureRetryability retryability;
    };
    const ConnectException empty(ConnectCode::internal, QString());
    const Case cases[]{
        {ConnectException(ConnectCode::unavailable, QStringLiteral("down")),
         "supervisor.status_history.unavailable", QStringLiteral("down"),
         VexoClientFailureRetryability::safe},
        {empty, "supervisor.status_history.internal", empty.toString(), VexoClientFailureRetryability::never},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        Rig rig;
        Log log;
        rig.started(log);
        rig.call().fail(c.error);
        rig.scheduler.flushMicrotasks();
        ASSERT_EQ(log.failures.size(), 1u);
        EXPECT_EQ(log.failures[0].code(), c.code);
        EXPECT_EQ(log.failures[0].message(), c.message);
        EXPECT_EQ(log.failures[0].retryability(), c.retryability);
        EXPECT_TRUE(log.failures[0].cause());
    }
    // A record without a user id fails the query with the model's text.
    Rig rig;
    Log log;
    rig.started(log);
    rig.call().send(statusesResponse(1, ""));
    rig.scheduler.flushMicrotasks();
    EXPECT_EQ(log.events, (QStringList{"failure supervisor.status_history.response_scope_mismatch", "done"}));
}

TEST(SupervisorStatusHistoryRequestTest, TheFilterBecomesTheLogStatusesRequestAndRecordsMap) {
    const SupervisorStatusHistoryFilter filter(DateTime::utc(2026, 3, 1), DateTime::utc(2026, 3, 2),
                                               {"u2", " U1 "},
                                               {OperatorWorkStatus::onCall, OperatorWorkStatus::available});
    const wire::LogStatusesRequest request = supervisorStatusHistoryRequest(filter);
    EXPECT_EQ(request.start_time().seconds(), DateTime::utc(2026, 3, 1).microsecondsSinceEpoch() / 1000000);
    EXPECT_EQ(request.end_time().seconds(), DateTime::utc(2026, 3, 2).microsecondsSinceEpoch() / 1000000);
    ASSERT_EQ(request.user_ids_size(), 2);
    EXPECT_EQ(request.user_ids(0), "u2");
    EXPECT_EQ(request.user_ids(1), "U1");
    ASSERT_EQ(request.statuses_size(), 2);
    EXPECT_EQ(request.statuses(0), wire::OPERATOR_STATUS_ON_CALL);
    EXPECT_EQ(request.statuses(1), wire::OPERATOR_STATUS_AVAILABLE);
    EXPECT_EQ(request.limit(), 5000u);

    wire::LogStatus status;
    status.set_user_id(" u1 ");
    status.set_status(static_cast<wire::OperatorStatus>(12));
    status.set_comment("  ");
    status.set_supervisor_id("s");
    const SupervisorStatusHistoryRecord bare = supervisorStatusHistoryRecordFromWire(status);
    EXPECT_EQ(bare.userId(), "u1");
    EXPECT_EQ(bare.status(), OperatorWorkStatus::unknown);
    EXPECT_FALSE(bare.comment());
    EXPECT_FALSE(bare.startedAt());
    EXPECT_FALSE(bare.duration());
    status.set_status(wire::OPERATOR_STATUS_POST_PROCESSING);
    status.set_comment(" call back ");
    *status.mutable_created() = api::dateTimeToTimestamp(DateTime::utc(2026, 3, 1, 9));
    status.mutable_duration()->set_seconds(90);
    const SupervisorStatusHistoryRecord full = supervisorStatusHistoryRecordFromWire(status);
    EXPECT_EQ(full.status(), OperatorWorkStatus::postProcessing);
    EXPECT_EQ(full.comment(), std::optional<QString>("call back"));
    EXPECT_EQ(full.startedAt(), std::optional(DateTime::utc(2026, 3, 1, 9)));
    EXPECT_EQ(full.duration(), std::optional<Duration>(90s));
}

TEST(SupervisorReportRepositoriesTest, TimeoutsAndTheOlderCallHistoryRepository) {
    async::FakeScheduler scheduler;
    auto transport = std::make_shared<ScriptedTransport>(scheduler);
    for (const Duration timeout : {Duration::zero(), Duration(-1s)}) {
        ::vexo::testing::expectArgumentError(
            [&] { VexoApiSupervisorStatusHistoryRepository(scheduler, transport, timeout); },
            QStringLiteral("requestTimeout"), QStringLiteral("Must be positive."));
    }
    const auto built = std::dynamic_pointer_cast<VexoApiSupervisorStatusHistoryRepository>(
        supervisorStatusHistoryRepositoryFactory()(
            {.scheduler = scheduler, .transport = nullptr, .endpoint = QUrl(), .timeout = 120s}));
    ASSERT_TRUE(built);
    EXPECT_EQ(built->requestTimeout(), 120s);

    const auto older = std::dynamic_pointer_cast<VexoApiSupervisorCallHistoryRepository>(
        supervisorCallHistoryRepositoryFactory()(
            {.scheduler = scheduler, .transport = nullptr, .endpoint = QUrl(), .timeout = 15s}));
    ASSERT_TRUE(older);
    EXPECT_EQ(older->requestCount(), 0);
    EXPECT_EQ(older->requestTimeout, 120s);
    EXPECT_FALSE(older->cancellation().isCancelled());
    auto closed = older->close();
    EXPECT_EQ(older->close(), closed);
    EXPECT_TRUE(older->isClosed());
    ASSERT_TRUE(older->cancellation().isCancelled());
    EXPECT_EQ(api::connectAbortError(older->cancellation()).message(),
              "Supervisor call history repository closed.");
}

}  // namespace
}  // namespace vexo
