// Runs with TZ=Europe/Berlin: local times and the spring gap below are Berlin's.
#include "client_supervisor/outbound_campaigns/files/outbound_customer_import.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "client_supervisor/files/archive/testing/test_zip_writer.h"
#include "client_supervisor/files/tests/workbook_samples.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using Code = ClientSupervisorOutboundCustomerImportErrorCode;
using Mapping = ClientSupervisorOutboundCustomerImportMapping;
using namespace vexo::testing;

// A cell: "" none, "n:45292.5" a number, "b:1" a boolean, anything else an inline string.
QByteArray cellXml(int column, qint64 row, const QString &cell) {
    const QByteArray ref = QByteArray(1, char('A' + column)) + QByteArray::number(row);
    if (cell.startsWith(u"n:")) return "<c r=\"" + ref + "\"><v>" + cell.mid(2).toUtf8() + "</v></c>";
    if (cell.startsWith(u"b:")) return "<c r=\"" + ref + "\" t=\"b\"><v>" + cell.mid(2).toUtf8() + "</v></c>";
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" +
           cell.toHtmlEscaped().toUtf8() + "</t></is></c>";
}

QByteArray workbook(const QList<QStringList> &table, bool date1904 = false) {
    QByteArray rows;
    for (qsizetype r = 0; r < table.size(); ++r) {
        rows += "<row r=\"" + QByteArray::number(r + 1) + "\">";
        for (int c = 0; c < table[r].size(); ++c) {
            if (!table[r][c].isEmpty()) rows += cellXml(c, r + 1, table[r][c]);
        }
        rows += "</row>";
    }
    return makeTestZip({{"xl/workbook.xml", workbookXml(date1904 ? "<workbookPr date1904=\"1\"/>" : "")},
                        {"xl/_rels/workbook.xml.rels", relationshipsXml()},
                        {"xl/worksheets/sheet1.xml", sheetXml(rows)}});
}

const QStringList headers = {"id", "phone", "name", "comment", "created", "started"};
using Column = std::optional<int>;
Mapping columns(Column id, Column phone, Column name = {}, Column comment = {}, Column created = {},
                Column started = {}) {
    Mapping mapping;
    mapping.customerIdColumn = id;
    mapping.phoneColumn = phone;
    mapping.nameColumn = name;
    mapping.commentColumn = comment;
    mapping.createdColumn = created;
    mapping.startedColumn = started;
    return mapping;
}
const Mapping fullMapping = columns(0, 1, 2, 3, 4, 5);

QString describe(const QList<ClientSupervisorOutboundCustomerImportError> &errors) {
    QStringList lines;
    for (const auto &error : errors) {
        EXPECT_EQ(error.message, importErrorMessage(error.code));
        lines << QStringLiteral("%1@%2:%3")
                     .arg(wireName(error.code))
                     .arg(error.rowNumber)
                     .arg(error.column ? QString::number(*error.column) : QStringLiteral("-"));
    }
    return lines.join(u' ');
}

ClientSupervisorOutboundCustomerImportPreview parse(const QList<QStringList> &dataRows,
                                                    const Mapping &mapping = fullMapping,
                                                    bool date1904 = false) {
    return parseOutboundCustomerWorkbook(workbook(QList<QStringList>{headers} + dataRows, date1904), mapping);
}

