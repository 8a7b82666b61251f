// Workbooks written at test time by the installed openpyxl and LibreOffice: both readers must read
// the values that openpyxl reads from the same files.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "client_supervisor/files/client_supervisor_xlsx.h"
#include "client_supervisor/outbound_campaigns/files/outbound_customer_workbook.h"
#include "platform/text/text.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

const QString script = QStringLiteral(VEXO_TEST_FILES_DIR "/fresh_workbooks.py");

QByteArray run(const QStringList &arguments) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), QStringList{script} + arguments);
    if (!python.waitForFinished(120000) || python.exitCode() != 0) {
        ADD_FAILURE() << "fresh_workbooks.py " << arguments.join(' ').toStdString() << ": "
                      << python.readAllStandardError().toStdString();
        return {};
    }
    return python.readAllStandardOutput();
}

struct Expected {
    QString kind;  // "s", "n", "b"
    QJsonValue value;
};

void expectCellMatches(const QString &text, std::optional<WorksheetCellKind> kind, const Expected &expected) {
    if (expected.kind == u"b") {
        EXPECT_EQ(text, expected.value.toBool() ? "true" : "false");
        if (kind) {
            EXPECT_EQ(*kind, WorksheetCellKind::boolean);
        }
    } else if (expected.kind == u"n") {
        bool ok = false;
        EXPECT_DOUBLE_EQ(text.toDouble(&ok), expected.value.toDouble()) << text.toStdString();
        EXPECT_TRUE(ok) << text.toStdString();
        if (kind) {
            EXPECT_EQ(*kind, WorksheetCellKind::number);
        }
    } else {
        EXPECT_EQ(text, expected.value.toString());
        if (kind) {
            EXPECT_EQ(*kind, WorksheetCellKind::text);
        }
    }
}

TEST(FreshWorkbooks, ReadAsOpenpyxlReadsThem) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QStringList paths = QString::fromUtf8(run({"make", folder.path()})).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(paths.size(), 3);
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QJsonObject reading = QJsonDocument::fromJson(run({"read", path})).object();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const WorksheetData typed = readOutboundCustomerWorkbook(bytes);
        const ClientSupervisorXlsxWorksheet plain = readClientSupervisorXlsx(bytes);
        EXPECT_EQ(typed.date1904(), reading.value("date1904").toBool());

        std::map<std::pair<qint64, int>, Expected> expected;
        for (const QJsonValue &cell : reading.value("cells").toArray()) {
            const QJsonArray c = cell.toArray();
            expected[{c[0].toInteger(), c[1].toInt()}] = Expected{c[2].toString(), c[3]};
        }
        // Header row: trimmed texts by column in both readers.
        for (int column = 0; column < typed.headers().size(); ++column) {
            const auto found = expected.find({1, column});
            const QString header =
                found == expected.end() ? QString() : text::trim(found->second.value.toString());
            EXPECT_EQ(typed.headers()[column], header);
            EXPECT_EQ(plain.headers()[column], header);
        }
        std::size_t seen = 0;
        for (const auto &[at, cell] : expected) seen += at.first == 1 ? 1 : 0;
        for (qsizetype i = 0; i < typed.rowCount(); ++i) {
            const WorksheetRow row = typed.row(i);
            const auto plainCells = plain.rows()[i].cells();
            EXPECT_EQ(plain.rows()[i].rowNumber(), row.rowNumber());
            const QMap<int, WorksheetCell> cells = row.cells();
            for (auto it = cells.begin(); it != cells.end(); ++it) {
                SCOPED_TRACE(
                    QStringLiteral("row %1, column %2").arg(row.rowNumber()).arg(it.key()).toStdString());
                const auto found = expected.find({row.rowNumber(), it.key()});
                ASSERT_NE(found, expected.end()) << it.value().text.toStdString();
                expectCellMatches(it.value().text, it.value().kind, found->second);
                if (found->second.kind == u"s") {
                    EXPECT_EQ(plainCells.value(it.key()), text::trim(found->second.value.toString()));
                } else {
                    expectCellMatches(plainCells.value(it.key()), std::nullopt, found->second);
                }
                ++seen;
            }
        }
        EXPECT_EQ(seen, expected.size());
    }
}

}  // namespace
}  // namespace vexo
