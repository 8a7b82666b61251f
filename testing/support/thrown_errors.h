#pragma once

// What an operation threw, for tests of code that reports its faults by throwing:
//
//     EXPECT_EQ(messageThrownBy<FormatError>([&] { parse("x"); }), "Malformed value.");
//     EXPECT_EQ(thrownText([&] { parse("x"); }), "FormatException: Malformed value.");  // toString()
//     expectArgumentError([&] { Port(-1); }, "port", "Must not be negative.");
//     const auto error = thrownBy<FormatError>([&] { parse("x"); });  // the error itself
//
// An exception of another type than the one asked for is not caught: the test fails on it, with its
// text. How a future ended is read with platform/async/testing/future_matchers.h.

#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <optional>

#include "platform/errors/errors.h"

namespace vexo::testing {

// The E thrown by `action`; a test failure (and std::nullopt) when it throws nothing.
template <class E>
std::optional<E> thrownBy(const std::function<void()> &action) {
    try {
        action();
    } catch (const E &error) {
        return error;
    }
    ADD_FAILURE() << "nothing was thrown";
    return std::nullopt;
}

// The message() of the E thrown by `action`; a test failure (and "<nothing thrown>") when it throws
// nothing, so that a check of what the message lacks cannot pass on an action that did not fail.
template <class E>
QString messageThrownBy(const std::function<void()> &action) {
    try {
        action();
    } catch (const E &error) {
        return error.message();
    }
    ADD_FAILURE() << "nothing was thrown";
    return QStringLiteral("<nothing thrown>");
}

// The text form of the Error thrown by `action`, or the empty text when it throws nothing.
inline QString thrownText(const std::function<void()> &action) {
    try {
        action();
    } catch (const Error &error) {
        return error.toString();
    }
    return {};
}

// Checks that `action` throws an ArgumentError with this name and message.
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

}  // namespace vexo::testing