TEST(OutboundCustomerImport, ChecksTheMappingBeforeAnyRow) {
    struct Case {
        const char *name;
        Mapping mapping;
        QString errors;
    };
    const std::vector<Case> cases = {
        {"neither id nor phone", Mapping{}, "missingCustomerIdMapping@1:- missingPhoneMapping@1:-"},
        {"name on the phone column", columns(0, 1, 1), "duplicateMappingColumn@1:-"},
        {"two duplicates are named once", columns(0, 0, 1, 1), "duplicateMappingColumn@1:-"},
        {"column 7 of six", columns(0, 1, 7, std::nullopt, 7),
         "duplicateMappingColumn@1:- mappingColumnOutOfRange@1:7"},
        {"out of range in the order of first choice", columns(9, 1, -1),
         "mappingColumnOutOfRange@1:9 mappingColumnOutOfRange@1:-1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto preview =
            parse({{"ab", "79001234567"}, {"cd", "79001234568"}, {"ef", "79001234569"}}, c.mapping);
        EXPECT_EQ(describe(preview.errors), c.errors);
        EXPECT_TRUE(preview.rows.isEmpty());
        EXPECT_EQ(preview.totalRows, 3);
        EXPECT_EQ(preview.invalidRowCount, 3);
    }

    const auto fiveColumns = parseOutboundCustomerWorkbook(
        workbook({{"a", "b", "c", "d", "e"}, {"ab", "79001234567"}}), columns(0, 1, 7));
    EXPECT_EQ(describe(fiveColumns.errors), "mappingColumnOutOfRange@1:7");

    const auto headerOnly = parse({});
    EXPECT_EQ(describe(headerOnly.errors), "noData@1:-");
    EXPECT_EQ(headerOnly.totalRows, 0);
    EXPECT_EQ(headerOnly.invalidRowCount, 0);
}

TEST(OutboundCustomerImport, ValidatesEachRowAndRejectsEveryRowOfARepeatedId) {
    struct Case {
        const char *name;
        QList<QStringList> rows;
        QString errors;
        qsizetype accepted;
    };
    const std::vector<Case> cases = {
        {"a valid id twice",
         {{"client_1", "79001234567"}, {"other", "79001234568"}, {"client_1", "79001234569"}},
         "duplicateCustomerId@2:0 duplicateCustomerId@4:0",
         1},
        {"repeats are found by exact text", {{"AB", "79001234567"}, {"ab", "79001234568"}}, "", 2},
        {"one character", {{"a", "79001234567"}}, "invalidCustomerId@2:0", 0},
        {"a space inside, twice",
         {{"a b", "79001234567"}, {"a b", "79001234568"}},
         "invalidCustomerId@2:0 duplicateCustomerId@2:0 invalidCustomerId@3:0 duplicateCustomerId@3:0",
         0},
        {"65 characters", {{QString(65, u'x'), "79001234567"}}, "invalidCustomerId@2:0", 0},
        {"an id before a line feed", {{"ab\n", "79001234567"}}, "", 1},
        {"missing id and phone", {{"", "", "Анна"}}, "missingCustomerId@2:0 missingPhone@2:1", 0},
        {"white space is no phone", {{"ab", "   "}}, "missingPhone@2:1", 0},
        {"a trailing comma", {{"ab", "79001234567,"}}, "invalidPhone@2:1", 0},
        {"an empty part", {{"ab", "79001234567,,79001234568"}}, "invalidPhone@2:1", 0},
        {"ten digits", {{"ab", "7900123456"}}, "invalidPhone@2:1", 0},
        {"nineteen digits", {{"ab", "+7900123456789012345"}}, "invalidPhone@2:1", 0},
        {"non-ASCII digits", {{"ab", QString::fromUtf8("٧٩٠٠١٢٣٤٥٦٧")}}, "invalidPhone@2:1", 0},
        {"an invalid start alone rejects the row",
         {{"ab", "79001234567", "", "", "", "завтра"}},
         "invalidStarted@2:5",
         0},
        {"every error of one row, one rejected row",
         {{"", "1", "", "", "31.02.2024", "b:1"}},
         "missingCustomerId@2:0 invalidPhone@2:1 invalidCreated@2:4 invalidStarted@2:5",
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto preview = parse(c.rows);
        EXPECT_EQ(describe(preview.errors), c.errors);
        EXPECT_EQ(preview.rows.size(), c.accepted);
        EXPECT_EQ(preview.totalRows, c.rows.size());
        EXPECT_EQ(preview.invalidRowCount, c.rows.size() - c.accepted);
        EXPECT_FALSE(preview.errorsTruncated);
    }
}

TEST(OutboundCustomerImport, AcceptsRowsWithTheirPhonesNamesAndNumbers) {
    const auto preview = parse({
        {"n:123.0", "79001234567, +79001234568", "  Анна  ", "VIP", "", "  "},
        {"xy", "79001234567,79001234567", "n:1.5", "n:1e300", "", ""},
        {"cd", "n:7.9001234567E10"},
        {"ef", "n:79001234567.5"},
    });
    EXPECT_EQ(describe(preview.errors), "invalidPhone@5:1");
    ASSERT_EQ(preview.rows.size(), 3);
    const auto &first = preview.rows[0];
    EXPECT_EQ(first.customerId, "123");
    EXPECT_EQ(first.phone, "79001234567");
    EXPECT_EQ(first.otherPhones, QStringList{"+79001234568"});
    EXPECT_EQ(first.name, QString::fromUtf8("Анна"));
    EXPECT_EQ(first.comment, "VIP");
    EXPECT_EQ(first.created, std::nullopt);
    EXPECT_EQ(first.started, std::nullopt);
    EXPECT_EQ(preview.rows[1].phone, "79001234567");
    EXPECT_TRUE(preview.rows[1].otherPhones.isEmpty());
    EXPECT_EQ(preview.rows[1].name, "1.5");       // not whole: the text as stored
    EXPECT_EQ(preview.rows[1].comment, "1e300");  // beyond 2^53 - 1 likewise
    EXPECT_EQ(preview.rows[2].phone, "79001234567");
}

// Ids and phones are checked by scanning; their answers are those of the patterns they keep to.
TEST(OutboundCustomerImport, IdsAndPhonesKeepToTheirPatterns) {
    const QRegularExpression idPattern(QRegularExpression::anchoredPattern(u"[A-Za-z0-9_-]{2,64}"));
    const QRegularExpression phonePattern(QRegularExpression::anchoredPattern(u"\\+?[0-9]{11,18}"));
    const QStringList texts = {
        "ab",
        "a",
        "A_-9",
        "z",
        "--",
        QString(64, u'x'),
        QString(65, u'x'),
        "ab\n",
        "ab cd",
        "a.b",
        "аб",
        QString::fromUtf8("ab\u00e9"),
        QString::fromUtf8("a\U0001F600"),
        "+79001234567",
        "79001234567",
        "7900123456",
        "++79001234567",
        "+" + QString(18, u'1'),
        "+" + QString(19, u'1'),
        QString(18, u'1'),
        "7900123456a",
        QString::fromUtf8("\u0661\u0662345678901"),
        "7900 1234567",
        "+",
        "",
    };
    QList<QStringList> rows;
    QStringList expectedErrors;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString &text = texts[i];
        SCOPED_TRACE(text.toStdString());
        const std::optional<QStringList> phones = parseCustomerPhones(text);
        EXPECT_EQ(phones.has_value(), phonePattern.match(text).hasMatch());
        if (phones) {
            EXPECT_EQ(*phones, QStringList{text});
        }
        if (text.trimmed().isEmpty() || text != text.trimmed()) continue;
        rows.append({text, "79001234567"});
        if (!idPattern.match(rows.back()[0]).hasMatch()) {
            expectedErrors << QStringLiteral("invalidCustomerId@%1:0").arg(rows.size() + 1);
        }
    }
    EXPECT_EQ(describe(parse(rows, columns(0, 1)).errors), expectedErrors.join(u' '));

    // Parts are trimmed, repeats listed once; an empty part or a bad one refuses the whole text.
    const struct {
        QString text;
        std::optional<QStringList> phones;
    } lists[] = {
        {" 79001234567 ,\t+79001234568\u3000", QStringList{"79001234567", "+79001234568"}},
        {"79001234567,79001234567", QStringList{"79001234567"}},
        {"79001234567,+79001234567", QStringList{"79001234567", "+79001234567"}},
        {"79001234567,", std::nullopt},
        {",79001234567", std::nullopt},
        {"79001234567,,79001234568", std::nullopt},
        {"79001234567;79001234568", std::nullopt},
        {"79001234567, 7900123456", std::nullopt},
    };
    for (const auto &c : lists) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(parseCustomerPhones(c.text), c.phones);
    }
}

