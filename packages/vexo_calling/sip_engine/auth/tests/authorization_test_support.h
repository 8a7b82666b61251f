#pragma once

// Small readers for tests of transactions and authorization: what an operation threw, and how a
// future ended, as the text forms that messages and logs show.

#include <QString>
#include <functional>

#include "platform/async/future.h"
#include "platform/errors/errors.h"

namespace vexo::testing {

// The text form of the Error thrown by `operation`, or the empty text when it throws nothing.
inline QString thrownText(const std::function<void()> &operation) {
    try {
        operation();
    } catch (const Error &error) {
        return error.toString();
    }
    return {};
}

// "<pending>", the text form of the error, or "<value>".
template <class T>
QString outcomeText(const async::Future<T> &future) {
    if (!future.isCompleted()) return QStringLiteral("<pending>");
    return future.hasError() ? async::errorText(future.error().exception) : QStringLiteral("<value>");
}

}  // namespace vexo::testing
