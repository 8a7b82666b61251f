// Our agent export read by other programs: openpyxl, LibreOffice (both files), Python's csv module,
// xmllint and unzip; and by our own workbook readers.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "client_supervisor/client_supervisor_outbound_agent_export.h"
#include "client_supervisor/files/client_supervisor_xlsx.h"
#include "client_supervisor/outbound_campaigns/files/outbound_customer_workbook.h"
#include "platform/text/text.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

ClientSupervisorOutboundAgentExportProjection sampleProjection() {
    const QStringList names = {QString::fromUtf8("Иванова, Анна"),  QString::fromUtf8("Петров \"Шеф\""),
                               QString::fromUtf8("Строка\nвторая"), "=SUM(A1)",
                               QString::fromUtf8("Ёлкин <b>&"),     " -5"};
    QList<ClientSupervisorOutboundAgentExportRow> rows;
    for (int i = 0; i < names.size(); ++i) {
        ClientSupervisorOutboundAgentExportRow row;
        row.displayName = names[i];
        row.callsSuccessful = i * 10;
        row.callsCanceled = i;
        row.callsTransferAccepted = 1000000 + i;
        row.durationTotal = std::chrono::seconds(3723 * i);
        row.waitingMedian = -90s;
        row.percent = i == 2 ? std::nullopt : std::optional(100.0 / (i + 3));
        rows.append(row);
    }
    return buildClientSupervisorOutboundAgentExportProjection(rows);
}

QList<QStringList> tableOf(const ClientSupervisorOutboundAgentExportProjection &projection,
                           QString (*cell)(const QString &) = nullptr) {
    QList<QStringList> table =
        QList<QStringList>{projection.headerTop, projection.headerBottom} + projection.rows;
    if (cell) {
        for (QStringList &row : table) {
            for (QString &text : row) text = cell(text);
        }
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

TEST(AgentExportReaders, OtherProgramsReadTheSameCells) {
    const ClientSupervisorOutboundAgentExportProjection projection = sampleProjection();
    const QByteArray xlsx = encodeClientSupervisorOutboundAgentsXlsx(projection);
    const QByteArray csv = encodeClientSupervisorOutboundAgentsCsv(projection);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const auto &[name, bytes] : {std::pair{"agents.xlsx", xlsx}, std::pair{"agents.csv", csv}}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(VEXO_TEST_FILES_DIR "/agent_export_readers.py"), folder.path()});
    ASSERT_TRUE(python.waitForFinished(600000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonObject seen = QJsonDocument::fromJson(python.readAllStandardOutput()).object();

    const QList<QStringList> cells = tableOf(projection);
    const QJsonObject openpyxl = seen["openpyxl"].toObject();
    EXPECT_EQ(openpyxl["sheets"].toArray(), QJsonArray{QString::fromUtf8("Агенты")});
    EXPECT_EQ(openpyxl["merged"].toArray(),
              (QJsonArray{"A1:A2", "B1:G1", "H1:H2", "I1:I2", "J1:J2", "K1:K2"}));
    EXPECT_EQ(describe(rowsOf(openpyxl["rows"])), describe(cells));
    EXPECT_EQ(describe(rowsOf(seen["libreoffice_xlsx"])), describe(cells));

    const QList<QStringList> guarded = tableOf(projection, &guardCsvFormula);
    EXPECT_EQ(describe(rowsOf(seen["csv"])), describe(guarded));
    EXPECT_EQ(describe(rowsOf(seen["libreoffice_csv"])), describe(guarded));

    const QJsonObject xmllint = seen["xmllint"].toObject();
    EXPECT_EQ(xmllint.keys(), (QStringList{"[Content_Types].xml", "_rels/.rels", "xl/_rels/workbook.xml.rels",
                                           "xl/workbook.xml", "xl/worksheets/sheet1.xml"}));
    for (const QString &part : xmllint.keys()) EXPECT_EQ(xmllint[part].toInt(), 0) << part.toStdString();
    EXPECT_EQ(seen["unzip"].toInt(), 0);
}

TEST(AgentExportReaders, OurWorkbookReadersReadTheExportBack) {
    const ClientSupervisorOutboundAgentExportProjection projection = sampleProjection();
    const QByteArray xlsx = encodeClientSupervisorOutboundAgentsXlsx(projection);
    QList<QStringList> expected = tableOf(projection);

    const WorksheetData sheet = readOutboundCustomerWorkbook(xlsx);
    EXPECT_EQ(sheet.headers(), projection.headerTop);
    ASSERT_EQ(sheet.rowCount(), projection.rows.size() + 1);
    for (qsizetype r = 0; r < sheet.rowCount(); ++r) {
        const QStringList &row = expected[r + 1];
        EXPECT_EQ(sheet.row(r).rowNumber(), r + 2);
        for (int c = 0; c < row.size(); ++c) {
            const std::optional<WorksheetCell> cell = sheet.row(r).cell(c);
            EXPECT_EQ(cell ? cell->text : QString(), row[c]) << r << ":" << c;
            if (cell) {
                EXPECT_EQ(cell->kind, WorksheetCellKind::text);
            }
        }
    }

    const ClientSupervisorXlsxWorksheet bounded = readClientSupervisorXlsx(xlsx);
    EXPECT_EQ(bounded.headers(), projection.headerTop);
    ASSERT_EQ(bounded.rows().size(), projection.rows.size() + 1);
    for (qsizetype r = 0; r < bounded.rows().size(); ++r) {
        for (int c = 0; c < 11; ++c) {
            EXPECT_EQ(bounded.rows()[r].cell(c).value_or(QString()), text::trim(expected[r + 1][c]));
        }
    }
}

}  // namespace
}  // namespace vexo
