#include "platform/text/utf8.h"

#include <gtest/gtest.h>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo::text {
namespace {

const QChar fffd(char16_t(0xFFFD));

struct DecodeCase {
    const char *name;
    QByteArray bytes;
    const char *message;  // the strict decoder's, or null when the bytes are good
    qint64 offset;
    QString replaced;  // what the replacing decoder gives
};

void PrintTo(const DecodeCase &c, std::ostream *out) {
    *out << c.name;
}

class Decoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decoding, StrictlyFailsAtTheFirstBadByte) {
    const DecodeCase &c = GetParam();
    if (!c.message) {
        EXPECT_EQ(decodeUtf8(c.bytes), c.replaced);
        return;
    }
    try {
        decodeUtf8(c.bytes);
        FAIL() << "decoded";
    } catch (const FormatError &error) {
        EXPECT_EQ(error.message(), c.message);
        EXPECT_EQ(error.offset(), c.offset);
        EXPECT_EQ(error.toString(),
                  QStringLiteral("FormatException: %1 (at offset %2)").arg(c.message).arg(c.offset));
    }
}

TEST_P(Decoding, ValidationFailsAsTheStrictDecoderDoes) {
    const DecodeCase &c = GetParam();
    try {
        validateUtf8(c.bytes);
        EXPECT_EQ(c.message, nullptr);
    } catch (const FormatError &error) {
        ASSERT_NE(c.message, nullptr) << error.message().toStdString();
        EXPECT_EQ(error.message(), c.message);
        EXPECT_EQ(error.offset(), c.offset);
    }
}

TEST_P(Decoding, ReplacesEachMaximalBadSubsequence) {
    EXPECT_EQ(decodeUtf8Replacing(GetParam().bytes), GetParam().replaced);
}

QString r(int n) {
    return QString(n, fffd);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, Decoding,
    ::testing::Values(
        DecodeCase{"ascii", "abc", nullptr, 0, "abc"},
        DecodeCase{"cyrillic", "\xD0\x81\xD0\xB6", nullptr, 0, "Ёж"},
        DecodeCase{"threeBytes", "\xE2\x82\xAC", nullptr, 0, "€"},
        DecodeCase{"fourBytesBecomeAPair", "\xF0\x9F\x98\x80", nullptr, 0, QString::fromUtf16(u"\U0001F600")},
        DecodeCase{"largestCodePoint", "\xF4\x8F\xBF\xBF", nullptr, 0, QString::fromUtf16(u"\U0010FFFF")},
        DecodeCase{"leadingByteOrderMarkIsDropped", "\xEF\xBB\xBFx", nullptr, 0, "x"},
        DecodeCase{"laterByteOrderMarkIsKept", "x\xEF\xBB\xBF", nullptr, 0, u"x\uFEFF"_qs},
        DecodeCase{"onlyOneMarkIsDropped", "\xEF\xBB\xBF\xEF\xBB\xBF", nullptr, 0, u"\uFEFF"_qs},
        DecodeCase{"offsetsCountTheDroppedMark", "\xEF\xBB\xBF\x80", "Unexpected extension byte", 3, r(1)},
        DecodeCase{"markCutShort", "\xEF\xBB", "Unfinished UTF-8 octet sequence", 2, r(1)},
        DecodeCase{"nulIsAByte", QByteArray("a\0b", 3), nullptr, 0, QString::fromUtf16(u"a\0b", 3)},
        DecodeCase{"loneExtensionByte", "a\x80z", "Unexpected extension byte", 1, "a" + r(1) + "z"},
        DecodeCase{"neverUsedByte", "a\xFFz", "Invalid UTF-8 byte", 1, "a" + r(1) + "z"},
        DecodeCase{"overlongTwoByteLead", "\xC0\xAF", "Invalid UTF-8 byte", 0, r(2)},
        DecodeCase{"leadBeyondUnicode", "\xF5\x80\x80\x80", "Invalid UTF-8 byte", 0, r(4)},
        DecodeCase{"overlongThreeBytes", "\xE0\x80\xAF", "Overlong encoding", 1, r(3)},
        DecodeCase{"overlongFourBytes", "\xF0\x8F\xBF\xBF", "Overlong encoding", 1, r(4)},
        DecodeCase{"encodedSurrogate", "\xED\xA0\x80", "Encoded surrogate", 1, r(3)},
        DecodeCase{"beyondU10FFFF", "\xF4\x90\x80\x80", "Out of unicode range", 1, r(4)},
        DecodeCase{"asciiCutsASequence", "\xE2\x82z", "Missing extension byte", 2, r(1) + "z"},
        DecodeCase{"leadCutsASequence", "\xD0\xD0\xB6", "Missing extension byte", 1, r(1) + "ж"},
        DecodeCase{"endCutsASequence", "ok\xF0\x9F\x98", "Unfinished UTF-8 octet sequence", 5, "ok" + r(1)},
        DecodeCase{"endAfterALead", "\xC3", "Unfinished UTF-8 octet sequence", 1, r(1)},
        DecodeCase{"goodAfterBad", "\xFF\xD0\x81", "Invalid UTF-8 byte", 0, r(1) + "Ё"},
        DecodeCase{"badAfterALongAsciiRun", "0123456789abcdefghi\x80", "Unexpected extension byte", 19,
                   "0123456789abcdefghi" + r(1)},
        DecodeCase{"longAsciiRunsBetweenGoodSequences",
                   "0123456789\xD0\x81"
                   "0123456789abcdef\xE2\x82\xAC",
                   nullptr, 0, "0123456789Ё0123456789abcdef€"},
        DecodeCase{"cutShortAfterALongAsciiRun", "0123456789abcdef\xD0", "Unfinished UTF-8 octet sequence",
                   17, "0123456789abcdef" + r(1)},
        DecodeCase{"everyByteReplaced", QByteArray(20, '\x80'), "Unexpected extension byte", 0, r(20)},
        DecodeCase{"pairsAfterAWordOfAscii",
                   "01234567\xF0\x9F\x98\x80\xF0\x9F\x98\x80"
                   "01234567",
                   nullptr, 0, QString::fromUtf16(u"01234567\U0001F600\U0001F60001234567")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Encoding, WritesPairsAsOneCharacterAndLoneHalvesAsReplacement) {
    EXPECT_EQ(encodeUtf8(QString::fromUtf16(u"Ё\U0001F600")), QByteArray("\xD0\x81\xF0\x9F\x98\x80"));
    const QString lone = QString(QChar(char16_t(0xD83D))) + "a" + QChar(char16_t(0xDE00));
    EXPECT_EQ(encodeUtf8(lone), QByteArray("\xEF\xBF\xBD"
                                           "a"
                                           "\xEF\xBF\xBD"));
    EXPECT_EQ(decodeUtf8(encodeUtf8("Привет")), "Привет");
}

}  // namespace
}  // namespace vexo::text
