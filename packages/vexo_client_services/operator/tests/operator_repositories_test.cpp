// The profile and status repositories on virtual time, over the scripted transport.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "vexo_api/connect/connect_exception.h"
#include "vexo_client_services/operator/vexo_api_operator_profile_repository.h"
#include "vexo_client_services/operator/vexo_api_operator_status_repository.h"
#include "vexo_client_services/testing/scripted_transport.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using api::ConnectCode;
using api::ConnectException;
using async::testing::IsPending;
using testing::ScriptedTransport;
using Retry = VexoClientFailureRetryability;
using ::vexo::v1alpha6::OperatorServiceGetInfoResponse;
using ::vexo::v1alpha6::OperatorServiceGetStatusResponse;
using ::vexo::v1alpha6::OperatorServiceSetStatusRequest;
using ::vexo::v1alpha6::OperatorServiceSetStatusResponse;

const QString getInfo = QStringLiteral("/vexo.v1alpha6.OperatorService/GetInfo");
const QString getStatus = QStringLiteral("/vexo.v1alpha6.OperatorService/GetStatus");
const QString setStatus = QStringLiteral("/vexo.v1alpha6.OperatorService/SetStatus");
const QString listQueues = QStringLiteral("/vexo.v1alpha6.OperatorService/ListQueues");

class OperatorRepositories : public ::testing::Test {
protected:
    template <class T>
    VexoClientResult<T> settled(async::Future<VexoClientResult<T>> &future) {
        scheduler.flushMicrotasks();
        EXPECT_TRUE(future.hasValue()) << "the result is pending or failed";
        return future.value();
    }

    async::FakeScheduler scheduler;
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>(scheduler);
    VexoApiOperatorProfileRepository profiles{scheduler, transport, 15s};
    VexoApiOperatorStatusRepository status{scheduler, transport, 15s};
};

TEST_F(OperatorRepositories, AGetInfoAnswerCompletedInTheTaskOfCloseReadsAsClosed) {
    auto profile = profiles.loadProfile();
    scheduler.flushMicrotasks();
    OperatorServiceGetInfoResponse response;
    response.set_user_id(" u1 ");
    transport->last(getInfo).answer(response);
    auto closed = profiles.close();
    const auto result = settled(profile);
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.failure().code(), "operator.closed");
    EXPECT_THAT(closed, async::testing::Completes());
}

TEST_F(OperatorRepositories, AGetInfoAnsweredBeforeCloseIsTheProfile) {
    auto profile = profiles.loadProfile();
    scheduler.flushMicrotasks();
    OperatorServiceGetInfoResponse response;
    response.set_user_id(" u1 ");
    transport->last(getInfo).answer(response);
    const auto result = settled(profile);
    ASSERT_TRUE(result.isSuccess());
    EXPECT_EQ(result.value().userId(), "u1");
}

TEST_F(OperatorRepositories, AGetStatusAnswerCompletedInTheTaskOfCloseIsStillAnswered) {
    auto snapshot = status.loadStatus();
    scheduler.flushMicrotasks();
    OperatorServiceGetStatusResponse response;
    response.set_status(::vexo::v1alpha6::OPERATOR_STATUS_ON_CALL);
    transport->last(getStatus).answer(response);
    status.close().ignore();
    const auto result = settled(snapshot);
    ASSERT_TRUE(result.isSuccess());
    EXPECT_EQ(result.value().status(), OperatorWorkStatus::onCall);
}

TEST_F(OperatorRepositories, CloseCancelsTheCallsInFlightWithTheCloseReasonUnchanged) {
    auto profile = profiles.loadProfile();
    auto snapshot = status.loadStatus();
    auto write = status.setManualStatus(OperatorManualStatus::available);
    scheduler.flushMicrotasks();
    profiles.close().ignore();
    status.close().ignore();
    const auto profileResult = settled(profile);
    ASSERT_TRUE(profileResult.isFailure());
    EXPECT_EQ(profileResult.failure().code(), "operator.canceled");
    EXPECT_EQ(profileResult.failure().message(), "Operator profile repository closed.");
    EXPECT_EQ(profileResult.failure().retryability(), Retry::never);
    const auto statusResult = settled(snapshot);
    ASSERT_TRUE(statusResult.isFailure());
    EXPECT_EQ(statusResult.failure().code(), "operator.canceled");
    EXPECT_EQ(statusResult.failure().message(), "Operator status repository closed.");
    const auto writeResult = settled(write);
    ASSERT_TRUE(writeResult.isFailure());
    EXPECT_EQ(writeResult.failure().code(), "operator.canceled");
    EXPECT_EQ(writeResult.failure().details().find("causeType")->asString(), "ConnectException");

    // Once closed nothing is sent.
    const int sent = transport->count();
    auto late = status.loadQueuePostProcessing();
    auto lateProfile = profiles.loadProfile();
    EXPECT_EQ(settled(late).failure().code(), "operator.status_closed");
    EXPECT_EQ(settled(lateProfile).failure().code(), "operator.closed");
    EXPECT_EQ(transport->count(), sent);
}

TEST_F(OperatorRepositories, ARequestHasItsOwnDeadlineWithTheRepositorysReasonText) {
    auto snapshot = status.loadStatus();
    scheduler.advance(15s - 1us);
    EXPECT_THAT(snapshot, IsPending());
    scheduler.advance(1us);
    const auto result = settled(snapshot);
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.failure().code(), "operator.deadline_exceeded");
    EXPECT_EQ(result.failure().message(), "Operator status request timed out.");
    EXPECT_EQ(result.failure().retryability(), Retry::safe);
}

