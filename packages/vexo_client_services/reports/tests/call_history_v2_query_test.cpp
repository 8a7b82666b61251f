// The call-history v2 query on virtual time over the scripted transport: the record cap, the
// deadline, the bounded stop step, the start check, closing, the mapped failures, the request and
// record mapping, and recording references.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/testing/future_matchers.h"
#include "testing/support/qt_printers.h"
#include "testing/support/thrown_errors.h"
#include "vexo/report/v1beta2/log_calls2_request.pb.h"
#include "vexo_api/connect/connect_exception.h"
#include "vexo_api/connect/connect_signals.h"
#include "vexo_api/proto/wire_time.h"
#include "vexo_client_services/reports/report_repository_factories.h"
#include "vexo_client_services/reports/tests/report_test_rig.h"
#include "vexo_client_services/reports/vexo_api_call_history_v2_repository.h"

namespace vexo {
namespace {

using namespace reports_test;
using ::vexo::api::ConnectCode;
using ::vexo::api::ConnectException;
using ::vexo::async::testing::Completes;
using ::vexo::async::testing::IsPending;
using ::vexo::testing::ScriptedTransport;
namespace wire = ::vexo::report::v1beta2;

using Log = ResultLog<CallHistoryV2Chunk>;

struct Rig {
    explicit Rig(VexoApiCallHistoryV2RepositoryOptions options = {}) {
        repository = std::make_shared<VexoApiCallHistoryV2Repository>(
            scheduler, transport, QUrl(QStringLiteral("https://api.example.test/v1/")), 120s,
            std::move(options));
    }
    ~Rig() {
        repository->close().ignore();
        scheduler.runUntilIdle();
    }

    CallHistoryV2Filter filter(Duration startAgo = 24h) const {
        return CallHistoryV2Filter({.from = scheduler.now().add(-startAgo), .to = scheduler.now().add(1h)});
    }

    // Opens and listens to a query; the call is made once the listen has been delivered.
    std::shared_ptr<CallHistoryV2Query> started(Log &log, Duration startAgo = 24h) {
        auto query = repository->open(filter(startAgo));
        log.listenTo(query->results());
        scheduler.flushMicrotasks();
        return query;
    }

