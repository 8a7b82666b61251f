#include "vexo_client_contracts/vexo_client_result.h"

#include <gtest/gtest.h>

#include <variant>

#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

VexoClientFailure closedFailure() {
    return VexoClientFailure("supervisor.tasks.closed", "Supervisor tasks repository is closed.",
                             "supervisor.tasks.lifecycle", "supervisor_tasks");
}

TEST(VexoClientResult, ASuccessCarriesItsValue) {
    const VexoClientResult<QString> result = VexoClientSuccess(QStringLiteral("snapshot"));
    EXPECT_TRUE(result.isSuccess());
    EXPECT_FALSE(result.isFailure());
    EXPECT_EQ(result.value(), "snapshot");
    EXPECT_EQ(result.orThrow(), "snapshot");
    EXPECT_TRUE(std::holds_alternative<VexoClientSuccess<QString>>(result.variant()));

    // A success of a value that converts.
    const VexoClientResult<QString> converted = VexoClientSuccess("text");
    EXPECT_EQ(converted.value(), "text");
}

TEST(VexoClientResult, AFailureCarriesItsFailureAndThrowsItWhenAskedForTheValue) {
    const VexoClientResult<int> result = VexoClientFailureResult(closedFailure());
    EXPECT_TRUE(result.isFailure());
    EXPECT_EQ(result.failure().code(), "supervisor.tasks.closed");
    EXPECT_TRUE(std::holds_alternative<VexoClientFailureResult>(result.variant()));
    try {
        result.orThrow();
        ADD_FAILURE() << "expected the failure to be thrown";
    } catch (const VexoClientFailure &failure) {
        EXPECT_EQ(failure.toString(),
                  "VexoClientFailure(supervisor_tasks, supervisor.tasks.lifecycle, supervisor.tasks.closed): "
                  "Supervisor tasks repository is closed.");
    }
}

TEST(VexoClientResult, AnOperationWithoutAValueAnswersTheOneConstantSuccess) {
    const VexoClientResult<void> done = vexoClientSuccessWithoutValue;
    EXPECT_TRUE(done.isSuccess());
    done.orThrow();  // nothing to give, nothing thrown

    const VexoClientResult<void> failed = VexoClientFailureResult(closedFailure());
    EXPECT_TRUE(failed.isFailure());
    EXPECT_THROW(failed.orThrow(), VexoClientFailure);
}

TEST(VexoClientResult, VisitsTheVariantItHolds) {
    const auto describe = [](const VexoClientResult<int> &result) {
        return std::visit(
            [](const auto &variant) -> QString {
                using V = std::decay_t<decltype(variant)>;
                if constexpr (std::is_same_v<V, VexoClientSuccess<int>>) {
                    return QString::number(variant.value());
                } else {
                    return variant.failure().code();
                }
            },
            result.variant());
    };
    EXPECT_EQ(describe(VexoClientSuccess(7)), "7");
    EXPECT_EQ(describe(VexoClientFailureResult(closedFailure())), "supervisor.tasks.closed");
}

}  // namespace
}  // namespace vexo
