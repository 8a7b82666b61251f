#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <optional>

// Runs `action` and returns the exception of type E it throws; a test failure when it throws nothing.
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

// The message of the E thrown by `action`, or "<nothing thrown>".
template <class E>
QString messageThrownBy(const std::function<void()> &action) {
    try {
        action();
    } catch (const E &error) {
        return error.message();
    }
    return QStringLiteral("<nothing thrown>");
}

inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