    async::FakeScheduler scheduler;
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>(scheduler);
    std::shared_ptr<VexoApiCallHistoryV2Repository> repository;
};

TEST(CallHistoryV2QueryTest, ReadsAtMost5000RecordsAndFinishesThere) {
    Rig rig;
    Log log;
    rig.started(log);
    ASSERT_EQ(rig.transport->count(logCalls2Path), 1);
    auto &call = rig.transport->last(logCalls2Path);
    call.send(callsResponse(3000));
    call.send(callsResponse(3000, 3001));
    rig.scheduler.flushMicrotasks();
    EXPECT_EQ(log.events, (QStringList{"chunk 3000", "chunk 2000", "done"}));
    EXPECT_TRUE(call.isSettled());
    EXPECT_TRUE(call.signal()->isCancelled());
    EXPECT_EQ(rig.repository->runningCount(), 0u);
}

TEST(CallHistoryV2QueryTest, AStreamThatEndsEarlyFinishesWithoutAFailureAndAnEmptyResponseIsAnEmptyChunk) {
    Rig rig;
    Log log;
    rig.started(log);
    auto &call = rig.transport->last(logCalls2Path);
    call.send(callsResponse(10));
    call.send(wire::LogCalls2Response());
    call.end();
    rig.scheduler.flushMicrotasks();
    EXPECT_EQ(log.events, (QStringList{"chunk 10", "chunk 0", "done"}));
    EXPECT_EQ(rig.repository->runningCount(), 0u);
}

TEST(CallHistoryV2QueryTest, TheDeadlineComesAt120sAfterTheChunksAlreadyDelivered) {
    Rig rig;
    Log log;
    rig.started(log);
    auto &call = rig.transport->last(logCalls2Path);
    // The call's signal is the query's child, ending at start + time-out.
    EXPECT_EQ(call.signal()->deadline(), std::optional<Duration>(call.startedAt() + 120s));
    call.send(callsResponse(7));
    rig.scheduler.advance(120s - 1us);
    EXPECT_EQ(log.events, QStringList{"chunk 7"});
    EXPECT_FALSE(call.signal()->isCancelled());
    rig.scheduler.advance(1us);
    rig.scheduler.flushMicrotasks();
    EXPECT_EQ(log.events, (QStringList{"chunk 7", "failure call_history_v2.deadline_exceeded", "done"}));
    const VexoClientFailure &failure = log.failures.at(0);
    EXPECT_EQ(failure.message(), "The call history request timed out.");
    EXPECT_EQ(failure.retryability(), VexoClientFailureRetryability::safe);
    EXPECT_EQ(failure.operation(), "call_history_v2.open");
    EXPECT_EQ(failure.source(), "call_history_v2");
    ASSERT_TRUE(call.signal()->isCancelled());
    EXPECT_EQ(api::connectAbortError(*call.signal()).code(), ConnectCode::deadlineExceeded);
}

TEST(CallHistoryV2QueryTest, AStopStepWhoseCancellationNeverCompletesEndsAfterOneSecond) {
    // Made once the rig's scheduler is current.
    auto never = std::make_shared<std::optional<async::Completer<void>>>();
    std::shared_ptr<async::StreamController<wire::LogCalls2Response>> held;
    VexoApiCallHistoryV2RepositoryOptions options;
    options.logCalls2 = [&](const wire::LogCalls2Request &, api::ConnectCallOptions) {
        held = std::make_shared<async::StreamController<wire::LogCalls2Response>>(
            async::StreamController<wire::LogCalls2Response>::singleSubscription());
        held->setOnCancel([never] { return (*never)->future(); });
        return held->stream();
    };
    Rig rig(std::move(options));
    never->emplace();
    Log log;
    auto query = rig.started(log);
    ASSERT_TRUE(held);
    auto closed = query->close();
    rig.scheduler.flushMicrotasks();
    EXPECT_EQ(log.events, (QStringList{"failure call_history_v2.canceled", "done"}));
    EXPECT_EQ(rig.repository->runningCount(), 1u);
    rig.scheduler.advance(1s - 1us);
    EXPECT_THAT(closed, IsPending());
    rig.scheduler.advance(1us);
    rig.scheduler.flushMicrotasks();
    EXPECT_THAT(closed, Completes());
    EXPECT_EQ(rig.repository->runningCount(), 0u);
    (*never)->complete();
}

TEST(CallHistoryV2QueryTest, AStartInTheFutureOrAClosedRepositoryFailsBeforeAnyCall) {
    {
        Rig rig;
        Log log;
        rig.started(log, -1min);
        EXPECT_EQ(log.events, (QStringList{"failure call_history_v2.invalid_start", "done"}));
        EXPECT_EQ(log.failures.at(0).message(), "The report start must be in the past.");
        EXPECT_EQ(rig.transport->count(), 0);
    }
    {
        // A start of exactly now is not in the past either.
        Rig rig;
        Log log;
        rig.started(log, 0s);
        EXPECT_EQ(log.events, (QStringList{"failure call_history_v2.invalid_start", "done"}));
    }
    {
        Rig rig;
        rig.repository->close().ignore();
        Log log;
        rig.started(log);
        EXPECT_EQ(log.events, (QStringList{"failure call_history_v2.closed", "done"}));
        EXPECT_EQ(log.failures.at(0).message(), "The call history repository is closed.");
        EXPECT_EQ(rig.transport->count(), 0);
        EXPECT_EQ(rig.repository->runningCount(), 0u);
    }
}

TEST(CallHistoryV2QueryTest, ARepositoryCloseFinishesEveryRunningQueryWithClosed) {
    Rig rig;
    Log first;
    Log second;
    rig.started(first);
    rig.started(second);
    EXPECT_EQ(rig.repository->runningCount(), 2u);
    auto closed = rig.repository->close();
    EXPECT_EQ(rig.repository->close(), closed);
    rig.scheduler.flushMicrotasks();
    EXPECT_THAT(closed, Completes());
    for (const Log *log : {&first, &second}) {
        EXPECT_EQ(log->events, (QStringList{"failure call_history_v2.closed", "done"}));
        EXPECT_EQ(log->failures.at(0).operation(), "call_history_v2.open");
    }
    for (auto *call : rig.transport->callsTo(logCalls2Path)) EXPECT_TRUE(call->isSettled());
    EXPECT_EQ(rig.repository->runningCount(), 0u);
    EXPECT_TRUE(rig.repository->recordingFor(QStringLiteral("1")).isFailure());
}

TEST(CallHistoryV2QueryTest, CloseAndCancellingTheSubscriptionEndTheCall) {
    Rig rig;
    Log log;
    auto query = rig.started(log);
    auto closed = query->close();
    EXPECT_EQ(query->close(), closed);
    rig.scheduler.flushMicrotasks();
    EXPECT_EQ(log.events, (QStringList{"failure call_history_v2.canceled", "done"}));
    EXPECT_EQ(log.failures.at(0).message(), "The call history request was canceled.");
    EXPECT_EQ(log.failures.at(0).retryability(), VexoClientFailureRetryability::never);
    EXPECT_TRUE(rig.transport->last(logCalls2Path).isSettled());

    Log cancelled;
    rig.started(cancelled);
    cancelled.subscription.cancel().ignore();
    rig.scheduler.flushMicrotasks();
    EXPECT_TRUE(rig.transport->last(logCalls2Path).isSettled());
    EXPECT_EQ(rig.repository->runningCount(), 0u);
}

TEST(CallHistoryV2QueryTest, CallErrorsMapToTheirCodeWithOneMessage) {
    struct Case {
        std::exception_ptr error;
        const char *code;
        VexoClientFailureRetryability retryability;
    };
    const Case cases[]{
        {std::make_exception_ptr(ConnectException(ConnectCode::unavailable, QStringLiteral("down"))),
         "call_history_v2.unavailable", VexoClientFailureRetryability::safe},
        {std::make_exception_ptr(ConnectException(ConnectCode::resourceExhausted, QStringLiteral("busy"))),
         "call_history_v2.resource_exhausted", VexoClientFailureRetryability::safe},
        {std::make_exception_ptr(ConnectException(ConnectCode::permissionDenied, QStringLiteral("no"))),
         "call_history_v2.permission_denied", VexoClientFailureRetryability::never},
        {std::make_exception_ptr(StateError(QStringLiteral("odd"))), "call_history_v2.unexpected",
         VexoClientFailureRetryability::never},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        Rig rig;
        Log log;
        rig.started(log);
        rig.transport->last(logCalls2Path).fail(c.error);
        rig.scheduler.flushMicrotasks();
        ASSERT_EQ(log.failures.size(), 1u);
        EXPECT_EQ(log.failures[0].code(), c.code);
        EXPECT_EQ(log.failures[0].message(), "The call history request failed.");
        EXPECT_EQ(log.failures[0].retryability(), c.retryability);
        EXPECT_TRUE(log.failures[0].cause());
        EXPECT_TRUE(log.done);
    }
}

TEST(CallHistoryV2QueryTest, ARecordTheModelRefusesFailsTheQueryAsUnexpected) {
    Rig rig;
    Log log;
    rig.started(log);
    wire::LogCalls2Response response = callsResponse(2);
    // Beyond what a date can hold.
    response.mutable_calls(1)->mutable_created()->set_seconds(std::numeric_limits<std::int64_t>::max());
    rig.transport->last(logCalls2Path).send(response);
    rig.scheduler.flushMicrotasks();
    EXPECT_EQ(log.events, (QStringList{"failure call_history_v2.unexpected", "done"}));
}

TEST(CallHistoryV2RequestTest, TheFilterBecomesTheLogCalls2Request) {
    const QString inbound = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    const CallHistoryV2Filter filter(
        {.from = DateTime::utc(2026, 3, 1, 8),
         .to = DateTime::utc(2026, 3, 2, 8),
         .inboundIds = {inbound},
         .queueIds = {QStringLiteral("q2"), QStringLiteral("q1")},
         .phone = QStringLiteral("9001234567"),
         .timeRange = CallHistoryV2TimeRange(9 * 60 + 30, 1440),
         .callType = CallHistoryV2CallType::outgoing,
         .userIds = {QStringLiteral("u1")},
         .hangups = {CallHistoryV2Hangup::rejected, CallHistoryV2Hangup::byUser}});
    const wire::LogCalls2Request request = callHistoryV2Request(filter);
    EXPECT_EQ(request.start_time().seconds(),
              DateTime::utc(2026, 3, 1, 8).microsecondsSinceEpoch() / 1000000);
    EXPECT_EQ(request.end_time().seconds(), DateTime::utc(2026, 3, 2, 8).microsecondsSinceEpoch() / 1000000);
    EXPECT_EQ(request.time_range().start_time().hours(), 9);
    EXPECT_EQ(request.time_range().start_time().minutes(), 30);
    EXPECT_EQ(request.time_range().end_time().hours(), 24);
    EXPECT_EQ(request.time_range().end_time().minutes(), 0);
    EXPECT_EQ(request.inbound_ids_size(), 1);
    EXPECT_EQ(request.queue_ids(0), "q2");
    EXPECT_EQ(request.queue_ids(1), "q1");
    EXPECT_EQ(request.phone(), "9001234567");
    EXPECT_EQ(request.user_ids(0), "u1");
    EXPECT_EQ(request.call_type(), wire::CALL_TYPE_FILTER_OUTGOING);
    ASSERT_EQ(request.hangups_size(), 2);
    EXPECT_EQ(request.hangups(0), wire::CALL_HANGUP_REJECTED);
    EXPECT_EQ(request.hangups(1), wire::CALL_HANGUP_ME);
    EXPECT_EQ(request.limit(), 5000u);
    EXPECT_FALSE(callHistoryV2Request(CallHistoryV2Filter({.from = filter.from(), .to = filter.to()}))
                     .has_time_range());
}

TEST(CallHistoryV2RecordMappingTest, EveryPartOfAWireRecordMaps) {
    wire::LogCall2 call;
    call.set_id(7);
    call.set_is_inbound(true);
    call.set_gateway(static_cast<wire::CallGateway>(9));
    call.set_external("+79001234567");
    call.set_other_user_id("u2");
    call.set_broker_user_id("b1");
    call.mutable_queue()->set_queue_id("q1");
    call.mutable_queue()->set_status(static_cast<wire::QueueCallStatus>(42));
    call.set_outbound_id("camp");
    call.set_customer_id("cust");
    call.set_is_consult(true);
    call.mutable_ivr()->set_menu_id("m");
    call.mutable_ivr()->set_destination("d");
    call.mutable_ivr()->set_status("s");
    call.set_hangup(static_cast<wire::CallHangup>(99));
    *call.mutable_created() = api::dateTimeToTimestamp(DateTime::utc(2026, 3, 1, 8));
    *call.mutable_transferred() = api::dateTimeToTimestamp(DateTime::utc(2026, 3, 1, 8, 1));
    call.mutable_hold_duration()->set_seconds(3);
    call.mutable_hold_duration()->set_nanos(1999);
    call.set_has_record(true);
    call.set_call_id("c7");
    call.set_parent_call_id("c6");
    const CallHistoryV2Record record = callHistoryV2RecordFromWire(call);
    EXPECT_EQ(record.id(), "7");
    EXPECT_TRUE(record.isInbound());
    EXPECT_EQ(record.gateway(), CallHistoryV2Gateway::unknown);
    EXPECT_EQ(record.localParty(), (CallHistoryV2Party{CallHistoryV2PartyKind::external, "+79001234567"}));
    EXPECT_EQ(record.peerParty(), (CallHistoryV2Party{CallHistoryV2PartyKind::user, "u2"}));
    EXPECT_EQ(record.brokerUserId(), "b1");
    EXPECT_EQ(record.queue(), (CallHistoryV2Queue{"q1", CallHistoryV2QueueStatus::unknown}));
    EXPECT_EQ(record.campaign(), (CallHistoryV2Campaign{CallHistoryV2CampaignKind::outbound, "camp"}));
    EXPECT_EQ(record.customerId(), "cust");
    EXPECT_TRUE(record.isConsult());
    EXPECT_EQ(record.ivr(), (CallHistoryV2Ivr{"m", "d", "s"}));
    EXPECT_EQ(record.hangup(), CallHistoryV2Hangup::unknown);
    EXPECT_EQ(record.createdAt(), std::optional(DateTime::utc(2026, 3, 1, 8)));
    EXPECT_FALSE(record.answeredAt());
    EXPECT_EQ(record.transferredAt(), std::optional(DateTime::utc(2026, 3, 1, 8, 1)));
    EXPECT_FALSE(record.endedAt());
    EXPECT_EQ(record.holdDuration(), std::optional<Duration>(3s + 1us));
    EXPECT_TRUE(record.hasRecord());
    EXPECT_EQ(record.callId(), "c7");
    EXPECT_EQ(record.parentCallId(), "c6");

    wire::LogCall2 bare;
    bare.set_user_id("u1");
    bare.set_inbound_id("in");
    const CallHistoryV2Record minimal = callHistoryV2RecordFromWire(bare);
    EXPECT_EQ(minimal.id(), "0");
    EXPECT_EQ(minimal.gateway(), CallHistoryV2Gateway::internal);
    EXPECT_EQ(minimal.localParty(), (CallHistoryV2Party{CallHistoryV2PartyKind::user, "u1"}));
    EXPECT_FALSE(minimal.peerParty());
    EXPECT_FALSE(minimal.queue());
    EXPECT_FALSE(minimal.ivr());
    EXPECT_EQ(minimal.campaign(), (CallHistoryV2Campaign{CallHistoryV2CampaignKind::inbound, "in"}));
    EXPECT_EQ(minimal.hangup(), CallHistoryV2Hangup::unspecified);
    EXPECT_FALSE(minimal.createdAt());
    EXPECT_FALSE(minimal.holdDuration());
}

TEST(CallHistoryV2RecordingTest, RecordingsAreAtTheEndpointsRoot) {
    Rig rig;
    const auto recording = rig.repository->recordingFor(QStringLiteral("9223372036854775807"));
    ASSERT_TRUE(recording.isSuccess());
    EXPECT_EQ(recording.value().id(), "9223372036854775807");
    EXPECT_EQ(recording.value().url(),
              QUrl(QStringLiteral("https://api.example.test/records/9223372036854775807")));
    for (const char *refused : {"0", "01", "9223372036854775808", " 5", "-3"}) {
        SCOPED_TRACE(refused);
        const auto result = rig.repository->recordingFor(QString::fromLatin1(refused));
        ASSERT_TRUE(result.isFailure());
        EXPECT_EQ(result.failure().code(), "call_history_v2.invalid_recording_id");
        EXPECT_EQ(result.failure().message(), "The recording ID must be a positive int64.");
    }
    rig.repository->close().ignore();
    EXPECT_EQ(rig.repository->recordingFor(QStringLiteral("5")).failure().code(), "call_history_v2.closed");
}

TEST(CallHistoryV2RepositoryTest, RefusesATimeoutThatIsNotPositive) {
    async::FakeScheduler scheduler;
    auto transport = std::make_shared<ScriptedTransport>(scheduler);
    for (const Duration timeout : {Duration::zero(), Duration(-1s)}) {
        ::vexo::testing::expectArgumentError(
            [&] { VexoApiCallHistoryV2Repository(scheduler, transport, QUrl(), timeout); }, std::nullopt,
            QStringLiteral("Request and cancellation timeouts must be positive."));
    }
    const auto built = callHistoryV2RepositoryFactory()({.scheduler = scheduler,
                                                         .transport = nullptr,
                                                         .endpoint = QUrl(QStringLiteral("https://h/")),
                                                         .timeout = 120s});
    const auto repository = std::dynamic_pointer_cast<VexoApiCallHistoryV2Repository>(built);
    ASSERT_TRUE(repository);
    EXPECT_EQ(repository->requestTimeout(), 120s);
    EXPECT_EQ(repository->endpoint(), QUrl(QStringLiteral("https://h/")));
}

}  // namespace
}  // namespace vexo
