#include "client_supervisor/call_limits/client_supervisor_call_limits_import.h"

#include <gtest/gtest.h>

#include "client_supervisor/files/archive/testing/test_zip_writer.h"
#include "client_supervisor/files/client_supervisor_xlsx.h"
#include "client_supervisor/files/tests/workbook_samples.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace vexo::testing;
using Mapping = ClientSupervisorCallLimitsImportMapping;
using Column = std::optional<int>;

// A sheet of inline strings, "n:5" a number cell; "" leaves the cell out.
QByteArray workbook(const QList<QStringList> &table) {
    QByteArray rows;
    for (qsizetype r = 0; r < table.size(); ++r) {
        rows += "<row r=\"" + QByteArray::number(r + 1) + "\">";
        for (int c = 0; c < table[r].size(); ++c) {
            const QString &cell = table[r][c];
            if (cell.isEmpty()) continue;
            const QByteArray ref = QByteArray(1, char('A' + c)) + QByteArray::number(r + 1);
            if (cell.startsWith(u"n:")) {
                rows += "<c r=\"" + ref + "\"><v>" + cell.mid(2).toUtf8() + "</v></c>";
            } else {
                rows += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" +
                        cell.toHtmlEscaped().toUtf8() + "</t></is></c>";
            }
        }
        rows += "</row>";
    }
    return workbookWith(rows);
}

// The operators this supervisor may edit. "Dup" and "dup " spell one key twice; two Олег Орлов
// differ only in capitals and blanks.
const QList<ClientSupervisorCallLimitsImportCandidate> candidates = {
    {u"ivan"_s, u"Иван Петров"_s}, {u"Petr"_s, u"Пётр Сидоров"_s}, {u"max"_s, u"Макс"_s},
    {u"lev"_s, u"Лев"_s},          {u"oleg1"_s, u"Олег Орлов"_s},  {u"oleg2"_s, u"олег  орлов"_s},
    {u"Dup"_s, u"Дубль"_s},        {u"dup "_s, u"Дубль второй"_s}, {u" "_s, u"Без ID"_s},
};

// "ivan=5 max=" and "5/1 message" ("1/- message" without a column).
QString describe(const ClientSupervisorCallLimitsImportResult &result) {
    QStringList parts;
    for (const auto &entry : result.limits())
        parts << entry.key + u'=' + (entry.limit ? QString::number(*entry.limit) : QString());
    for (const auto &error : result.errors())
        parts << QString::number(error.row) + u'/' +
                     (error.column ? QString::number(*error.column) : u"-"_s) + u' ' + error.message;
    return parts.join(u" | "_s);
}

ClientSupervisorCallLimitsImportResult parse(const QList<QStringList> &dataRows,
                                             const Mapping &mapping = {0, 1, 2}) {
    return parseClientSupervisorCallLimitsWorkbook(
        workbook(QList<QStringList>{{u"ID"_s, u"ФИО"_s, u"Лимит"_s}} + dataRows), candidates, mapping);
}