TEST(OutboundCustomerImport, ReadsDatesAsTextsAndSerials) {
    const auto local = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
        return std::optional(DateTime::local(y, mo, d, h, mi, s, ms));
    };
    struct Case {
        QString cell;
        std::optional<DateTime> created;  // none: invalidCreated
        bool date1904 = false;
    };
    const std::vector<Case> cases = {
        {"1.2.2024", local(2024, 2, 1)},
        {"01/02/2024 9:05", local(2024, 2, 1, 9, 5)},
        {"01.02.2024T09:05:07", local(2024, 2, 1, 9, 5, 7)},
        {"2024-02-01T09:05:00+03:00", DateTime::utc(2024, 2, 1, 6, 5)},
        {"2024-02-01 09:05:00.250Z", DateTime::utc(2024, 2, 1, 9, 5, 0, 250)},
        {"2024-02-01T09:05:00.000001", DateTime::local(2024, 2, 1, 9, 5, 0, 0, 1)},
        {"2024-02-01", local(2024, 2, 1)},
        {"31.02.2024", std::nullopt},
        {"2024-02-30", std::nullopt},
        {"29.02.2023", std::nullopt},
        {"29.02.2024", local(2024, 2, 29)},
        {"29.02.1900", std::nullopt},
        {"29.02.2000", local(2000, 2, 29)},
        {"31.03.2024 02:30", std::nullopt},  // skipped by the clock change
        {"2024-03-31T02:30:00", std::nullopt},
        {"2024-03-31T02:30:00Z", DateTime::utc(2024, 3, 31, 2, 30)},
        {"n:45382.104166666667", std::nullopt},  // 31.03.2024 02:30 as a serial
        {"30.03.2024 23:30", DateTime::utc(2024, 3, 30, 22, 30).toLocal()},
        {"31.03.2024 03:00", DateTime::utc(2024, 3, 31, 1, 0).toLocal()},
        {"01.04.2024 00:30", DateTime::utc(2024, 3, 31, 22, 30).toLocal()},
        // The hour that the autumn change repeats is read as its first time, in summer time.
        {"27.10.2024 02:30", DateTime::utc(2024, 10, 27, 0, 30).toLocal()},
        {"n:45592.104166666667", DateTime::utc(2024, 10, 27, 0, 30).toLocal()},
        {"27.10.2024 03:00", DateTime::utc(2024, 10, 27, 2, 0).toLocal()},
        {"1.2.2024 24:00", std::nullopt},
        {"2024-02-01T09:05:00.1234567", std::nullopt},
        {"20240201", std::nullopt},
        {"завтра", std::nullopt},
        {"b:0", std::nullopt},
        {"n:45292.5", local(2024, 1, 1, 12)},
        {"n:45292.5", local(2028, 1, 2, 12), true},
        {"n:60", local(1900, 2, 28)},
        {"n:61", local(1900, 3, 1)},
        {"n:0.5", local(1899, 12, 31, 12)},
        {"n:45292.000005787037037", DateTime::local(2024, 1, 1, 0, 0, 0, 500)},
        {"n:-1", std::nullopt},
        {"n:2958465.9999999", local(9999, 12, 31, 23, 59, 59, 991)},
        {"n:2958466", std::nullopt},
        {"n:1e999", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cell.toStdString() + (c.date1904 ? " (1904)" : ""));
        const auto preview = parse({{"ab", "79001234567", "", "", c.cell, ""}}, fullMapping, c.date1904);
        if (!c.created) {
            EXPECT_EQ(describe(preview.errors), "invalidCreated@2:4");
            continue;
        }
        ASSERT_EQ(preview.rows.size(), 1) << describe(preview.errors).toStdString();
        ASSERT_TRUE(preview.rows[0].created);
        const DateTime created = *preview.rows[0].created;
        if (c.cell.startsWith(u"n:2958465")) {
            EXPECT_EQ(created.millisecondsSinceEpoch(), c.created->millisecondsSinceEpoch());
        } else {
            EXPECT_EQ(created, *c.created) << created.toIso8601String().toStdString();
        }
    }
}

