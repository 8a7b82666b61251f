// The scripted transport on virtual time, through the real procedure stubs.
#include "vexo_client_services/testing/scripted_transport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "vexo_api/connect/connect_services.h"
#include "vexo_api/connect/connect_signals.h"

namespace vexo::testing {
namespace {

using namespace std::chrono_literals;
using api::ConnectCode;
using api::ConnectException;
using async::testing::IsPending;
using ::vexo::v1alpha6::MonitorServiceWatchPresencesRequest;
using ::vexo::v1alpha6::MonitorServiceWatchPresencesResponse;
using ::vexo::v1alpha6::OperatorServiceGetInfoResponse;
using ::vexo::v1alpha6::OperatorServiceSetQueueActivityRequest;

const QString getInfo = QStringLiteral("/vexo.v1alpha6.OperatorService/GetInfo");
const QString setQueueActivity = QStringLiteral("/vexo.v1alpha6.OperatorService/SetQueueActivity");
const QString watchPresences = QStringLiteral("/vexo.v1alpha6.MonitorService/WatchPresences");

ConnectCode codeOf(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const ConnectException &connect) {
        return connect.code();
    } catch (...) {
    }
    ADD_FAILURE() << "not a Connect error: " << async::errorText(error).toStdString();
    return ConnectCode::unknown;
}

class ScriptedTransportTest : public ::testing::Test {
protected:
    async::FakeScheduler scheduler;
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>(scheduler);
    api::OperatorServiceClient operators{transport};
    api::MonitorServiceClient monitor{transport};
};

TEST_F(ScriptedTransportTest, AUnaryCallWaitsRecordedUntilAnsweredAndTheStubDecodesTheAnswer) {
    scheduler.advance(3s);
    OperatorServiceSetQueueActivityRequest request;
    request.set_queue_id("q1");
    request.set_active(true);
    auto answered = operators.setQueueActivity(request);
    auto info = operators.getInfo({});
    scheduler.flushMicrotasks();
    EXPECT_THAT(info, IsPending());
    ASSERT_EQ(transport->count(), 2);
    EXPECT_EQ(transport->call(0).path(), setQueueActivity);
    EXPECT_EQ(transport->call(0).requestAs<OperatorServiceSetQueueActivityRequest>().queue_id(), "q1");
    EXPECT_TRUE(transport->call(0).requestAs<OperatorServiceSetQueueActivityRequest>().active());
    EXPECT_EQ(transport->call(0).startedAt(), 3s);
    EXPECT_EQ(transport->pending().size(), 2u);

    OperatorServiceGetInfoResponse response;
    response.set_name("Анна");
    transport->last(getInfo).answer(response);
    transport->last(setQueueActivity)
        .fail(ConnectException(ConnectCode::notFound, QStringLiteral("No queue.")));
    scheduler.flushMicrotasks();
    ASSERT_TRUE(info.hasValue());
    EXPECT_EQ(info.value().name(), "Анна");
    ASSERT_TRUE(answered.hasError());
    EXPECT_EQ(codeOf(answered.error().exception), ConnectCode::notFound);
    EXPECT_TRUE(transport->pending().empty());
}

TEST_F(ScriptedTransportTest, AFiredSignalFailsAHeldCallWithTheSignalsErrorAndAFiredOneFailsAtOnce) {
    auto deadline =
        api::connectDeadlineSignal(scheduler, 2s, nullptr, QStringLiteral("Test request timed out."));
    auto held = operators.getInfo({}, {.signal = deadline});
    scheduler.advance(2s - 1us);
    EXPECT_THAT(held, IsPending());
    scheduler.advance(1us);
    ASSERT_TRUE(held.hasError());
    EXPECT_EQ(codeOf(held.error().exception), ConnectCode::deadlineExceeded);
    EXPECT_EQ(async::errorText(held.error().exception), "[deadline_exceeded] Test request timed out.");
    EXPECT_TRUE(transport->last().isSettled());

    async::CancellationSignal closed;
    closed.cancel(ConnectException(ConnectCode::canceled, QStringLiteral("Repository closed.")));
    auto late = operators.getInfo({}, {.signal = closed});
    scheduler.flushMicrotasks();
    ASSERT_TRUE(late.hasError());
    EXPECT_EQ(async::errorText(late.error().exception), "[canceled] Repository closed.");
    EXPECT_EQ(transport->count(), 2);  // recorded all the same
}

TEST_F(ScriptedTransportTest, ARespondHandlerAnswersEachLaterCallOfItsPath) {
    int handled = 0;
    transport->respond(getInfo, [&handled](ScriptedTransport::Call &call) {
        OperatorServiceGetInfoResponse response;
        response.set_user_id(std::to_string(++handled));
        call.answer(response);
    });
    auto first = operators.getInfo({});
    auto second = operators.getInfo({});
    auto other = operators.getStatus({});
    scheduler.flushMicrotasks();
    ASSERT_TRUE(first.hasValue());
    ASSERT_TRUE(second.hasValue());
    EXPECT_EQ(first.value().user_id(), "1");
    EXPECT_EQ(second.value().user_id(), "2");
    EXPECT_THAT(other, IsPending());
}

struct StreamRecord {
    std::vector<std::string> events;
    async::StreamSubscription subscription;
};

std::shared_ptr<StreamRecord> listenTo(async::Stream<MonitorServiceWatchPresencesResponse> stream) {
    auto record = std::make_shared<StreamRecord>();
    StreamRecord *raw = record.get();
    raw->subscription = stream.listen(
        [raw](const MonitorServiceWatchPresencesResponse &message) {
            raw->events.push_back("user " + message.user_id());
        },
        [raw](const async::AsyncError &error) {
            raw->events.push_back("error " + async::errorText(error.exception).toStdString());
        },
        [raw] { raw->events.push_back("done"); });
    return record;
}

TEST_F(ScriptedTransportTest, AStreamIsDrivenStepByStepThroughHeadersMessagesAndItsEnd) {
    std::vector<std::string> headers;
    MonitorServiceWatchPresencesRequest request;
    request.add_user_ids("u1");
    auto record = listenTo(monitor.watchPresences(
        request, {.onHeaders = [&headers](const api::Http2Headers &) { headers.push_back("headers"); }}));
    scheduler.flushMicrotasks();
    auto &call = transport->last(watchPresences);
    EXPECT_TRUE(call.isStream());
    EXPECT_TRUE(call.isListened());
    EXPECT_EQ(call.requestAs<MonitorServiceWatchPresencesRequest>().user_ids(0), "u1");

    call.sendHeaders();
    MonitorServiceWatchPresencesResponse message;
    message.set_user_id("u1");
    call.send(message);
    message.set_user_id("u2");
    call.send(message);
    scheduler.flushMicrotasks();
    EXPECT_EQ(headers.size(), 1u);
    EXPECT_EQ(record->events, (std::vector<std::string>{"user u1", "user u2"}));
    call.end();
    scheduler.flushMicrotasks();
    EXPECT_EQ(record->events, (std::vector<std::string>{"user u1", "user u2", "done"}));
    EXPECT_TRUE(call.isSettled());
}

TEST_F(ScriptedTransportTest, AStreamFailsByTheTestOrByItsSignalAndACancelledOneEndsQuietly) {
    auto failed = listenTo(monitor.watchPresences({}));
    scheduler.flushMicrotasks();
    transport->last().fail(ConnectException(ConnectCode::unavailable, QStringLiteral("Gone.")));
    scheduler.flushMicrotasks();
    EXPECT_EQ(failed->events, (std::vector<std::string>{"error [unavailable] Gone.", "done"}));

    async::CancellationSignal signal;
    auto aborted = listenTo(monitor.watchPresences({}, {.signal = signal}));
    scheduler.flushMicrotasks();
    signal.cancel(ConnectException(ConnectCode::canceled, QStringLiteral("Watch closed.")));
    scheduler.flushMicrotasks();
    EXPECT_EQ(aborted->events, (std::vector<std::string>{"error [canceled] Watch closed.", "done"}));

    auto cancelled = listenTo(monitor.watchPresences({}));
    scheduler.flushMicrotasks();
    auto &call = transport->last();
    cancelled->subscription.cancel().ignore();
    scheduler.flushMicrotasks();
    EXPECT_TRUE(call.isCancelled());
    EXPECT_TRUE(call.isSettled());
    EXPECT_TRUE(cancelled->events.empty());
}

}  // namespace
}  // namespace vexo::testing
