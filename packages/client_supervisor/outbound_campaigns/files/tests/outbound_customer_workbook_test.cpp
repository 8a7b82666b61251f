#include "client_supervisor/outbound_campaigns/files/outbound_customer_workbook.h"

#include <gtest/gtest.h>

#include "client_supervisor/files/tests/workbook_samples.h"
#include "client_supervisor/outbound_campaigns/files/testing/outbound_workbook_oracle.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace vexo::testing;

QByteArray inlineCell(const QByteArray &reference, const QByteArray &text) {
    return "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

struct Case {
    const char *name;
    QByteArray bytes;
    QString outcome;  // null: only the plain reading must agree
};

void expectOutcomes(const std::vector<Case> &cases) {
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString outcome = readOutboundOutcome(c.bytes);
        EXPECT_EQ(oracleOutboundOutcome(c.bytes), outcome);
        if (!c.outcome.isNull()) {
            EXPECT_EQ(outcome, c.outcome);
        }
    }
}

QString failed(const char *kind, const char *message) {
    return QStringLiteral("ClientSupervisorOutboundFileFailureKind.") + kind + ": " +
           QString::fromUtf8(message);
}

const QString broken = failed("malformedWorkbook", "Структура XLSX повреждена.");
const QString unreadable =
    failed("malformedWorkbook", "Не удалось прочитать XLSX: структура файла повреждена.");
const QString badNumbering = failed("malformedWorkbook", "Нумерация строк XLSX повреждена.");
const QString cellTooLarge = failed("cellTooLarge", "Ячейка XLSX превышает лимит 32767 символов.");

const QString openpyxlSheet(bool date1904) {
    return QString::fromUtf8(
               "date1904: %1\nheaders: Имя|Телефон|Активен|Создан\n"
               "row 2: 0=Анна[t]; 1=79001234567[n]; 2=true[b]; 3=45123.5[n]\n"
               "row 3: 0=  Борис  [t]; 1=+7 900 000-00-00[t]; 2=false[b]; 3=1[n]")
        .arg(date1904 ? "true" : "false");
}

TEST(OutboundCustomerWorkbook, ReadsRealWorkbooksAndRefusesHostilePackages) {
    expectOutcomes({
        {"LibreOffice from a CSV", fixture("libreoffice_contacts.xlsx"),
         QString::fromUtf8("date1904: false\nheaders: Идентификатор|Телефон|Имя|Создан\n"
                           "row 2: 0=1[n]; 1=79001234567[n]; 2=Анна Петрова[t]; 3=45352[n]\n"
                           "row 3: 0=2[n]; 1=79009876543[n]; 2=Борис Иванов[t]; 3=45353[n]\n"
                           "row 4: 0=3[n]; 1=89161112233[n]; 2=Вера Сидорова[t]; 3=45354[n]")},
        {"openpyxl with the 1904 system", fixture("openpyxl_1904.xlsx"), openpyxlSheet(true)},
        {"inline and shared strings, cells without a reference", fixture("openpyxl_inline.xlsx"),
         QString::fromUtf8(
             "date1904: true\nheaders: Имя|Телефон||Создан\nrow 2: 0= A & B [t]; 1=12[n]; 2=true[b]")},
        {"the relationships put the second sheet first", fixture("second_sheet_first.xlsx"),
         QString::fromUtf8("date1904: false\nheaders: Второй\nrow 2: 0=лист[t]")},
        {"an external relationship", fixture("external_relationship.xlsx"),
         QString::fromUtf8("date1904: false\nheaders: Первый\nrow 2: 0=лист[t]")},
        {"256 entries", fixture("entries_256.xlsx"), openpyxlSheet(true)},
        {"257 entries", fixture("entries_257.xlsx"),
         failed("tooManyArchiveEntries", "В XLSX слишком много файлов: 257, максимум 256.")},
        {"backslash duplicate", fixture("backslash_duplicate.xlsx"), broken},
        {"size mismatch", fixture("size_mismatch.xlsx"), broken},
        {"CRC mismatch", fixture("crc_mismatch.xlsx"), broken},
        {"a bomb declaring 10 bytes", fixture("bomb.xlsx"),
         failed("expandedDataTooLarge", "Распакованные данные XLSX превышают допустимый размер.")},
        {"encrypted", fixture("encrypted.xlsx"), unreadable},
        {"a symbolic link is read as a file", fixture("symbolic_link.xlsx"), openpyxlSheet(true)},
        {"bzip2", fixture("bzip2.xlsx"), openpyxlSheet(true)},
        {"not an archive", "PK", unreadable},
        {"one byte more than the largest", QByteArray(10485761, 'x'),
         failed("fileTooLarge", "Размер файла 10485761 байт превышает максимум 10485760.")},
        {"empty", {}, failed("malformedWorkbook", "Файл XLSX пуст.")},
    });
}

