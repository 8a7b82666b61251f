#pragma once

// GoogleMock matchers for futures in tests (after the test has driven its FakeScheduler):
//
//     EXPECT_THAT(result, IsPending());
//     EXPECT_THAT(result, CompletesWith(42));                     // or any matcher of the value
//     EXPECT_THAT(result, FailsWith<StateError>("Example session is disposed."));
//
// FailsWith compares the error's message(), not its text form (what() for other exceptions), and
// counts as observing the error. Completes() matches any success, also of Future<void>.
// outcomeText() tells how a future ended as one text, for tables of cases and failure messages:
//
//     EXPECT_EQ(outcomeText(result), "Bad state: Example session is disposed.");  // "<value>", "<pending>"

#include <gmock/gmock.h>

#include <QString>
#include <exception>
#include <optional>
#include <string>

#include "platform/async/future.h"
#include "platform/errors/errors.h"

namespace vexo::async::testing {

namespace detail {

inline std::string errorDescription(const std::exception_ptr &error) {
    return errorText(error).toStdString();
}

template <class E>
std::optional<QString> messageIfOfType(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const E &e) {
        if constexpr (std::is_base_of_v<vexo::Error, E>) {
            return e.message();
        } else {
            return QString::fromUtf8(e.what());
        }
    } catch (...) {
        return std::nullopt;
    }
}

template <class F>
bool describePending(const F &future, ::testing::MatchResultListener *listener) {
    if (!future.isValid()) {
        *listener << "is an invalid future";
        return true;
    }
    if (!future.isCompleted()) {
        *listener << "has not completed";
        return true;
    }
    return false;
}

}  // namespace detail

MATCHER(IsPending, "has not completed") {
    if (!arg.isValid()) return false;
    if (arg.hasError()) *result_listener << "failed with " << detail::errorDescription(arg.error().exception);
    return !arg.isCompleted();
}

MATCHER(Completes, "completes with a value") {
    if (detail::describePending(arg, result_listener)) return false;
    if (arg.hasError()) {
        *result_listener << "failed with " << detail::errorDescription(arg.error().exception);
        return false;
    }
    return true;
}

template <class M>
class CompletesWithMatcher {
public:
    using is_gtest_matcher = void;
    explicit CompletesWithMatcher(M expected) : expected_(std::move(expected)) {}

    template <class F>
    bool MatchAndExplain(const F &future, ::testing::MatchResultListener *listener) const {
        if (detail::describePending(future, listener)) return false;
        if (future.hasError()) {
            *listener << "failed with " << detail::errorDescription(future.error().exception);
            return false;
        }
        using Value = std::decay_t<decltype(future.value())>;
        const ::testing::Matcher<const Value &> matcher =
            ::testing::SafeMatcherCast<const Value &>(expected_);
        *listener << "completed with a value ";
        return matcher.MatchAndExplain(future.value(), listener);
    }
    void DescribeTo(std::ostream *os) const { *os << "completes with the expected value"; }
    void DescribeNegationTo(std::ostream *os) const { *os << "does not complete with the expected value"; }

private:
    M expected_;
};

// A value, or a matcher of the value.
template <class M>
CompletesWithMatcher<M> CompletesWith(M expected) {
    return CompletesWithMatcher<M>(std::move(expected));
}

template <class E>
class FailsWithMatcher {
public:
    using is_gtest_matcher = void;
    explicit FailsWithMatcher(std::optional<QString> message) : message_(std::move(message)) {}

    template <class F>
    bool MatchAndExplain(const F &future, ::testing::MatchResultListener *listener) const {
        if (detail::describePending(future, listener)) return false;
        if (!future.hasError()) {
            *listener << "completed with a value";
            return false;
        }
        const auto &error = future.error().exception;
        const auto message = detail::messageIfOfType<E>(error);
        if (!message) {
            *listener << "failed with another kind of error: " << detail::errorDescription(error);
            return false;
        }
        if (message_ && *message != *message_) {
            *listener << "failed with the message \"" << message->toStdString() << "\"";
            return false;
        }
        return true;
    }
    void DescribeTo(std::ostream *os) const {
        *os << "fails with the expected kind of error";
        if (message_) *os << " and the message \"" << message_->toStdString() << "\"";
    }
    void DescribeNegationTo(std::ostream *os) const {
        *os << "does not ";
        DescribeTo(os);
    }

private:
    std::optional<QString> message_;
};

// "<pending>", the text form of the error (errorText), or "<value>".
template <class F>
QString outcomeText(const F &future) {
    if (!future.isCompleted()) return QStringLiteral("<pending>");
    return future.hasError() ? errorText(future.error().exception) : QStringLiteral("<value>");
}

template <class E = std::exception>
FailsWithMatcher<E> FailsWith() {
    return FailsWithMatcher<E>(std::nullopt);
}
template <class E = std::exception>
FailsWithMatcher<E> FailsWith(const QString &message) {
    return FailsWithMatcher<E>(message);
}
template <class E = std::exception>
FailsWithMatcher<E> FailsWith(const char *message) {
    return FailsWithMatcher<E>(QString::fromUtf8(message));
}

}  // namespace vexo::async::testing
