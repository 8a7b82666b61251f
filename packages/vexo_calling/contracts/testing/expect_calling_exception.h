#pragma once

// The failure that a calling operation threw as a CallingException:
//
//     const CallingFailure failure = vexo::testing::expectCallingException([&] { calls.hangUp(unknownId); });
//     EXPECT_EQ(failure.code(), "call.not_found");
//
// A test failure (and an internal failure with empty texts) when it throws nothing.

#include <gtest/gtest.h>

#include <functional>

#include "vexo_calling/contracts/calling_failure.h"

namespace vexo::testing {

inline CallingFailure expectCallingException(const std::function<void()> &action) {
    try {
        action();
    } catch (const CallingException &exception) {
        return exception.failure();
    }
    ADD_FAILURE() << "expected CallingException";
    return CallingFailure(QString(), CallingFailureKind::internal, QString());
}

}  // namespace vexo::testing
