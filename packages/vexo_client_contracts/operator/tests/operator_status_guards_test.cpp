// The guards around the status repository, and the failure of an unknown status.
#include "vexo_client_contracts/operator/operator_status_guards.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using ::testing::HasSubstr;

class OperatorStatusGuards : public ::testing::Test {
protected:
    template <class T>
    VexoClientResult<T> settled(async::Future<VexoClientResult<T>> future) {
        scheduler_.runUntilIdle();
        EXPECT_TRUE(future.hasValue());
        return future.value();
    }

    async::FakeScheduler scheduler_;
};

[[noreturn]] void failInside() {
    throw StateError(QStringLiteral("Controller state broken."));
}

TEST_F(OperatorStatusGuards, AMutationThatThrowsAnswersStatusUnexpectedWithTheCauseAndItsTrace) {
    struct Case {
        const char *name;
        std::function<async::Future<VexoClientResult<void>>()> mutation;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"throws at once", []() -> async::Future<VexoClientResult<void>> { failInside(); }},
             {"its future fails",
              []() -> async::Future<VexoClientResult<void>> {
                  return async::Future<VexoClientResult<void>>::failed(
                      std::make_exception_ptr(StateError(QStringLiteral("Controller state broken."))));
              }},
         }) {
        SCOPED_TRACE(c.name);
        const VexoClientResult<void> result = settled(guardOperatorStatusMutation(c.mutation));
        ASSERT_TRUE(result.isFailure());
        const VexoClientFailure &failure = result.failure();
        EXPECT_EQ(failure.code(), "operator.status_unexpected");
        EXPECT_EQ(failure.message(), "Unexpected operator status mutation failure.");
        EXPECT_EQ(failure.operation(), "operator.status_mutation");
        EXPECT_EQ(failure.source(), "operator");
        EXPECT_EQ(failure.retryability(), VexoClientFailureRetryability::never);
        EXPECT_EQ(failure.causeText(), std::optional<QString>("Bad state: Controller state broken."));
        ASSERT_TRUE(failure.stackTrace());
        EXPECT_FALSE(failure.stackTrace()->isEmpty());
    }
}

TEST_F(OperatorStatusGuards, AMutationsOwnResultPassesUnchanged) {
    const VexoClientFailure refused(QStringLiteral("operator.session_not_ready"),
                                    QStringLiteral("Not ready."),
                                    QStringLiteral("operator.set_manual_status"), QStringLiteral("operator"));
    const VexoClientResult<void> result = settled(guardOperatorStatusMutation([refused] {
        return async::Future<VexoClientResult<void>>::completed(VexoClientFailureResult(refused));
    }));
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.failure().code(), "operator.session_not_ready");
    EXPECT_TRUE(settled(guardOperatorStatusMutation([] {
                    return async::Future<VexoClientResult<void>>::completed(vexoClientSuccessWithoutValue);
                })).isSuccess());
}

class ThrowingStatusRepository : public OperatorStatusRepository {
public:
    async::Future<VexoClientResult<OperatorStatusSnapshot>> loadStatus() override {
        throw ArgumentError(QStringLiteral("Bad wire."), QStringLiteral("status"));
    }
    async::Future<VexoClientResult<void>> setManualStatus(OperatorManualStatus,
                                                          std::optional<QString>) override {
        return async::Future<VexoClientResult<void>>::completed(vexoClientSuccessWithoutValue);
    }
    async::Future<VexoClientResult<void>> setPostProcessing(OperatorPostProcessingContext) override {
        return async::Future<VexoClientResult<void>>::completed(vexoClientSuccessWithoutValue);
    }
    async::Future<VexoClientResult<OperatorQueuePostProcessingPolicy>> loadQueuePostProcessing() override {
        return async::Future<VexoClientResult<OperatorQueuePostProcessingPolicy>>::completed(
            VexoClientSuccess(OperatorQueuePostProcessingPolicy()));
    }
    async::Future<void> close() override { return async::Future<void>::completed(); }
};

TEST_F(OperatorStatusGuards, AReadThatThrowsAnswersStatusGetUnexpected) {
    const auto result = settled(guardOperatorStatusRead(std::make_shared<ThrowingStatusRepository>()));
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.failure().code(), "operator.status_get_unexpected");
    EXPECT_EQ(result.failure().message(), "Unexpected operator status reconciliation failure.");
    EXPECT_EQ(result.failure().operation(), "operator.get_status");
    EXPECT_THAT(result.failure().causeText().value_or("").toStdString(), HasSubstr("Bad wire."));
}

TEST(OperatorStatusUnknownFailure, CarriesTheCommentOnlyWhenThereIsOne) {
    const VexoClientFailure withComment =
        operatorStatusUnknownFailure(OperatorStatusSnapshot({.comment = QStringLiteral("new status")}));
    EXPECT_EQ(
        withComment.toString(),
        "VexoClientFailure(operator, operator.get_status, operator.status_unknown): GetStatus returned an "
        "unknown operator status.");
    ASSERT_TRUE(withComment.details().contains("comment"));
    EXPECT_EQ(withComment.details().find("comment")->asString(), "new status");
    EXPECT_EQ(withComment.retryability(), VexoClientFailureRetryability::never);
    EXPECT_TRUE(operatorStatusUnknownFailure(OperatorStatusSnapshot({})).details().empty());
}

}  // namespace
}  // namespace vexo