TEST(CallLimitsImportMapping, GuessesEachFieldByItsNamesInOrder) {
    struct Case {
        const char *name;
        QStringList headers;
        Mapping expected;
    };
    const QList<Case> cases = {
        {"the editor's own headers", {u"ID пользователя"_s, u"ФИО"_s, u"Лимит"_s}, {0, 1, 2}},
        {"two blanks in лимит звонков", {u"Оператор"_s, u"Лимит  звонков"_s}, {{}, 0, 1}},
        {"лимит before лимит звонков", {u"Лимит  звонков"_s, u"ФИО"_s, u" лимит "_s}, {{}, 1, 2}},
        {"limit before лимит звонков", {u"лимит звонков"_s, u"LIMIT"_s}, {{}, {}, 1}},
        {"id before логин", {u"Логин"_s, u"ID"_s, u"Агент"_s}, {1, 2, {}}},
        {"фио before имя", {u"Имя"_s, u"фио"_s, u"userid"_s}, {2, 1, {}}},
        {"the first of two alike headers", {u"ФИО"_s, u" фио"_s, u"User  ID"_s}, {2, 0, {}}},
        {"no folding of _ - .", {u"user-id"_s, u"user.id"_s, u"лимит_звонков"_s}, {{}, {}, {}}},
        {"user_id as it stands", {u"USER_ID"_s}, {0, {}, {}}},
        {"nothing known", {u"Код"_s, u""_s}, {{}, {}, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Mapping::guess(c.headers), c.expected);
    }
}

TEST(CallLimitsImportParse, RefusesAnUnusableMappingAtRowOne) {
    struct Case {
        const char *name;
        Mapping mapping;
        QString expected;
    };
    const QList<Case> cases = {
        {"nothing chosen", {}, u"1/- Выберите столбец ID или ФИО оператора | 1/- Выберите столбец лимита"_s},
        {"no limit", {{}, 1, {}}, u"1/- Выберите столбец лимита"_s},
        {"a shared column", {0, 0, 2}, u"1/- Для полей нужно выбрать разные столбцы"_s},
        {"columns past the sheet, once", {5, -1, 2}, u"1/- Выбранный столбец отсутствует в файле"_s},
        {"shared and missing",
         {7, 7, 2},
         u"1/- Для полей нужно выбрать разные столбцы | 1/- Выбранный столбец отсутствует в файле"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(parse({{u"ivan"_s, u""_s, u"n:5"_s}}, c.mapping)), c.expected);
    }
}

TEST(CallLimitsImportParse, ResolvesEveryRowAgainstTheCandidates) {
    struct Case {
        const char *name;
        QList<QStringList> rows;
        QString expected;
        Mapping mapping = {0, 1, 2};
    };
    const QList<Case> cases = {
        {"by id, any case and blanks",
         {{u" IVAN "_s, u""_s, u"n:5"_s}, {u"petr"_s, u""_s, u"7"_s}},
         u"ivan=5 | petr=7"_s},
        {"an unknown id despite a known name",
         {{u"ghost"_s, u"Иван Петров"_s, u"n:5"_s}},
         u"2/0 Оператор с таким ID не найден среди доступных"_s},
        {"an id with two spellings", {{u"DUP"_s, u""_s, u"1"_s}}, u"2/0 ID оператора неоднозначен"_s},
        {"by name with capitals, ё and a double space",
         {{u""_s, u"  ПЁТР  сидоров "_s, u"3"_s}},
         u"petr=3"_s},
        {"a name of two operators",
         {{u""_s, u"Олег Орлов"_s, u"3"_s}},
         u"2/1 Найдено несколько операторов с таким ФИО"_s},
        {"a name of one operator spelt twice",
         {{u""_s, u"Дубль"_s, u"3"_s}},
         u"2/1 Найдено несколько операторов с таким ФИО"_s},
        {"an unknown name",
         {{u""_s, u"Анна"_s, u"3"_s}},
         u"2/1 Оператор с таким ФИО не найден среди доступных"_s},
        {"a limit without an operator",
         {{u""_s, u""_s, u"3"_s}},
         u"2/- В строке не указан ID или ФИО оператора"_s},
        {"an empty row is skipped", {{}, {u"max"_s, u""_s, u""_s}}, u"max="_s},
        {"whole numbers in any form",
         {{u"ivan"_s, u""_s, u"5.0"_s}, {u"max"_s, u""_s, u"n:1e2"_s}},
         u"ivan=5 | max=100"_s},
        {"limits out of range or not whole",
         {{u"ivan"_s, u""_s, u"-1"_s},
          {u"max"_s, u""_s, u"1.5"_s},
          {u"lev"_s, u""_s, u"2147483648"_s},
          {u"petr"_s, u""_s, u"много"_s},
          {u"oleg1"_s, u""_s, u"2147483647"_s}},
         u"oleg1=2147483647 | 2/2 Лимит должен быть целым числом от 0 до 2147483647 или пустым"
         u" | 3/2 Лимит должен быть целым числом от 0 до 2147483647 или пустым"
         u" | 4/2 Лимит должен быть целым числом от 0 до 2147483647 или пустым"
         u" | 5/2 Лимит должен быть целым числом от 0 до 2147483647 или пустым"_s},
        {"a repeat after a rejected limit, by name",
         {{u"lev"_s, u""_s, u"x"_s}, {u""_s, u"лев"_s, u"4"_s}, {u"LEV"_s, u""_s, u"5"_s}},
         u"2/2 Лимит должен быть целым числом от 0 до 2147483647 или пустым"
         u" | 3/1 Оператор повторяется в файле | 4/0 Оператор повторяется в файле"_s},
        {"the first accepted row sets the order",
         {{u"max"_s, u""_s, u"1"_s}, {u"ivan"_s, u""_s, u""_s}, {u"max"_s, u""_s, u"2"_s}},
         u"max=1 | ivan= | 4/0 Оператор повторяется в файле"_s},
        {"names only", {{u"ivan"_s, u"Макс"_s, u"9"_s}}, u"max=9"_s, Mapping{{}, 1, 2}},
        {"no data rows", {}, u"1/- В файле нет данных для импорта"_s},
        {"blank rows only", {{u" "_s, u""_s, u""_s}}, u"1/- В файле нет данных для импорта"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(parse(c.rows, c.mapping)), c.expected);
    }
}

TEST(CallLimitsImportParse, OnlyTheGivenCandidatesCount) {
    // An operator of a department the supervisor does not manage is no candidate.
    const auto result = parseClientSupervisorCallLimitsWorkbook(
        workbook({{u"ID"_s, u"Лимит"_s}, {u"anna"_s, u"n:4"_s}, {u"ivan"_s, u"n:4"_s}}),
        {{u"ivan"_s, u"Иван"_s}}, {0, {}, 1});
    EXPECT_EQ(describe(result), u"ivan=4 | 2/0 Оператор с таким ID не найден среди доступных"_s);
    EXPECT_EQ(result.limitMap(), (QMap<QString, std::optional<qint64>>{{u"ivan"_s, 4}}));
}

TEST(CallLimitsImportFixtures, ReadsWorkbooksOfLibreOfficeAndOpenpyxl) {
    struct Case {
        const char *file;
        QStringList headers;
        Mapping mapping;
        QString expected;
    };
    const QList<Case> cases = {
        {"libreoffice_limits.xlsx",
         {u"ID пользователя"_s, u"ФИО"_s, u"Лимит"_s},
         {0, 1, 2},
         u"ivan=12 | petr=5 | max="_s},
        {"openpyxl_limits.xlsx",
         {u"Логин"_s, u"Оператор"_s, u"Лимит  звонков"_s},
         {0, 1, 2},
         u"ivan=7 | 3/2 Лимит должен быть целым числом от 0 до 2147483647 или пустым"
         u" | 4/0 Оператор с таким ID не найден среди доступных"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray bytes = fixture(c.file);
        const auto inspection = inspectClientSupervisorCallLimitsWorkbook(bytes);
        EXPECT_EQ(inspection.headers, c.headers);
        EXPECT_EQ(inspection.rowCount, 3);
        const Mapping mapping = Mapping::guess(inspection.headers);
        EXPECT_EQ(mapping, c.mapping);
        EXPECT_EQ(describe(parseClientSupervisorCallLimitsWorkbook(bytes, candidates, mapping)), c.expected);
    }
}

TEST(CallLimitsImportWorkers, CheckTheSizeAtTheCallAndReadOnTheWorker) {
    async::FakeScheduler scheduler;
    try {
        (void)inspectClientSupervisorCallLimitsXlsx({});
        ADD_FAILURE() << "an empty file was taken";
    } catch (const ClientSupervisorXlsxException &failure) {
        EXPECT_EQ(failure.message(), u"Файл XLSX пуст."_s);
    }
    EXPECT_THROW((void)parseClientSupervisorCallLimitsXlsx(QByteArray(10485761, 'x'), candidates, {0, 1, 2}),
                 ClientSupervisorXlsxException);

    QByteArray bytes = workbook({{u"ID"_s, u"Лимит"_s}, {u"ivan"_s, u"n:3"_s}});
    auto inspection = inspectClientSupervisorCallLimitsXlsx(bytes);
    auto parsing = parseClientSupervisorCallLimitsXlsx(bytes, candidates, {0, {}, 1});
    // The workers have their own copies.
    bytes.fill('x');
    scheduler.flushMicrotasks();
    ASSERT_TRUE(inspection.isCompleted());
    EXPECT_EQ(inspection.value().headers, (QStringList{u"ID"_s, u"Лимит"_s}));
    EXPECT_EQ(describe(parsing.value()), u"ivan=3"_s);

    auto broken = inspectClientSupervisorCallLimitsXlsx("not a zip");
    scheduler.flushMicrotasks();
    ASSERT_TRUE(broken.hasError());
    EXPECT_THROW(std::rethrow_exception(broken.error().exception), ClientSupervisorXlsxException);
}

}  // namespace
}  // namespace vexo