// One import over the days around both clock changes, every 45 minutes (1/32 of a day, exact as a
// serial), as texts and as serials: each value is the one local() builds and reads back unchanged.
TEST(OutboundCustomerImport, ReadsEveryTimeAroundTheClockChangesAsLocalTimeDoes) {
    const auto expected = [](int y, int mo, int d, int h, int mi) -> std::optional<DateTime> {
        const DateTime value = DateTime::local(y, mo, d, h, mi);
        const DateTime readBack = DateTime::utc(value.year(), value.month(), value.day(), value.hour(),
                                                value.minute(), value.second());
        if (readBack != DateTime::utc(y, mo, d, h, mi)) return std::nullopt;
        return value;
    };
    QList<QStringList> rows;
    QList<std::optional<DateTime>> wanted;
    for (const qint64 firstSerial : {45379, 45589}) {  // 28.03.2024 and 24.10.2024
        for (int step = 0; step < 6 * 32; ++step) {
            const double serial = double(firstSerial) + step / 32.0;
            const DateTime wall =
                DateTime::utc(1899, 12, 30)
                    .add(Duration(qint64(step) * 2'700'000'000 + (firstSerial)*86'400'000'000));
            rows.append({QStringLiteral("id%1").arg(rows.size()), "79001234567", "", "",
                         wall.toIso8601String().left(16),
                         QStringLiteral("n:") + QString::number(serial, 'f', 5)});
            wanted.append(expected(wall.year(), wall.month(), wall.day(), wall.hour(), wall.minute()));
        }
    }
    const auto preview = parse(rows);
    qsizetype accepted = 0;
    int skipped = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i][4].toStdString());
        if (!wanted[i]) {
            ++skipped;
            continue;
        }
        ASSERT_LT(accepted, preview.rows.size());
        const auto &row = preview.rows[accepted++];
        EXPECT_EQ(row.customerId, rows[i][0]);
        EXPECT_EQ(row.created, wanted[i]);
        EXPECT_EQ(row.started, wanted[i]);
    }
    EXPECT_EQ(accepted, preview.rows.size());
    EXPECT_EQ(skipped, 1);  // 31.03.2024 02:15, in the spring gap
    EXPECT_EQ(preview.invalidRowCount, skipped);
}

