// The statistics and call-history repositories on virtual time, over the scripted transport:
// the refused-stream retry and its deadlines, a call-history load without any deadline, close,
// and the recording address.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "testing/support/qt_printers.h"
#include "vexo_api/connect/connect_exception.h"
#include "vexo_api/http2/http2_stream.h"
#include "vexo_client_services/operator/vexo_api_operator_call_history_repository.h"
#include "vexo_client_services/operator/vexo_api_operator_statistics_repository.h"
#include "vexo_client_services/testing/scripted_transport.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using api::ConnectCode;
using api::ConnectException;
using async::testing::IsPending;
using testing::ScriptedTransport;
using Retry = VexoClientFailureRetryability;
using ::vexo::v1alpha6::OperatorServiceListCallsResponse;
using ::vexo::v1alpha6::OperatorServiceListStatsResponse;

const QString listStats = QStringLiteral("/vexo.v1alpha6.OperatorService/ListStats");
const QString listCalls = QStringLiteral("/vexo.v1alpha6.OperatorService/ListCalls");

ConnectException refusedStream() {
    return ConnectException(ConnectCode::unknown, QStringLiteral("stream ended: ") +
                                                      QString::fromLatin1(api::notProcessedSentence));
}

class OperatorHistoryRepositories : public ::testing::Test {
protected:
    OperatorCallHistoryFilter filter() const {
        return OperatorCallHistoryFilter(
            {.startedAt = DateTime::utc(2024, 5, 1), .endedAt = DateTime::utc(2024, 5, 2)});
    }

    async::FakeScheduler scheduler;
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>(scheduler);
    VexoApiOperatorStatisticsRepository statistics{scheduler, transport, 15s};
    VexoApiOperatorCallHistoryRepository history{scheduler, transport,
                                                 QUrl(QStringLiteral("https://pbx.example:8443/api/?x=1#f"))};
};

TEST_F(OperatorHistoryRepositories, ARefusedStatisticsStreamIsTriedOnceMoreUnderADeadlineOfItsOwn) {
    auto read = statistics.load({.start = DateTime::utc(2024, 5, 1), .end = DateTime::utc(2024, 5, 2)});
    scheduler.flushMicrotasks();
    scheduler.advance(10s);
    transport->last(listStats).fail(refusedStream());
    scheduler.advance(0s);
    ASSERT_EQ(transport->count(listStats), 2);
    EXPECT_EQ(transport->last(listStats).startedAt() - transport->call(0).startedAt(), 10s);
    // The first attempt's deadline would have fired at 15 s: the second's counts from 10 s.
    scheduler.advance(14s);
    EXPECT_THAT(read, IsPending());
    OperatorServiceListStatsResponse response;
    response.mutable_manual()->set_call_total(4);
    transport->last(listStats).answer(response);
    scheduler.flushMicrotasks();
    ASSERT_TRUE(read.hasValue() && read.value().isSuccess());
    EXPECT_EQ(read.value().value().manual().callTotal, 4);
}

TEST_F(OperatorHistoryRepositories, TheSecondStatisticsAttemptTimesOutFifteenSecondsAfterItsOwnStart) {
    auto read = statistics.load({.start = DateTime::utc(2024, 5, 1), .end = DateTime::utc(2024, 5, 2)});
    scheduler.flushMicrotasks();
    scheduler.advance(10s);
    transport->last(listStats).fail(refusedStream());
    scheduler.advance(15s);
    ASSERT_TRUE(read.hasValue() && read.value().isFailure());
    EXPECT_EQ(read.value().failure().code(), "operator.deadline_exceeded");
    EXPECT_EQ(read.value().failure().message(), "Operator statistics request timed out.");
    EXPECT_EQ(read.value().failure().retryability(), Retry::safe);
    EXPECT_EQ(transport->count(listStats), 2);
}

TEST_F(OperatorHistoryRepositories, ACallHistoryLoadHasNoDeadlineAndEndsAtCloseWithTheClosedFailure) {
    auto chunk = history.load(filter());
    scheduler.flushMicrotasks();
    scheduler.advance(1h);
    EXPECT_THAT(chunk, IsPending());
    EXPECT_FALSE(transport->last(listCalls).isSettled());
    auto closed = history.close();
    scheduler.flushMicrotasks();
    ASSERT_TRUE(chunk.hasValue() && chunk.value().isFailure());
    EXPECT_EQ(chunk.value().failure().code(), "operator.call_history_closed");
    EXPECT_EQ(chunk.value().failure().message(), "Operator call history repository is closed.");
    EXPECT_THAT(closed, async::testing::Completes());

    auto after = history.load(filter());
    scheduler.flushMicrotasks();
    ASSERT_TRUE(after.hasValue() && after.value().isFailure());
    EXPECT_EQ(after.value().failure().code(), "operator.call_history_closed");
    EXPECT_EQ(transport->count(listCalls), 1);
}

TEST_F(OperatorHistoryRepositories, ACallHistoryAnswerCompletedInTheTaskOfCloseReadsAsClosed) {
    auto chunk = history.load(filter());
    scheduler.flushMicrotasks();
    transport->last(listCalls).answer(OperatorServiceListCallsResponse());
    history.close().ignore();
    scheduler.flushMicrotasks();
    ASSERT_TRUE(chunk.hasValue() && chunk.value().isFailure());
    EXPECT_EQ(chunk.value().failure().code(), "operator.call_history_closed");
}

TEST_F(OperatorHistoryRepositories, ACallHistoryErrorIsMappedInTheOperatorClass) {
    auto chunk = history.load(filter());
    scheduler.flushMicrotasks();
    transport->last(listCalls).fail(ConnectException(ConnectCode::aborted, QStringLiteral("Try again.")));
    scheduler.flushMicrotasks();
    ASSERT_TRUE(chunk.hasValue() && chunk.value().isFailure());
    EXPECT_EQ(chunk.value().failure().code(), "operator.aborted");
    EXPECT_EQ(chunk.value().failure().operation(), "operator.call_history.list");
    EXPECT_EQ(chunk.value().failure().retryability(), Retry::afterReconnect);
}

TEST_F(OperatorHistoryRepositories, ARecordingIsTheEndpointOriginWithItsPathAlsoWhenClosed) {
    history.close().ignore();
    scheduler.flushMicrotasks();
    const auto recording = history.recordingFor(42);
    ASSERT_TRUE(recording.isSuccess());
    EXPECT_EQ(recording.value().id, 42);
    EXPECT_EQ(recording.value().url.toString(), "https://pbx.example:8443/records/42");

    const auto refused = history.recordingFor(0);
    ASSERT_TRUE(refused.isFailure());
    EXPECT_EQ(refused.failure().code(), "operator.invalid_call_id");
    EXPECT_EQ(refused.failure().message(), "Call recording ID must be positive.");
    EXPECT_EQ(refused.failure().operation(), "operator.call_history.recording");
    EXPECT_EQ(refused.failure().retryability(), Retry::never);
}

}  // namespace
}  // namespace vexo
