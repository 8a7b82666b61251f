#include "platform/errors/errors.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/errors/stack_trace.h"

using namespace std::chrono_literals;

namespace vexo {
namespace {

struct TextCase {
    const char *name;
    std::function<void()> raise;
    QString text;
};

void PrintTo(const TextCase &c, std::ostream *out) {
    *out << c.name;
}

class ErrorText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ErrorText, IsTheFormCallersExpectAndWhatThrowingItShows) {
    try {
        GetParam().raise();
        FAIL() << "nothing was thrown";
    } catch (const Error &error) {
        EXPECT_EQ(error.toString(), GetParam().text);
        EXPECT_EQ(QString::fromUtf8(error.what()), GetParam().text);
    }
}

const QString longLine = QString(100, QLatin1Char('a'));

INSTANTIATE_TEST_SUITE_P(
    Kinds, ErrorText,
    ::testing::Values(
        TextCase{"state", [] { throw StateError("Example session is disposed."); },
                 "Bad state: Example session is disposed."},
        TextCase{"argumentWithName",
                 [] { throw ArgumentError("Must not be empty.", QStringLiteral("managerId")); },
                 "Invalid argument(s) (managerId): Must not be empty."},
        TextCase{"argumentAlone", [] { throw ArgumentError("Call ID must not be empty."); },
                 "Invalid argument(s): Call ID must not be empty."},
        TextCase{"argumentWithoutMessage", [] { throw ArgumentError(QString(), QStringLiteral("x")); },
                 "Invalid argument(s) (x)"},
        TextCase{"argumentWithValue",
                 [] {
                     throw ArgumentError("No enum value with that name", "name",
                                         ArgumentError::quoted("fast"));
                 },
                 "Invalid argument (name): No enum value with that name: \"fast\""},
        TextCase{
            "argumentWithQuotedControls",
            [] { throw ArgumentError("Bad", {}, ArgumentError::quoted(QStringLiteral("a\"b\\c\nd\x01"))); },
            "Invalid argument: Bad: \"a\\\"b\\\\c\\nd\\u0001\""},
        TextCase{"argumentWithLoneSurrogate",
                 [] {
                     throw ArgumentError("Bad", {},
                                         ArgumentError::quoted(QString(QChar(char16_t(0xD83D))) + "x"));
                 },
                 "Invalid argument: Bad: \"\\ud83dx\""},
        TextCase{"rangeMessage", [] { throw RangeError("Too far"); }, "RangeError: Too far"},
        TextCase{"rangeInclusive", [] { throw RangeError::range(7, 0, 5, QStringLiteral("count")); },
                 "RangeError (count): Invalid value: Not in inclusive range 0..5: 7"},
        TextCase{"rangeBelowMinimum",
                 [] { throw RangeError::range(0, 1, {}, QStringLiteral("maxRecoveryAttempts")); },
                 "RangeError (maxRecoveryAttempts): Invalid value: Not greater than or equal to 1: 0"},
        TextCase{"rangeAboveMaximum", [] { throw RangeError::range(9, {}, 8); },
                 "RangeError: Invalid value: Not less than or equal to 8: 9"},
        TextCase{"rangeEmpty", [] { throw RangeError::range(3, 5, 4, QStringLiteral("end")); },
                 "RangeError (end): Invalid value: Valid value range is empty: 3"},
        TextCase{"rangeSingle", [] { throw RangeError::range(3, 4, 4); },
                 "RangeError: Invalid value: Only valid value is 4: 3"},
        TextCase{"rangeValue", [] { throw RangeError::value(-1, QStringLiteral("port")); },
                 "RangeError (port): Value not in range: -1"},
        TextCase{"index", [] { throw IndexError(5, 3, QStringLiteral("index")); },
                 "RangeError (index): Index out of range: index should be less than 3: 5"},
        TextCase{"indexNegative", [] { throw IndexError(-1, 3); },
                 "RangeError: Index out of range: index must not be negative: -1"},
        TextCase{"indexIntoEmpty", [] { throw IndexError(0, 0); },
                 "RangeError: Index out of range: no indices are valid: 0"},
        TextCase{"cutPastTheEnd", [] { RangeError::checkValidRange(1, 5, 3); },
                 "RangeError (end): Invalid value: Not in inclusive range 1..3: 5"},
        TextCase{"cutBeforeTheStart", [] { RangeError::checkValidRange(-1, 2, 3); },
                 "RangeError (start): Invalid value: Not in inclusive range 0..3: -1"},
        TextCase{"formatAlone", [] { throw FormatError("Bad digit"); }, "FormatException: Bad digit"},
        TextCase{"formatEmptyMessage", [] { throw FormatError(""); }, "FormatException"},
        TextCase{"formatOffsetOnly", [] { throw FormatError("Missing extension byte", 3); },
                 "FormatException: Missing extension byte (at offset 3)"},
        TextCase{"formatInSource", [] { throw FormatError("Bad digit", 2, QStringLiteral("12x4")); },
                 "FormatException: Bad digit (at character 3)\n12x4\n  ^\n"},
        TextCase{"formatOnALaterLine",
                 [] { throw FormatError("Unexpected", 7, QStringLiteral("ab\r\ncd\nefg")); },
                 "FormatException: Unexpected (at line 3, character 1)\nefg\n^\n"},
        TextCase{"formatAtTheEnd", [] { throw FormatError("Unfinished", 2, QStringLiteral("ab")); },
                 "FormatException: Unfinished (at character 3)\nab\n  ^\n"},
        TextCase{"formatOffsetOutsideSource", [] { throw FormatError("Odd", 9, QStringLiteral("ab")); },
                 "FormatException: Odd\nab"},
        TextCase{"formatSourceWithoutOffset", [] { throw FormatError("Odd", {}, longLine); },
                 "FormatException: Odd\n" + longLine.left(75) + "..."},
        TextCase{"formatFarIntoALongLine", [] { throw FormatError("Odd", 90, longLine); },
                 "FormatException: Odd (at character 91)\n..." + longLine.left(75) + "\n" +
                     QString(78 - 10, ' ') + "^\n"},
        TextCase{"formatMidwayInAVeryLongLine", [] { throw FormatError("Odd", 100, QString(200, 'a')); },
                 "FormatException: Odd (at character 101)\n..." + QString(72, 'a') + "...\n" +
                     QString(39, ' ') + "^\n"},
        TextCase{"type", [] { throw TypeError("Expected a string but found integer."); },
                 "Expected a string but found integer."},
        TextCase{"timeout", [] { throw TimeoutError("No answer", 32s); },
                 "TimeoutException after 0:00:32.000000: No answer"},
        TextCase{"timeoutWithoutDuration", [] { throw TimeoutError("No answer"); },
                 "TimeoutException: No answer"},
        TextCase{"timeoutWithoutMessage", [] { throw TimeoutError(QString(), -1500ms); },
                 "TimeoutException after -0:00:01.500000"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ErrorKinds, RangeAndIndexErrorsAreCaughtAsArgumentErrors) {
    EXPECT_THROW(throw IndexError(1, 1), ArgumentError);
    EXPECT_THROW(throw RangeError("x"), ArgumentError);
    EXPECT_NO_THROW(RangeError::checkValidRange(3, 3, 3));
}

TEST(ErrorKinds, ASlicedCopyDoesNotChangeWhatTheOriginalShows) {
    const StateError original("x");
    const Error sliced = original;
    EXPECT_STREQ(sliced.what(), "x");
    EXPECT_STREQ(original.what(), "Bad state: x");
}

TEST(ErrorKinds, FormatErrorKeepsItsOffset) {
    const FormatError error("Bad", 4);
    EXPECT_EQ(error.offset(), 4);
    EXPECT_EQ(error.message(), "Bad");
}

}  // namespace

// Outside the anonymous namespace: only exported names appear in a trace.
[[gnu::noinline]] void raiseFromHere() {
    throw StateError("x");
}

TEST(StackTrace, IsTakenWhereTheErrorIsMadeAndSurvivesCopies) {
    try {
        raiseFromHere();
    } catch (const StateError &error) {
        const StateError copy = error;
        EXPECT_TRUE(copy.stackTrace().contains("raiseFromHere")) << copy.stackTrace().toStdString();
        EXPECT_TRUE(copy.stackTrace().startsWith("#0      ")) << copy.stackTrace().toStdString();
        EXPECT_EQ(copy.toString(), "Bad state: x");
    }
}

TEST(StackTrace, AnErrorRaisedOnBehalfOfAnotherReportsTheOthersStack) {
    struct OnBehalf : Error {
        OnBehalf(const Error &cause) : Error(QStringLiteral("wrapped"), cause.stackTrace()) {}
    };
    try {
        raiseFromHere();
    } catch (const StateError &error) {
        const OnBehalf wrapper(error);
        const OnBehalf copy = wrapper;
        EXPECT_EQ(copy.stackTrace(), error.stackTrace());
        EXPECT_TRUE(copy.stackTrace().contains("raiseFromHere"));
        EXPECT_EQ(copy.toString(), "wrapped");
    }
}

TEST(StackTrace, NamesTheCallingFunction) {
    EXPECT_TRUE(currentStackTrace().contains("StackTrace_NamesTheCallingFunction"))
        << currentStackTrace().toStdString();
}

}  // namespace vexo