TEST(OutboundCustomerWorkbook, FailsWithItsOwnException) {
    try {
        readOutboundCustomerWorkbook(fixture("entries_257.xlsx"));
        FAIL();
    } catch (const ClientSupervisorOutboundFileException &error) {
        EXPECT_EQ(error.kind(), ClientSupervisorOutboundFileFailureKind::tooManyArchiveEntries);
        EXPECT_EQ(
            error.toString(),
            QString::fromUtf8(
                "ClientSupervisorOutboundFileException: В XLSX слишком много файлов: 257, максимум 256."));
    }
    EXPECT_EQ(toString(ClientSupervisorOutboundFileFailureKind::cellTooLarge),
              "ClientSupervisorOutboundFileFailureKind.cellTooLarge");
}

// The date system is the workbook's own however the sheet is found.
TEST(OutboundCustomerWorkbook, ReadsTheDateSystemOfEveryWorkbookThatDeclaresIt) {
    expectOutcomes({
        {"without relationships", fixture("no_relationships_1904.xlsx"), openpyxlSheet(true)},
        {"a target above the root", fixture("target_above_root.xlsx"), openpyxlSheet(true)},
        {"date1904=\"true\" found by name",
         makeTestZip({{"xl/workbook.xml", workbookXml("<workbookPr date1904=\"true\"/>")},
                      {"xl/worksheets/sheet1.xml", sheetXml("<row>" + inlineCell("A1", "h") + "</row>")}}),
         "date1904: true\nheaders: h"},
    });
    const auto sheet = [](const QByteArray &properties) {
        return makeTestZip(
            {{"xl/workbook.xml", workbookXml(properties)},
             {"xl/_rels/workbook.xml.rels", relationshipsXml()},
             {"xl/worksheets/sheet1.xml", sheetXml("<row>" + inlineCell("A1", "h") + "</row>")}});
    };
    EXPECT_TRUE(readOutboundCustomerWorkbook(sheet("<workbookPr date1904=\"1\"/>")).date1904());
    EXPECT_FALSE(readOutboundCustomerWorkbook(sheet("<workbookPr/><workbookPr date1904=\"1\"/>")).date1904());
    EXPECT_FALSE(readOutboundCustomerWorkbook(sheet("<workbookPr date1904=\"TRUE\"/>")).date1904());
}

TEST(OutboundCustomerWorkbook, RequiresIncreasingRowsAndSingleCells) {
    const QByteArray h = inlineCell("A1", "h");
    const auto numbered = [&](std::initializer_list<const char *> numbers) {
        QByteArray xml;
        for (const char *n : numbers)
            xml += "<row r=\"" + QByteArray(n) + "\">" + inlineCell("A1", n) + "</row>";
        return workbookWith(xml);
    };
    expectOutcomes({
        {"rows 1, 2, 2", numbered({"1", "2", "2"}), badNumbering},
        {"rows 1, 5, 9", numbered({"1", "5", "9"}),
         "date1904: false\nheaders: 1\nrow 5: 0=5[t]\nrow 9: 0=9[t]"},
        {"a first row 0", numbered({"0", "1"}), badNumbering},
        {"a negative row", numbered({"1", "-2"}), badNumbering},
        {"row 1048576", numbered({"1", "1048576"}), "date1904: false\nheaders: 1\nrow 1048576: 0=1048576[t]"},
        {"row 1048577", numbered({"1", "1048577"}), badNumbering},
        {"rows without numbers follow the last",
         workbookWith("<row r=\"1\">" + h + "</row><row r=\"4\"/><row>" + h + "</row>"),
         "date1904: false\nheaders: h\nrow 5: 0=h[t]"},
        {"B3 twice, both empty", workbookWith("<row>" + h + "</row><row><c r=\"B3\"/><c r=\"B3\"/></row>"),
         failed("malformedWorkbook", "В строке XLSX повторяется ячейка.")},
        {"a bare cell after B3 lands in C",
         workbookWith("<row>" + h + "</row><row><c r=\"B3\"/><c><v>7</v></c></row>"),
         "date1904: false\nheaders: h||\nrow 2: 2=7[n]"},
        {"IW1", workbookWith("<row>" + inlineCell("IW1", "x") + "</row>"),
         failed("tooManyColumns", "В XLSX найден столбец за пределом 256.")},
        {"no row 1", workbookWith("<row r=\"2\">" + h + "</row>"),
         failed("emptyWorkbook", "В первой строке XLSX нет заголовков.")},
        {"20001 row elements", workbookWith("<row>" + h + "</row>" + rows(20000)), QString()},
        {"20002 row elements", workbookWith("<row>" + h + "</row>" + rows(20001)),
         failed("tooManyRows", "В XLSX больше 20000 строк данных.")},
    });
}

