#include "vexo_calling_integration/context/dial_destination.h"

#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"
#include "vexo_calling/contracts/testing/expect_calling_exception.h"

namespace vexo {
namespace {

TEST(DialDestinationTest, NumbersLoseTheirSeparatorsAndNamesAreKeptTrimmed) {
    const std::pair<QString, QString> cases[] = {
        {"+7 (912) 345-67-89", "+79123456789"},
        {QStringLiteral("912\u00A0345\u00A067"), "91234567"},
        {QStringLiteral("912\u2009345\u202F67\u200789"), "9123456789"},
        {"*12#", "*12#"},
        {" operator7 ", "operator7"},
        {"12\t34", "1234"},
        {"sip:100@pbx", "sip:100@pbx"},
        {"a>b;c", "a>b;c"},
        {"  ", ""},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(normalizeDialDestination(text), expected) << text.toStdString();
}

TEST(DialDestinationTest, WordsAndControlCharactersAreRefused) {
    const QString cases[] = {"ivan petrov",
                             "12\n34",
                             "\n+79123456789",
                             "+7912345678\r",
                             QStringLiteral("1\u00002"),
                             QStringLiteral("12\u007F"),
                             QStringLiteral("ivan\u00A0petrov")};
    for (const auto &text : cases) {
        const auto failure = testing::expectCallingException([&] { normalizeDialDestination(text); });
        EXPECT_EQ(failure.code(), "call.invalid_target") << text.toStdString();
        EXPECT_EQ(failure.kind(), CallingFailureKind::protocol);
        EXPECT_TRUE(failure.recoverable());
        EXPECT_EQ(failure.message(), "The dialed destination is invalid.");
    }
}

}  // namespace
}  // namespace vexo