TEST_F(OperatorRepositories, TheStatusWriteSendsTheWireStatusTheTrimmedCommentAndTheMetaGiven) {
    status.setManualStatus(OperatorManualStatus::onBreak, QStringLiteral("  Lunch \t")).ignore();
    status.setManualStatus(OperatorManualStatus::notDisturb).ignore();
    status.setPostProcessing(OperatorPostProcessingContext(QString(), QStringLiteral("79001234567")))
        .ignore();
    status
        .setPostProcessing(OperatorPostProcessingContext(QStringLiteral("c1"), QStringLiteral("79001234567")))
        .ignore();
    scheduler.flushMicrotasks();
    const auto calls = transport->callsTo(setStatus);
    ASSERT_EQ(calls.size(), 4u);
    const auto first = calls[0]->requestAs<OperatorServiceSetStatusRequest>();
    EXPECT_EQ(first.status(), 3);
    EXPECT_EQ(first.comment(), "Lunch");
    EXPECT_TRUE(first.meta().empty());
    const auto second = calls[1]->requestAs<OperatorServiceSetStatusRequest>();
    EXPECT_EQ(second.status(), 4);
    EXPECT_EQ(second.comment(), "");
    const auto phoneOnly = calls[2]->requestAs<OperatorServiceSetStatusRequest>();
    EXPECT_EQ(phoneOnly.status(), 2);
    ASSERT_EQ(phoneOnly.meta().size(), 1u);
    EXPECT_EQ(phoneOnly.meta().at("postProcessingPhone"), "79001234567");
    const auto both = calls[3]->requestAs<OperatorServiceSetStatusRequest>();
    EXPECT_EQ(both.meta().size(), 2u);
    EXPECT_EQ(both.meta().at("postProcessingCallId"), "c1");
    // Answered, so no request is left waiting when the test ends.
    for (ScriptedTransport::Call *call : calls) call->answer(OperatorServiceSetStatusResponse());
    scheduler.flushMicrotasks();
}

TEST_F(OperatorRepositories, TheStatusWriteMapsFailuresWithTheCaughtErrorsType) {
    struct Case {
        const char *name;
        std::exception_ptr error;
        const char *code;
        const char *message;
        Retry retryability;
        const char *causeType;
    };
    const auto connect = [](ConnectCode code, const char *message) {
        return std::make_exception_ptr(ConnectException(code, QString::fromUtf8(message)));
    };
    for (const Case &c : std::initializer_list<Case>{
             {"session not ready", connect(ConnectCode::failedPrecondition, "Session is not ready."),
              "operator.session_not_ready", "Session is not ready.", Retry::afterReconnect,
              "ConnectException"},
             {"not ready without a message", connect(ConnectCode::failedPrecondition, ""),
              "operator.session_not_ready", "[failed_precondition]", Retry::afterReconnect,
              "ConnectException"},
             {"permission denied", connect(ConnectCode::permissionDenied, "No."),
              "operator.permission_denied", "No.", Retry::afterReconnect, "ConnectException"},
             {"unavailable", connect(ConnectCode::unavailable, "Down."), "operator.unavailable", "Down.",
              Retry::safe, "ConnectException"},
             {"invalid argument", connect(ConnectCode::invalidArgument, "Bad."), "operator.invalid_argument",
              "Bad.", Retry::never, "ConnectException"},
             {"one of our errors", std::make_exception_ptr(StateError(QStringLiteral("Broken."))),
              "operator.unexpected", "Bad state: Broken.", Retry::never, "StateError"},
             {"a foreign exception", std::make_exception_ptr(std::runtime_error("boom")),
              "operator.unexpected", "boom", Retry::never, "std::exception"},
         }) {
        SCOPED_TRACE(c.name);
        auto write = status.setManualStatus(OperatorManualStatus::available);
        scheduler.flushMicrotasks();
        transport->last(setStatus).fail(c.error);
        const auto result = settled(write);
        ASSERT_TRUE(result.isFailure());
        const VexoClientFailure &failure = result.failure();
        EXPECT_EQ(failure.code(), c.code);
        EXPECT_EQ(failure.message(), c.message);
        EXPECT_EQ(failure.operation(), "operator.set_manual_status");
        EXPECT_EQ(failure.source(), "operator");
        EXPECT_EQ(failure.retryability(), c.retryability);
        ASSERT_EQ(failure.details().size(), 1);
        EXPECT_EQ(failure.details().find("causeType")->asString(), c.causeType);
        EXPECT_EQ(failure.causeText(), std::optional<QString>(async::errorText(c.error)));
        EXPECT_TRUE(failure.stackTrace());
    }
}

TEST_F(OperatorRepositories, PermissionDeniedIsRetryableAfterReconnectForStatusReadsOnly) {
    auto info = profiles.loadProfile();
    auto snapshot = status.loadStatus();
    auto policy = status.loadQueuePostProcessing();
    scheduler.flushMicrotasks();
    for (ScriptedTransport::Call *call : transport->pending()) {
        call->fail(ConnectException(ConnectCode::permissionDenied, QStringLiteral("Not an operator.")));
    }
    EXPECT_EQ(settled(info).failure().retryability(), Retry::never);
    EXPECT_EQ(settled(snapshot).failure().retryability(), Retry::afterReconnect);
    EXPECT_EQ(settled(policy).failure().retryability(), Retry::afterReconnect);
    EXPECT_EQ(settled(policy).failure().operation(), "operator.load_queue_post_processing");
    EXPECT_TRUE(settled(snapshot).failure().details().empty());
}

}  // namespace
}  // namespace vexo