TEST(OutboundCustomerWorkbook, KeepsEachCellsKindAndText) {
    const QStringList strings{"  Имя  ", "  Анна  ", "   "};
    expectOutcomes({
        {"kinds",
         workbookWith(
             "<row><c t=\"s\"><v>0</v></c><c t=\"str\"><v>45123.5</v></c><c><v> 45123.5 </v></c>"
             "<c t=\"n\"><v>1</v></c><c t=\"e\"><v>#REF!</v></c><c t=\"d\"><v>2024-01-01</v></c>"
             "<c t=\"b\"><v>1</v></c><c t=\"b\"><v>x</v></c><c t=\"b\"/><c><v/></c><c t=\"s\"><v> "
             "</v></c></row>"
             "<row><c t=\"s\"><v>1</v></c><c t=\"s\"><v>2</v></c></row><row><c t=\"s\"><v>2</v></c></row>",
             strings),
         QString::fromUtf8("date1904: false\nheaders: Имя|45123.5|45123.5|1|#REF!|2024-01-01|true|false\n"
                           "row 2: 0=  Анна  [t]; 1=   [t]")},
        {"an index equal to the table size",
         workbookWith("<row>" + inlineCell("A1", "h") + "<c t=\"s\"><v>3</v></c></row>", strings),
         failed("malformedWorkbook", "Таблица общих строк XLSX повреждена.")},
        {"an index that is not a number", workbookWith("<row><c t=\"s\"><v>0x1</v></c></row>", strings),
         failed("malformedWorkbook", "Таблица общих строк XLSX повреждена.")},
    });
}

TEST(OutboundCustomerWorkbook, ACellsViewReadsAsTheCellItself) {
    const WorksheetData sheet = readOutboundCustomerWorkbook(
        workbookWith("<row>" + inlineCell("A1", "h") +
                         "</row><row><c r=\"A2\" t=\"s\"><v>0</v></c>"
                         "<c r=\"C2\"><v> 7.9E10 </v></c><c r=\"D2\" t=\"b\"><v>1</v></c></row>",
                     QStringList{QString::fromUtf8(" Анна ")}));
    ASSERT_EQ(sheet.rowCount(), 1);
    const WorksheetRow row = sheet.row(0);
    for (int column = 0; column < 5; ++column) {
        SCOPED_TRACE(column);
        const std::optional<WorksheetCell> cell = row.cell(column);
        const auto view = row.cellView(column);
        ASSERT_EQ(view.has_value(), cell.has_value());
        if (!cell) continue;
        EXPECT_EQ(view->first, cell->text);
        EXPECT_EQ(view->second, cell->kind);
    }
    EXPECT_FALSE(row.cellView(1));
}

TEST(OutboundCustomerWorkbook, BoundsCellsSharedStringsAndCellLengths) {
    const QByteArray header =
        "<row r=\"1\">" + inlineCell("A1", "h") + QByteArray("<c/>").repeated(249) + "</row>";
    const QByteArray full = header + rows(1999, QByteArray("<c/>").repeated(250));
    const QString pairs = QString(32767, QChar(0xD83D)).replace(QChar(0xD83D), QStringLiteral("\U0001F600"));
    const QByteArray longest(32767, 'x');
    expectOutcomes({
        {"500000 cells", workbookWith(full), "date1904: false\nheaders: h"},
        {"500001 cells", workbookWith(full + "<row><c/></row>"),
         failed("tooManyCells", "В XLSX слишком много ячеек: максимум 500000.")},
        {"200000 shared strings",
         workbookWith("<row>" + inlineCell("A1", "h") + "</row>", QStringList(200000, "x")), QString()},
        {"200001 shared strings",
         workbookWith("<row>" + inlineCell("A1", "h") + "</row>", QStringList(200001, "x")),
         failed("tooManySharedStrings", "В XLSX слишком много общих строк: максимум 200000.")},
        {"a shared string of 32767 code points in surrogate pairs",
         workbookWith("<row><c t=\"s\"><v>0</v></c></row>", QStringList{pairs}),
         "date1904: false\nheaders: " + pairs},
        {"a shared string of 32768",
         workbookWith("<row>" + inlineCell("A1", "h") + "</row>", QStringList{QString(longest) + "x"}),
         cellTooLarge},
        {"a cell of 32767", workbookWith("<row>" + inlineCell("A1", longest) + "</row>"),
         "date1904: false\nheaders: " + QString(longest)},
        {"a cell of 32768", workbookWith("<row>" + inlineCell("A1", longest + "x") + "</row>"), cellTooLarge},
        {"a number of 32768",
         workbookWith("<row>" + inlineCell("A1", "h") + "</row><row><c><v>" + longest + "1</v></c></row>"),
         cellTooLarge},
        {"a broken shared-string part before a row failure",
         workbookWith("<row>" + inlineCell("IW1", "x") + "</row>", std::nullopt,
                      {{"xl/sharedStrings.xml", "<sst><si>"}}),
         unreadable},
        {"too many shared strings before a row failure",
         workbookWith("<row>" + inlineCell("IW1", "x") + "</row>", QStringList(200001, "x")),
         failed("tooManySharedStrings", "В XLSX слишком много общих строк: максимум 200000.")},
    });
}

}  // namespace
}  // namespace vexo
