#include "client_supervisor/files/import_integer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <thread>

#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

TEST(ParseImportInteger, ReadsEveryWrittenFormOfAWholeNumber) {
    const QString zeroWithLongExponent = "0e" + QString(20, QLatin1Char('9'));
    const struct {
        QString text;
        std::optional<int> value;
    } cases[] = {
        {"5", 5},
        {"+5", 5},
        {"05", 5},
        {"5.", 5},
        {"5.0", 5},
        {"5.000", 5},
        {"5E0", 5},
        {"0.5E1", 5},
        {"50e-1", 5},
        {"1e3", 1000},
        {"1.5E1", 15},
        {"0", 0},
        {"-0", 0},
        {"000", 0},
        {"0.000", 0},
        {zeroWithLongExponent, 0},
        {"-0.0", 0},
        {"2147483647", 2147483647},
        {"21474836.47e2", 2147483647},
        {"5.5", {}},
        {"0.5", {}},
        {"1e-1", {}},
        {"-5", {}},
        {"-1e3", {}},
        {"abc", {}},
        {"", {}},
        {"2147483648", {}},
        {"1e10", {}},
        {"1e11", {}},
        {"12345678901", {}},
        {"1 000", {}},
        {"1,0", {}},
        {".5", {}},
        {"1,5", {}},
        {"12 ", {}},
        {"0x1F", {}},
        {"5\n", {}},
        {QString::fromUtf8("\u0665"), {}},
        {"1e99999999999999999999", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(parseImportInteger(c.text), c.value);
    }
    EXPECT_EQ(parseImportInteger(std::nullopt), std::nullopt);
}

QString unescape(const QString &text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const QChar next = text[++i];
            out += next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Texts generated with their answers from Python's decimal arithmetic.
TEST(ParseImportInteger, AgreesWithDecimalArithmeticOnGeneratedTexts) {
    QFile file(QStringLiteral(VEXO_TEST_FILES_DIR "/data/import_integers.tsv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 500);
    for (const QString &line : lines) {
        const qsizetype tab = line.lastIndexOf(QLatin1Char('\t'));
        const QString text = unescape(line.first(tab));
        const QString answer = line.sliced(tab + 1);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(parseImportInteger(text),
                  answer == u"-" ? std::nullopt : std::optional<int>(answer.toInt()));
    }
}

TEST(ParseImportInteger, WorksOnAnyThread) {
    std::optional<int> fromThread;
    std::thread([&] { fromThread = parseImportInteger(QStringLiteral("1.5E1")); }).join();
    EXPECT_EQ(fromThread, 15);
}

}  // namespace
}  // namespace vexo