TEST(OutboundCustomerImport, SerialDatesAgreeWithOpenpyxl) {
    // Written by tests/data/make-serial-dates.py; openpyxl rounds to the millisecond.
    QFile table(
        QStringLiteral(VEXO_TEST_FILES_DIR "/../../outbound_campaigns/files/tests/data/serial_dates.tsv"));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    int compared = 0;
    for (const QByteArray &line : table.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QList<QByteArray> fields = line.split('\t');
        ASSERT_EQ(fields.size(), 3) << line.toStdString();
        const QString serial = QString::fromLatin1(fields[0]);
        SCOPED_TRACE(line.toStdString());
        const std::optional<DateTime> ours = excelSerialDateTime(serial, fields[1] == "1904");
        if (fields[2] == "none") {
            EXPECT_EQ(ours, std::nullopt);
            continue;
        }
        ASSERT_TRUE(ours);
        // Our local wall-clock fields against openpyxl's naive date-time, both read as UTC.
        const DateTime wall =
            DateTime::utc(ours->year(), ours->month(), ours->day(), ours->hour(), ours->minute(),
                          ours->second(), ours->millisecond(), ours->microsecond());
        const DateTime theirs = DateTime::parse(QString::fromLatin1(fields[2]) + u'Z');
        EXPECT_LE(std::abs(wall.difference(theirs).count()), 500) << wall.toIso8601String().toStdString();
        ++compared;
    }
    EXPECT_GT(compared, 60);
    EXPECT_EQ(excelSerialDateTime(QStringLiteral("60"), false), DateTime::local(1900, 2, 28));
}

