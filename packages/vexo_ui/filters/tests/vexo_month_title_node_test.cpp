#include <gtest/gtest.h>

#include <QProcess>

#include "vexo_ui/filters/vexo_date_range_picker.h"

namespace vexo {
namespace {

// Our own month names against node's ICU ("ru", the long month with the year): the calendar does
// not ask QLocale, so a typo in our list would show nowhere else.
TEST(MonthTitleAgainstNode, TheTwelveMonthsOf2025ReadAsIcuWritesThem) {
    QProcess node;
    node.start(
        QStringLiteral(VEXO_NODE),
        {QStringLiteral("-e"),
         QStringLiteral("const f = new Intl.DateTimeFormat('ru', {month: 'long', year: 'numeric'});"
                        "for (let m = 0; m < 12; ++m) console.log(f.format(new Date(2025, m, 15)));")});
    ASSERT_TRUE(node.waitForFinished(30000));
    ASSERT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    const QStringList lines =
        QString::fromUtf8(node.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 12);
    for (int month = 1; month <= 12; ++month) {
        // ICU separates the year's "г." with a no-break space in some versions.
        QString expected = lines[month - 1];
        expected.replace(QChar(0x00A0), QLatin1Char(' '));
        EXPECT_EQ(vexoMonthTitle(QDate(2025, month, 1)), expected) << month;
    }
}

}  // namespace
}  // namespace vexo
