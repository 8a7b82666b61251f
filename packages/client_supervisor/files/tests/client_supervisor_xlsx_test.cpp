#include "client_supervisor/files/client_supervisor_xlsx.h"

#include <gtest/gtest.h>

#include "client_supervisor/files/testing/xlsx_oracle.h"
#include "testing/support/qt_printers.h"
#include "workbook_samples.h"

namespace vexo {
namespace {

using namespace vexo::testing;

QByteArray inlineCell(const QByteArray &reference, const QByteArray &text) {
    return "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

struct Case {
    const char *name;
    QByteArray bytes;
    QString outcome;
};

// A null outcome: the reader and the plain reading agree, whatever they give.
void expectOutcomes(const std::vector<Case> &cases) {
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString outcome = readXlsxOutcome(c.bytes);
        EXPECT_EQ(oracleXlsxOutcome(c.bytes), outcome);
        if (!c.outcome.isNull()) {
            EXPECT_EQ(outcome, c.outcome);
        }
    }
}

QString malformed(const char *description) {
    return QStringLiteral("ClientSupervisorXlsxFailureKind.malformedWorkbook: Не удалось прочитать XLSX: ") +
           QString::fromUtf8(description);
}

const QString expandedTooLarge = QStringLiteral(
    "ClientSupervisorXlsxFailureKind.expandedDataTooLarge: Распакованные данные XLSX превышают допустимый "
    "размер.");
const QString noHeaders =
    QStringLiteral("ClientSupervisorXlsxFailureKind.emptyWorkbook: В первой строке XLSX нет заголовков.");

TEST(ClientSupervisorXlsx, ReadsRealWorkbooksAndRefusesHostilePackages) {
    const QString openpyxlSheet = QString::fromUtf8(
        "headers: Имя|Телефон|Активен|Создан\n"
        "row 2: 0=Анна; 1=79001234567; 2=true; 3=45123.5\n"
        "row 3: 0=Борис; 1=+7 900 000-00-00; 2=false; 3=1");
    expectOutcomes({
        {"LibreOffice from a CSV", fixture("libreoffice_contacts.xlsx"),
         QString::fromUtf8("headers: Идентификатор|Телефон|Имя|Создан\n"
                           "row 2: 0=1; 1=79001234567; 2=Анна Петрова; 3=45352\n"
                           "row 3: 0=2; 1=79009876543; 2=Борис Иванов; 3=45353\n"
                           "row 4: 0=3; 1=89161112233; 2=Вера Сидорова; 3=45354")},
        {"openpyxl", fixture("openpyxl_1904.xlsx"), openpyxlSheet},
        {"inline strings and cells without a reference", fixture("openpyxl_inline.xlsx"),
         QString::fromUtf8("headers: Имя|Телефон||Создан\nrow 2: 0=A & B; 1=12; 2=true; 3=false")},
        {"the relationships put the second sheet first", fixture("second_sheet_first.xlsx"),
         QString::fromUtf8("headers: Второй\nrow 2: 0=лист")},
        {"an external relationship falls back to the first sheet by name",
         fixture("external_relationship.xlsx"), QString::fromUtf8("headers: Первый\nrow 2: 0=лист")},
        {"a target above the root that is not in the package", fixture("target_above_root.xlsx"),
         openpyxlSheet},
        {"no relationships", fixture("no_relationships_1904.xlsx"), openpyxlSheet},
        {"256 entries", fixture("entries_256.xlsx"), openpyxlSheet},
        {"257 entries", fixture("entries_257.xlsx"),
         QString::fromUtf8(
             "ClientSupervisorXlsxFailureKind.tooManyArchiveEntries: В XLSX слишком много файлов.")},
        {"backslash duplicate", fixture("backslash_duplicate.xlsx"),
         malformed("Повторный, зашифрованный или ссылочный ZIP entry")},
        {"encrypted", fixture("encrypted.xlsx"),
         malformed("Повторный, зашифрованный или ссылочный ZIP entry")},
        {"symbolic link", fixture("symbolic_link.xlsx"),
         malformed("Повторный, зашифрованный или ссылочный ZIP entry")},
        {"bzip2", fixture("bzip2.xlsx"), malformed("Неподдерживаемое сжатие ZIP")},
        {"size mismatch", fixture("size_mismatch.xlsx"), malformed("Неверный размер или CRC ZIP entry")},
        {"CRC mismatch", fixture("crc_mismatch.xlsx"), malformed("Неверный размер или CRC ZIP entry")},
        {"a bomb declaring 10 bytes", fixture("bomb.xlsx"), expandedTooLarge},
    });
}

TEST(ClientSupervisorXlsx, ChecksTheSizeFirst) {
    QByteArray largest(10485760, '\0');
    expectOutcomes({
        {"empty",
         {},
         QString::fromUtf8("ClientSupervisorXlsxFailureKind.malformedWorkbook: Файл XLSX пуст.")},
        {"one byte", "P", malformed("Повреждённый архив ZIP: нет записи конца каталога")},
        {"exactly the largest", largest, malformed("Повреждённый архив ZIP: нет записи конца каталога")},
        {"one byte more", largest + 'x',
         QString::fromUtf8("ClientSupervisorXlsxFailureKind.fileTooLarge: Размер файла 10485761 байт "
                           "превышает максимум 10485760.")},
    });
    try {
        ensureXlsxFileSize(QByteArray());
        FAIL();
    } catch (const ClientSupervisorXlsxException &error) {
        EXPECT_EQ(error.kind(), ClientSupervisorXlsxFailureKind::malformedWorkbook);
        EXPECT_EQ(error.toString(), QString::fromUtf8("ClientSupervisorXlsxException: Файл XLSX пуст."));
    }
}

TEST(ClientSupervisorXlsx, ReadsCellsByTheirTypeAndColumn) {
    const QByteArray header = "<row r=\"1\">" + inlineCell("A1", "h") + "</row>";
    const QStringList three{"a", "b", "c"};
    const QStringList four{"a", "b", "c", "  четвёртая "};
    const QByteArray sharedInAa =
        header + "<row r=\"2\"><c r=\"AA2\" t=\"s\"><v>3</v></c><c r=\"B2\"><v>1</v></c></row>";
    expectOutcomes({
        {"column AA, index 3 of three strings", workbookWith(sharedInAa, three), "headers: h|\nrow 2: 1=1"},
        {"column AA, index 3 of four strings", workbookWith(sharedInAa, four),
         "headers: h" + QString(26, QLatin1Char('|')) + QString::fromUtf8("\nrow 2: 1=1; 26=четвёртая")},
        {"a reference-less cell after C1",
         workbookWith("<row>" + inlineCell("C1", "c") + "<c t=\"inlineStr\"><is><t>d</t></is></c></row>"),
         "headers: ||c|d"},
        {"IW1", workbookWith("<row>" + inlineCell("IW1", "x") + "</row>"),
         QString::fromUtf8(
             "ClientSupervisorXlsxFailureKind.tooManyColumns: В XLSX найден столбец за пределом 256.")},
        {"IV1 is the last column", workbookWith("<row>" + inlineCell("IV1", "x") + "</row>"),
         "headers: " + QString(255, QLatin1Char('|')) + "x"},
        {"booleans",
         workbookWith(header + "<row><c t=\"b\"><v>0</v></c><c t=\"b\"/><c t=\"b\"><v> 1 </v></c></row>"),
         "headers: h||\nrow 2: 0=false; 1=false; 2=true"},
        {"numbers and other types as stored",
         workbookWith(header +
                      "<row><c><v> 1.2345E+10 </v></c><c t=\"str\"><v>x</v></c><c t=\"e\"><v>#N/A</v></c>"
                      "<c t=\"d\"><v>2024-01-01</v></c><c><f>A1</f></c></row>"),
         "headers: h|||\nrow 2: 0=1.2345E+10; 1=x; 2=#N/A; 3=2024-01-01"},
        {"shared strings: index equal to the size, not a number, negative",
         workbookWith(header + "<row><c t=\"s\"><v>3</v></c><c t=\"s\"><v>x</v></c><c "
                               "t=\"s\"><v>-1</v></c><c t=\"s\"><v>2</v></c></row>",
                      three),
         "headers: h|||\nrow 2: 3=c"},
        {"rich and phonetic runs join untrimmed, then the cell trims",
         workbookWith(header + "<row><c t=\"s\"><v>0</v></c></row>", std::nullopt,
                      {{"xl/sharedStrings.xml",
                        "<sst><si><r><t> a</t></r><r><t>b </t></r><rPh><t>c</t></rPh></si></sst>"}}),
         "headers: h\nrow 2: 0=ab c"},
        {"a later cell with the same column replaces an earlier one",
         workbookWith(header + "<row>" + inlineCell("B2", "first") + inlineCell("B2", "second") + "</row>"),
         "headers: h|\nrow 2: 1=second"},
        {"the header keeps its columns",
         workbookWith("<row>" + inlineCell("A1", "a") + inlineCell("C1", "c") + "</row>"), "headers: a||c"},
    });
}

TEST(ClientSupervisorXlsx, TakesTheHeaderRowAndTheDataRows) {
    const QByteArray header = "<row r=\"1\">" + inlineCell("A1", "h") + "</row>";
    expectOutcomes({
        {"20001 row elements", workbookWith(header + rows(20000)), QString()},  // and 20000 rows, below
        {"20002 row elements", workbookWith(header + rows(20001)),
         QString::fromUtf8("ClientSupervisorXlsxFailureKind.tooManyRows: В XLSX больше 20000 строк данных.")},
        {"no row 1", workbookWith("<row r=\"2\">" + inlineCell("A2", "x") + "</row>"), noHeaders},
        {"row 1 with empty cells only",
         workbookWith("<row r=\"1\"><c><v> </v></c><c t=\"s\"><v>0</v></c></row>"), noHeaders},
        {"the first row 1 is the header even when empty",
         workbookWith("<row r=\"1\"/><row r=\"1\">" + inlineCell("A1", "x") + "</row>"), noHeaders},
        {"rows 0 and negative are data, a second row 1 neither",
         workbookWith(header + "<row r=\"0\">" + inlineCell("A1", "zero") + "</row><row r=\"-3\">" +
                      inlineCell("B1", "minus") + "</row><row r=\"1\">" + inlineCell("C1", "again") +
                      "</row><row r=\"x\">" + inlineCell("A1", "next") + "</row>"),
         "headers: h||\nrow 0: 0=zero\nrow -3: 1=minus\nrow 2: 0=next"},
        {"only the header", workbookWith(header + "<row r=\"2\"/><row r=\"3\"><c><v/></c></row>"),
         "headers: h"},
        {"numbering continues from the previous row",
         workbookWith(header + "<row r=\"5\"/><row>" + inlineCell("A1", "six") + "</row>"),
         "headers: h\nrow 6: 0=six"},
    });
    const auto sheet = readClientSupervisorXlsx(workbookWith(header + rows(20000)));
    EXPECT_EQ(sheet.rows().size(), 20000);
    EXPECT_EQ(sheet.rows()[19999].rowNumber(), 20001);
}

TEST(ClientSupervisorXlsx, ReadsWhatNoSpreadsheetProgramWritesAsATreeWould) {
    const QByteArray header = "<row r=\"1\">" + inlineCell("A1", "h") + "</row>";
    QByteArray manyRows;  // delivered together once the outer row ends, past the walker's own list
    for (int i = 3; i < 203; ++i)
        manyRows +=
            "<row r=\"" + QByteArray::number(i) + "\">" + inlineCell("A1", QByteArray::number(i)) + "</row>";
    expectOutcomes({
        {"a row in a row",
         workbookWith(header + "<row r=\"2\">" + inlineCell("A1", "outer") + "<row r=\"3\">" +
                      inlineCell("B1", "inner") + "</row>" +
                      "<c t=\"inlineStr\"><is><t>after</t></is></c></row>"),
         "headers: h|\nrow 2: 0=outer; 1=after\nrow 3: 1=inner"},
        {"many rows held by an outer one",
         workbookWith(header + "<row r=\"2\">" + inlineCell("A1", "outer") + manyRows +
                      inlineCell("B1", "after") + "</row>"),
         QString()},
        {"a t in a t", workbookWith(header + "<row><c t=\"inlineStr\"><is><t>a<t>b</t>c</t></is></c></row>"),
         "headers: h\nrow 2: 0=abcb"},
        {"an si in an si",
         workbookWith(
             header + "<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c><c t=\"s\"><v>2</v></c></row>",
             std::nullopt,
             {{"xl/sharedStrings.xml", "<sst><si><t>a</t><si><t>b</t></si></si><si><t>c</t></si></sst>"}}),
         "headers: h||\nrow 2: 0=ab; 1=b; 2=c"},
        {"rows anywhere below the worksheet",
         workbookWith(header + "</sheetData><extLst><row>" + inlineCell("A1", "x") +
                      "</row></extLst><sheetData>"),
         "headers: h\nrow 2: 0=x"},
        {"only the first v counts", workbookWith(header + "<row><c><is><v>1</v></is><v>2</v></c></row>"),
         "headers: h\nrow 2: 0=1"},
    });
}

TEST(ClientSupervisorXlsx, KeepsTheOrderOfFailures) {
    const QByteArray badColumn = "<row>" + inlineCell("IW1", "x") + "</row>";
    const TestZipEntry brokenStrings{"xl/sharedStrings.xml", "<sst><si><t>a</si></sst>"};
    TestZipEntry gone{"xl/styles.xml", "<styleSheet/>"};
    gone.localHeader = false;
    expectOutcomes({
        {"a broken sheet before broken shared strings",
         makeTestZip({{"xl/worksheets/sheet1.xml", "<worksheet><row>"}, brokenStrings}),
         malformed("xl/worksheets/sheet1.xml: ошибка XML: Premature end of document.")},
        {"broken shared strings before a row failure", workbookWith(badColumn, std::nullopt, {brokenStrings}),
         malformed("xl/sharedStrings.xml: ошибка XML: Opening and ending tag mismatch.")},
        {"a broken end of the sheet before a row failure at its start",
         makeTestZip({{"xl/worksheets/sheet1.xml", sheetXml(badColumn) + "<extra/>"}}),
         malformed("xl/worksheets/sheet1.xml: ошибка XML: Extra content at end of document.")},
        {"bad UTF-8 late in the sheet before an XML error early in it",
         makeTestZip({{"xl/worksheets/sheet1.xml", "<worksheet></x>" + QByteArray(100000, ' ') + "\xFF"}}),
         malformed("xl/worksheets/sheet1.xml: недопустимая последовательность UTF-8")},
        {"the archive before everything", workbookWith(badColumn, std::nullopt, {gone}),
         malformed("Отсутствует ZIP entry")},
        {"a broken workbook before the sheet",
         makeTestZip({{"xl/workbook.xml", "<workbook"},
                      {"xl/_rels/workbook.xml.rels", relationshipsXml()},
                      {"xl/worksheets/sheet1.xml", "<worksheet>"}}),
         malformed("xl/workbook.xml: ошибка XML: Premature end of document.")},
        {"a DOCTYPE", makeTestZip({{"xl/worksheets/sheet1.xml", "<!DOCTYPE worksheet><worksheet/>"}}),
         malformed("xl/worksheets/sheet1.xml: DOCTYPE не допускается")},
        {"no worksheet", makeTestZip({{"xl/workbook.xml", workbookXml()}}),
         QString::fromUtf8(
             "ClientSupervisorXlsxFailureKind.malformedWorkbook: В XLSX не найден первый лист.")},
        {"not an archive", QByteArray(5000, 'x'),
         malformed("Повреждённый архив ZIP: нет записи конца каталога")},
    });
}

TEST(ClientSupervisorXlsx, FindsTheFirstWorksheet) {
    const auto sheet = [](const char *text) { return sheetXml("<row>" + inlineCell("A1", text) + "</row>"); };
    const std::vector<TestZipEntry> sheets{{"xl/worksheets/sheet2.xml", sheet("two")},
                                           {"xl/worksheets/sheet10.xml", sheet("ten")}};
    auto with = [&](std::vector<TestZipEntry> entries) {
        for (const auto &s : sheets) entries.push_back(s);
        return makeTestZip(entries);
    };
    expectOutcomes({
        {"by name, sheet10 before sheet2", with({}), "headers: ten"},
        {"an absolute target",
         with({{"xl/workbook.xml", workbookXml()},
               {"xl/_rels/workbook.xml.rels", relationshipsXml("/xl/worksheets/sheet2.xml")}}),
         "headers: two"},
        {"a target with dots and backslashes",
         with({{"xl/workbook.xml", workbookXml()},
               {"xl/_rels/workbook.xml.rels", relationshipsXml("./x/..\\worksheets//sheet2.xml")}}),
         "headers: two"},
        {"a target that is not in the package",
         with({{"xl/workbook.xml", workbookXml()},
               {"xl/_rels/workbook.xml.rels", relationshipsXml("worksheets/sheet3.xml")}}),
         "headers: ten"},
        {"any part the relationship names",
         with({{"xl/workbook.xml", workbookXml()},
               {"xl/_rels/workbook.xml.rels", relationshipsXml("other.xml")},
               {"xl/other.xml", sheet("other")}}),
         "headers: other"},
        {"the encoding declaration does not change the decoding",
         makeTestZip({{"xl/worksheets/sheet1.xml",
                       "<?xml version=\"1.0\" encoding=\"windows-1251\"?>" + sheet("Ж").mid(38)}}),
         QString::fromUtf8("headers: Ж")},
    });
}

TEST(ClientSupervisorXlsx, AWorksheetMovesAndCopiesCheaply) {
    ClientSupervisorXlsxWorksheet sheet = readClientSupervisorXlsx(fixture("openpyxl_1904.xlsx"));
    const ClientSupervisorXlsxWorksheet copy = sheet;
    const ClientSupervisorXlsxWorksheet moved = std::move(sheet);
    ASSERT_EQ(moved.rows().size(), 2);
    EXPECT_EQ(moved.rows()[0].cell(0), QString::fromUtf8("Анна"));
    EXPECT_EQ(moved.rows()[0].cell(9), std::nullopt);
    EXPECT_EQ(moved.rows()[1].rowNumber(), 3);
    EXPECT_EQ(describeWorksheet(copy), describeWorksheet(moved));
    EXPECT_EQ(toString(ClientSupervisorXlsxFailureKind::tooManyColumns),
              "ClientSupervisorXlsxFailureKind.tooManyColumns");
}

}  // namespace
}  // namespace vexo