TEST(OutboundCustomerImport, PreviewsOfWorkbooksFromSpreadsheetPrograms) {
    const auto libreOffice =
        parseOutboundCustomerWorkbook(fixture("libreoffice_contacts.xlsx"), columns(0, 1, 2, {}, 3));
    EXPECT_EQ(describe(libreOffice.errors),
              "invalidCustomerId@2:0 invalidCustomerId@3:0 invalidCustomerId@4:0");
    EXPECT_EQ(libreOffice.invalidRowCount, 3);
    const auto byName = parseOutboundCustomerWorkbook(fixture("libreoffice_contacts.xlsx"), columns(1, 0));
    EXPECT_EQ(describe(byName.errors),
              "invalidPhone@2:0 invalidPhone@3:0 invalidPhone@4:0");  // phones as ids

    const auto openpyxl =
        parseOutboundCustomerWorkbook(fixture("openpyxl_1904.xlsx"), columns(2, 1, 0, {}, 3));
    EXPECT_EQ(describe(openpyxl.errors), "invalidPhone@3:1");
    EXPECT_EQ(openpyxl.totalRows, 2);
    ASSERT_EQ(openpyxl.rows.size(), 1);
    ClientSupervisorOutboundCustomerImportRow anna;
    anna.customerId = "true";
    anna.phone = "79001234567";
    anna.name = QString::fromUtf8("Анна");
    anna.created = DateTime::local(2027, 7, 17, 12);
    EXPECT_EQ(openpyxl.rows[0], anna);

    const auto inspection = inspectOutboundCustomerWorkbook(fixture("libreoffice_contacts.xlsx"));
    EXPECT_EQ(inspection.headers, QString::fromUtf8("Идентификатор|Телефон|Имя|Создан").split(u'|'));
    EXPECT_EQ(inspection.rowCount, 3);
}

TEST(OutboundCustomerImport, ListsAtMostFiveHundredErrorsButCountsEveryRow) {
    QList<QStringList> rows;
    for (int i = 0; i < 600; ++i) rows.append({QStringLiteral("id%1").arg(i), "123"});
    const auto preview = parse(rows);
    EXPECT_EQ(preview.errors.size(), 500);
    EXPECT_TRUE(preview.errorsTruncated);
    EXPECT_EQ(preview.invalidRowCount, 600);
    EXPECT_EQ(preview.totalRows, 600);
    EXPECT_EQ(preview.errors.last().rowNumber, 501);
}

TEST(OutboundCustomerImport, EntryPointsCheckTheSizeAtOnceAndRunTheReadInAWorker) {
    async::FakeScheduler scheduler;
    const VexoLocalFile empty(QStringLiteral("a.xlsx"), {});
    try {
        (void)inspectClientSupervisorOutboundCustomersXlsx(empty);
        ADD_FAILURE() << "no failure at the call";
    } catch (const ClientSupervisorOutboundFileException &error) {
        EXPECT_EQ(error.kind(), ClientSupervisorOutboundFileFailureKind::malformedWorkbook);
    }
    EXPECT_THROW((void)parseClientSupervisorOutboundCustomersXlsx(
                     VexoLocalFile(QStringLiteral("a.xlsx"), QByteArray(10485761, 'x')), fullMapping),
                 ClientSupervisorOutboundFileException);

    const VexoLocalFile file(QStringLiteral("a.xlsx"), workbook({headers, {"ab", "79001234567"}}));
    auto inspection = inspectClientSupervisorOutboundCustomersXlsx(file);
    auto preview = parseClientSupervisorOutboundCustomersXlsx(file, fullMapping);
    auto broken = parseClientSupervisorOutboundCustomersXlsx(VexoLocalFile(QStringLiteral("b.xlsx"), "PK"),
                                                             fullMapping);
    EXPECT_FALSE(inspection.isCompleted());
    scheduler.runUntilIdle();
    EXPECT_EQ(inspection.value(), (ClientSupervisorOutboundCustomerWorkbookInspection{headers, 1}));
    ASSERT_EQ(preview.value().rows.size(), 1);
    EXPECT_EQ(preview.value().rows[0].customerId, "ab");
    ASSERT_TRUE(broken.hasError());
    try {
        std::rethrow_exception(broken.error().exception);
    } catch (const ClientSupervisorOutboundFileException &error) {
        EXPECT_EQ(error.kind(), ClientSupervisorOutboundFileFailureKind::malformedWorkbook);
        EXPECT_EQ(error.message(),
                  QString::fromUtf8("Не удалось прочитать XLSX: структура файла повреждена."));
    }
}

}  // namespace
}  // namespace vexo
