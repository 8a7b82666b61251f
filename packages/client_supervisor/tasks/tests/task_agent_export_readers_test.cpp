// A task's agent export read by other programs: openpyxl and LibreOffice (both files), Python's csv
// module, xmllint and unzip; and by our own workbook reader.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "client_supervisor/files/client_supervisor_xlsx.h"
#include "client_supervisor/tasks/client_supervisor_task_agent_export.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

// The readers' script pads every row to the campaign export's eleven columns.
constexpr int readColumns = 11;

ClientSupervisorTaskAgentExportProjection sampleProjection() {
    return buildClientSupervisorTaskAgentExportProjection({
        {.name = QStringLiteral("Ёлкина Анна"),
         .calls = 12,
         .duration = 7507s,
         .priority = 3,
         .percent = 37.5,
         .lastCall = DateTime::utc(2026, 3, 1, 8, 5)},
        {.name = QStringLiteral("=Петров, \"Шеф\"\nвторая строка"),
         .calls = 0,
         .duration = 100h,
         .priority = 9},
        {.name = QStringLiteral(" -5 <b>&"),
         .calls = 7,
         .duration = 59s,
         .priority = 0,
         .percent = 100.0 / 3},
    });
}

QList<QStringList> tableOf(const ClientSupervisorTaskAgentExportProjection &projection, bool guarded) {
    QList<QStringList> table = QList<QStringList>{projection.headers} + projection.rows;
    for (QStringList &row : table) {
        // The formula guard alone, without the quoting a reader takes off again.
        if (guarded && !row[0].isEmpty() && QStringView(u"\t\r+-=@").contains(row[0].front()))
            row[0].prepend(u'\'');
        while (row.size() < readColumns) row.append(QString());
    }
    return table;
}

QList<QStringList> rowsOf(const QJsonValue &value) {
    QList<QStringList> rows;
    for (const QJsonValue &row : value.toArray()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray()) cells.append(cell.toString());
        rows.append(cells);
    }
    return rows;
}

QString describe(const QList<QStringList> &rows) {
    QStringList lines;
    for (const QStringList &row : rows) lines.append(row.join(u'|'));
    return lines.join(u'\n');
}

TEST(TaskAgentExportReaders, OtherProgramsReadTheSameCells) {
    const ClientSupervisorTaskAgentExportProjection projection = sampleProjection();
    const ClientSupervisorTaskWorkbookExportRequest request{.projection = projection};
    const QByteArray xlsx = encodeClientSupervisorTaskAgentsXlsx(request).bytes();
    const QByteArray csv = encodeClientSupervisorTaskAgentsCsv(request).bytes();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const auto &[name, bytes] : {std::pair{"agents.xlsx", xlsx}, std::pair{"agents.csv", csv}}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(VEXO_TEST_FILES_DIR "/../../tests/agent_export_readers.py"), folder.path()});
    ASSERT_TRUE(python.waitForFinished(600000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonObject seen = QJsonDocument::fromJson(python.readAllStandardOutput()).object();

    const QJsonObject openpyxl = seen["openpyxl"].toObject();
    EXPECT_EQ(openpyxl["sheets"].toArray(), QJsonArray{QStringLiteral("Агенты")});
    EXPECT_EQ(openpyxl["merged"].toArray(), QJsonArray{});
    EXPECT_EQ(describe(rowsOf(openpyxl["rows"])), describe(tableOf(projection, false)));
    EXPECT_EQ(describe(rowsOf(seen["libreoffice_xlsx"])), describe(tableOf(projection, false)));
    EXPECT_EQ(describe(rowsOf(seen["csv"])), describe(tableOf(projection, true)));
    EXPECT_EQ(describe(rowsOf(seen["libreoffice_csv"])), describe(tableOf(projection, true)));

    const QJsonObject xmllint = seen["xmllint"].toObject();
    EXPECT_EQ(xmllint.keys(), (QStringList{"[Content_Types].xml", "_rels/.rels", "xl/_rels/workbook.xml.rels",
                                           "xl/workbook.xml", "xl/worksheets/sheet1.xml"}));
    for (const QString &part : xmllint.keys()) EXPECT_EQ(xmllint[part].toInt(), 0) << part.toStdString();
    EXPECT_EQ(seen["unzip"].toInt(), 0);
}

TEST(TaskAgentExportReaders, OurWorkbookReaderReadsTheExportBack) {
    const ClientSupervisorTaskAgentExportProjection projection = sampleProjection();
    const auto sheet =
        readClientSupervisorXlsx(encodeClientSupervisorTaskAgentsXlsx({.projection = projection}).bytes());
    EXPECT_EQ(sheet.headers(), projection.headers);
    QList<QStringList> rows;
    for (const ClientSupervisorXlsxRow row : sheet.rows()) {
        QStringList cells;
        for (int column = 0; column < 6; ++column) cells.append(row.cell(column).value_or(QString()));
        rows.append(cells);
    }
    // The reader gives cells trimmed.
    QList<QStringList> expected = projection.rows;
    for (QStringList &row : expected) {
        for (QString &cell : row) cell = cell.trimmed();
    }
    EXPECT_EQ(describe(rows), describe(expected));
}

}  // namespace
}  // namespace vexo
