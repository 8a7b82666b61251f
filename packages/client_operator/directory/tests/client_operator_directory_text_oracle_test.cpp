#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "client_operator/directory/client_operator_directory_index.h"
#include "platform/text/text.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/canonical_id.h"

namespace vexo {
namespace {

using namespace client_operator_directory_text;

// Made once by scripts/make-directory-oracle.py with Python's str.lower() and sorting by UTF-16
// code units; a row that disagrees names the text, so a difference of case mapping shows at once.
QJsonObject oracle() {
    QFile file(QStringLiteral(VEXO_TEST_FILES_DIR "/data/directory_text_oracle.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
}

TEST(ClientOperatorDirectoryTextOracle, LowerCasesFoldsAndPadsAsTheOracle) {
    const QJsonArray rows = oracle().value("rows").toArray();
    ASSERT_EQ(rows.size(), 300);
    for (const auto &value : rows) {
        const QJsonObject row = value.toObject();
        const QString text = row.value("text").toString();
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(canonicalId(text), row.value("canonical").toString());
        EXPECT_EQ(normalizeText(text), row.value("normalized").toString());
        EXPECT_EQ(naturalSortKey(text), row.value("naturalKey").toString());
    }
}

TEST(ClientOperatorDirectoryTextOracle, OrdersByCodeUnitsAsTheOracle) {
    const QJsonObject table = oracle();
    const QJsonArray rows = table.value("rows").toArray();
    QList<int> order;
    for (int i = 0; i < rows.size(); ++i) order.append(i);
    const auto textAt = [&rows](int i) { return rows[i].toObject().value("text").toString(); };
    // The comparison the index sorts its entries and departments with: the natural key, then the
    // canonical id.
    std::sort(order.begin(), order.end(), [&textAt](int a, int b) {
        const int byKey = text::compareCodeUnits(naturalSortKey(textAt(a)), naturalSortKey(textAt(b)));
        if (byKey != 0) return byKey < 0;
        return text::compareCodeUnits(canonicalId(textAt(a)), canonicalId(textAt(b))) < 0;
    });
    QList<int> expected;
    for (const auto &position : table.value("naturalOrder").toArray()) expected.append(position.toInt());
    EXPECT_EQ(order, expected);
}

}  // namespace
}  // namespace vexo
