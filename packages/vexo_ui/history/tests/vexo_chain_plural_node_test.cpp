#include <gtest/gtest.h>

#include <QProcess>

#include "vexo_ui/history/vexo_call_history_v2_results.h"

namespace vexo {
namespace {

// The chain's word is written by hand; ICU's Russian plural rules say which form each count takes.
TEST(ChainPluralAgainstNode, EveryCountUpToTwoHundredTakesIcusForm) {
    QProcess node;
    node.start(QStringLiteral(VEXO_NODE),
               {QStringLiteral("-e"),
                QStringLiteral("const rules = new Intl.PluralRules('ru');"
                               "for (let n = 0; n <= 200; ++n) console.log(rules.select(n));")});
    ASSERT_TRUE(node.waitForFinished(30000));
    ASSERT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    const QStringList forms =
        QString::fromUtf8(node.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(forms.size(), 201);
    const QHash<QString, QString> words{
        {"one", "запись"}, {"few", "записи"}, {"many", "записей"}, {"other", "записей"}};
    for (int n = 0; n <= 200; ++n) {
        ASSERT_TRUE(words.contains(forms[n])) << forms[n].toStdString();
        EXPECT_EQ(vexoChainRecordWord(n), words.value(forms[n])) << n;
    }
}

}  // namespace
}  // namespace vexo
