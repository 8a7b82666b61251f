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

// The rules the slow way: trimmed, Qt's lower case of the whole text, each run of blanks one space.
QString lowerCasedAndFolded(const QString &text) {
    return text::trim(text).toLower().simplified();
}

TEST(ClientOperatorDirectoryText, NormalisesEveryCodeUnitAsQtLowerCasesTheWholeText) {
    QList<DirectoryUser> users;
    for (char32_t unit = 0; unit < 0x3100; ++unit) {
        if (QChar::isSurrogate(unit)) continue;
        const QChar c(static_cast<char16_t>(unit));
        const QString mixed =
            QStringLiteral("Ab") + c + QStringLiteral(" Вг") + c + c + QStringLiteral("Ё7 ") + c;
        for (const QString &text : {QString(c), mixed, c + mixed + c}) {
            ASSERT_EQ(normalizeText(text), lowerCasedAndFolded(text))
                << "U+" << std::hex << static_cast<quint32>(unit);
        }
        users.append({.id = c + mixed + c, .name = QStringLiteral("Имя")});
    }
    users.append({.id = QStringLiteral("İD"), .name = QStringLiteral("Имя")});
    const auto index = ClientOperatorDirectoryIndex::fromSnapshot(
        DirectorySnapshot::build({.users = users}, 1), QStringLiteral("ME"));
    // Ids that differ only in case share a key, so the entry found may be another spelling's.
    for (const DirectoryUser &user : users) {
        const QString key = text::toLowerCase(text::trim(user.id));
        const auto entry = index.usersById().value(key);
        ASSERT_TRUE(entry) << user.id.toStdString();
        EXPECT_EQ(text::toLowerCase(entry->id), key);
    }
}

TEST(ClientOperatorDirectoryText, FoldsTheLettersQtLowerCasesSpecially) {
    struct Case {
        QString text;
        QString normalized;
        QString canonical;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"  ÀÉÎ\u00A0 Ö ", "àéî ö", "àéî\u00A0 ö"},
             {"İD 5", "i\u0307d 5", "id 5"},
             {"\uFEFF Аб\uFEFF", "аб", "аб"},
             {"а\uFEFFб", "а\uFEFFб", "а\uFEFFб"},
             {"ΣΑΣ Ѐ Ё Ѡ", "σασ ѐ ё ѡ", "σασ ѐ ё ѡ"},
         }) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(normalizeText(c.text), c.normalized);
        EXPECT_EQ(canonicalId(c.text), c.canonical);
    }
}

TEST(ClientOperatorDirectoryText, AnEntryIsMatchedAndSortedByItsTextsAsOneNormalisedText) {
    const QString path = QStringLiteral("Филиал 1 / Отдел\uFEFF2");
    const auto index = ClientOperatorDirectoryIndex::fromSnapshot(
        DirectorySnapshot::build(
            {.users = {{.id = "U-7", .name = " Иван\u00A0 ПЕТРОВ ", .extension = " 12 ", .departmentId = "d"},
                       {.id = "u-8", .name = "İlker  Ünal", .extension = "7", .departmentId = "D"},
                       {.id = "u-9", .name = "Ѳеодоръ", .departmentId = "sub"},
                       {.id = "u-10", .name = " ", .extension = "3"}},
             .departments = {{.id = "d", .title = "Филиал 1"},
                             {.id = "sub", .title = "Отдел\uFEFF2", .parentId = "D"}}},
            1),
        QStringLiteral("me"));
    struct Case {
        QString id;
        QString searchText;
        QString sortKey;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"u-7", "иван петров 12 u-7 филиал 1", "иван петров 0000000000000012 u-0000000000000007"},
             {"u-8", "i\u0307lker ünal 7 u-8 филиал 1",
              "i\u0307lker ünal 0000000000000007 u-0000000000000008"},
             {"u-9", "ѳеодоръ u-9 филиал 1 / отдел\uFEFF2", "ѳеодоръ u-0000000000000009"},
             {"u-10", "u-10 3 u-10", "u-0000000000000010 0000000000000003 u-0000000000000010"},
         }) {
        SCOPED_TRACE(c.id.toStdString());
        const auto entry = index.usersById().value(c.id);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->searchText, c.searchText);
        EXPECT_EQ(entry->sortKey, c.sortKey);
        const QLatin1Char space(' ');
        const QString texts = entry->title + space + entry->number.value_or(QString()) + space + entry->id;
        EXPECT_EQ(entry->searchText,
                  normalizeText(texts + space + entry->departmentPath.value_or(QString())));
        EXPECT_EQ(entry->sortKey, naturalSortKey(texts));
    }
    EXPECT_EQ(index.usersById().value("u-9")->departmentPath, path);
}

}  // namespace
}  // namespace vexo
