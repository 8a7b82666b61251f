#include "platform/text/text.h"

#include <gtest/gtest.h>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo::text {
namespace {

const QString grinning = QString::fromUtf8("\xF0\x9F\x98\x80");  // U+1F600, one surrogate pair
const QChar highHalf(char16_t(0xD83D));
const QChar lowHalf(char16_t(0xDE00));

struct TrimCase {
    const char *name;
    QString input;
    QString trimmed;
    QString left;
    QString right;
};

void PrintTo(const TrimCase &c, std::ostream *out) {
    *out << c.name;
}

class Trimming : public ::testing::TestWithParam<TrimCase> {};

TEST_P(Trimming, RemovesEveryWhiteSpaceCharacterAtTheEnds) {
    EXPECT_EQ(trim(GetParam().input), GetParam().trimmed);
    EXPECT_EQ(trimLeft(GetParam().input), GetParam().left);
    EXPECT_EQ(trimRight(GetParam().input), GetParam().right);
    const std::optional<QString> nonEmpty =
        GetParam().trimmed.isEmpty() ? std::nullopt : std::optional(GetParam().trimmed);
    EXPECT_EQ(trimToNull(GetParam().input), nonEmpty);
}

TEST(Trimming, GivesNoneForNoText) {
    EXPECT_EQ(trimToNull(std::nullopt), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Trimming,
    ::testing::Values(TrimCase{"asciiBlanks", " \t a b \r\n", "a b", "a b \r\n", " \t a b"},
                      TrimCase{"unicodeSpaces", u"\u00A0\u2003\u3000x\u2028\u202F\u205F\u1680\u0085"_qs, "x",
                               u"x\u2028\u202F\u205F\u1680\u0085"_qs, u"\u00A0\u2003\u3000x"_qs},
                      TrimCase{"byteOrderMark", u"\uFEFFx\uFEFF"_qs, "x", u"x\uFEFF"_qs, u"\uFEFFx"_qs},
                      TrimCase{"notWhiteSpace", u"\u200Bx\u180E"_qs, u"\u200Bx\u180E"_qs, u"\u200Bx\u180E"_qs,
                               u"\u200Bx\u180E"_qs},
                      TrimCase{"onlyWhiteSpace", "\v\f ", "", "", ""}, TrimCase{"empty", "", "", "", ""},
                      TrimCase{"nonBmpIsKept", " " + grinning + " ", grinning, grinning + " ",
                               " " + grinning}),
    [](const auto &info) { return std::string(info.param.name); });

struct CaseCase {
    const char *name;
    QString input;
    QString lower;
    QString upper;
};

void PrintTo(const CaseCase &c, std::ostream *out) {
    *out << c.name;
}

class CaseMapping : public ::testing::TestWithParam<CaseCase> {};

TEST_P(CaseMapping, MapsEachCodePointAlone) {
    EXPECT_EQ(toLowerCase(GetParam().input), GetParam().lower);
    EXPECT_EQ(toUpperCase(GetParam().input), GetParam().upper);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaseMapping,
    ::testing::Values(CaseCase{"ascii", "Sip:Alice@Example.COM", "sip:alice@example.com",
                               "SIP:ALICE@EXAMPLE.COM"},
                      CaseCase{"cyrillic", "Привет, Ёжик!", "привет, ёжик!", "ПРИВЕТ, ЁЖИК!"},
                      CaseCase{"cyrillicBeyondRussian", "Їжак Ґанок Ўсё", "їжак ґанок ўсё", "ЇЖАК ҐАНОК ЎСЁ"},
                      CaseCase{"sharpSStaysOneLetter", "straße", "straße", "STRAßE"},
                      CaseCase{"dottedCapitalIBecomesPlainI", "İ", "i", "İ"},
                      CaseCase{"greekWithIotaSubscript", "ᾳ", "ᾳ", "ᾼ"},
                      CaseCase{"deseretOutsideTheBmp", QString::fromUtf8("\xF0\x90\x90\x80"),
                               QString::fromUtf8("\xF0\x90\x90\xA8"), QString::fromUtf8("\xF0\x90\x90\x80")},
                      CaseCase{"loneSurrogateIsKept", QString(highHalf) + "A", QString(highHalf) + "a",
                               QString(highHalf) + "A"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CodeUnitOrder, IgnoresLocaleAndPutsSurrogatesBeforeLateBmpCharacters) {
    EXPECT_LT(compareCodeUnits("B", "a"), 0);
    EXPECT_LT(compareCodeUnits("Я", "а"), 0);  // U+042F before U+0430
    EXPECT_GT(compareCodeUnits("ё", "я"), 0);  // U+0451 after U+044F
    EXPECT_LT(compareCodeUnits("ab", "abc"), 0);
    EXPECT_EQ(compareCodeUnits("", ""), 0);
    // U+1F600 is D83D DE00 in UTF-16, which sorts before U+FF21 although its code point is larger.
    EXPECT_LT(compareCodeUnits(grinning, u"\uFF21"_qs), 0);
    EXPECT_EQ(compareCodeUnits("b", "a"), 1);
}

TEST(Lengths, CountCodeUnitsWhileCodePointsCountPairsOnce) {
    const QString password = grinning.repeated(7);
    EXPECT_EQ(password.size(), 14);
    EXPECT_EQ(codePointLength(password), 7);
    EXPECT_EQ(codePointLength("Ёж"), 2);
    EXPECT_EQ(codePointLength(QString(lowHalf) + highHalf), 2);  // halves in the wrong order are two
    EXPECT_EQ(codePointLength(""), 0);
}

struct CutCase {
    const char *name;
    QString input;
    qsizetype start;
    std::optional<qsizetype> end;
    QString cut;
};

void PrintTo(const CutCase &c, std::ostream *out) {
    *out << c.name;
}

class Cutting : public ::testing::TestWithParam<CutCase> {};

TEST_P(Cutting, TakesCodeUnits) {
    EXPECT_EQ(substring(GetParam().input, GetParam().start, GetParam().end), GetParam().cut);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Cutting,
    ::testing::Values(CutCase{"whole", "abc", 0, {}, "abc"}, CutCase{"empty", "abc", 3, 3, ""},
                      CutCase{"cyrillic", "Привет", 1, 3, "ри"},
                      CutCase{"wholePair", "a" + grinning + "b", 1, 3, grinning},
                      CutCase{"leavesTheHighHalf", "a" + grinning + "b", 0, 2, QString("a") + highHalf},
                      CutCase{"leavesTheLowHalf", "a" + grinning + "b", 2, {}, QString(lowHalf) + "b"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Cutting, RefusesPositionsOutsideTheText) {
    try {
        substring("abc", 2, 5);
        FAIL();
    } catch (const RangeError &error) {
        EXPECT_EQ(error.toString(), "RangeError (end): Invalid value: Not in inclusive range 2..3: 5");
    }
    EXPECT_THROW(substring("abc", 4), RangeError);
    EXPECT_THROW(substring("abc", -1, 1), RangeError);
    EXPECT_THROW(substring("abc", 2, 1), RangeError);
}

struct IntegerCase {
    const char *name;
    QString input;
    std::optional<qint64> value;
};

void PrintTo(const IntegerCase &c, std::ostream *out) {
    *out << c.name;
}

class IntegerReading : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerReading, ReadsOnlyWholeIntegers) {
    EXPECT_EQ(readInteger(GetParam().input), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerReading,
    ::testing::Values(
        IntegerCase{"plain", "200", 200}, IntegerCase{"surroundedByWhiteSpace", u" \t42\u00A0\r\n"_qs, 42},
        IntegerCase{"plusSign", "+7", 7}, IntegerCase{"minusSign", "-7", -7},
        IntegerCase{"leadingZeros", "007", 7}, IntegerCase{"hex", "0x1F", 31},
        IntegerCase{"hexUpperCase", "0XfF", 255}, IntegerCase{"negativeHex", "-0x10", -16},
        IntegerCase{"largest", "9223372036854775807", std::numeric_limits<qint64>::max()},
        IntegerCase{"smallest", "-9223372036854775808", std::numeric_limits<qint64>::min()},
        IntegerCase{"largestHex", "0x7FFFFFFFFFFFFFFF", std::numeric_limits<qint64>::max()},
        IntegerCase{"smallestHex", "-0x8000000000000000", std::numeric_limits<qint64>::min()},
        IntegerCase{"tooLarge", "9223372036854775808", std::nullopt},
        IntegerCase{"tooSmall", "-9223372036854775809", std::nullopt},
        IntegerCase{"hexTooLarge", "0x8000000000000000", std::nullopt},
        IntegerCase{"hexAllOnes", "0xFFFFFFFFFFFFFFFF", std::nullopt},
        IntegerCase{"manyDigits", "123456789012345678901234567890", std::nullopt},
        IntegerCase{"empty", "", std::nullopt}, IntegerCase{"blank", "  ", std::nullopt},
        IntegerCase{"signAlone", "-", std::nullopt}, IntegerCase{"twoSigns", "+-1", std::nullopt},
        IntegerCase{"spaceAfterSign", "- 1", std::nullopt}, IntegerCase{"innerSpace", "1 2", std::nullopt},
        IntegerCase{"hexPrefixAlone", "0x", std::nullopt},
        IntegerCase{"hexDigitsWithoutPrefix", "1F", std::nullopt},
        IntegerCase{"decimalPoint", "1.0", std::nullopt}, IntegerCase{"exponent", "1e3", std::nullopt},
        IntegerCase{"underscore", "1_000", std::nullopt},
        IntegerCase{"arabicIndicDigits", u"\u0661\u0662"_qs, std::nullopt},
        IntegerCase{"fullWidthDigits", u"\uFF11"_qs, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexo::text
