#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "platform/errors/errors.h"
#include "vexo_calling/contracts/calling_failure.h"

namespace vexo::testing_support {

// Runs `action` and checks that it throws an ArgumentError with this name and message.
inline void expectArgumentError(const std::function<void()> &action, const std::optional<QString> &name,
                                const QString &message) {
    try {
        action();
        ADD_FAILURE() << "expected ArgumentError: " << message.toStdString();
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.name(), name);
        EXPECT_EQ(error.message(), message);
    }
}

inline CallingFailure expectCallingException(const std::function<void()> &action) {
    try {
        action();
    } catch (const CallingException &exception) {
        return exception.failure();
    }
    ADD_FAILURE() << "expected CallingException";
    return CallingFailure(QString(), CallingFailureKind::internal, QString());
}

template <class E>
QString expectError(const std::function<void()> &action) {
    try {
        action();
    } catch (const E &error) {
        return error.message();
    }
    ADD_FAILURE() << "expected an error";
    return QString();
}

}  // namespace vexo::testing_support
