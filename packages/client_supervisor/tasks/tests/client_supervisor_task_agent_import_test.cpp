#include "client_supervisor/tasks/client_supervisor_task_agent_import.h"

#include <gtest/gtest.h>

#include "client_supervisor/files/tests/workbook_samples.h"
#include "platform/async/fake_scheduler.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using Code = ClientSupervisorTaskAgentImportErrorCode;
using Error = ClientSupervisorTaskAgentImportError;
using Mapping = ClientSupervisorTaskAgentImportMapping;
using Candidate = ClientSupervisorTaskAgentImportCandidate;
using Settings = SupervisorTaskAgentSettings;

// The editable agents of the workbooks' tests. Дина is of another department, so never one.
const QList<Candidate> candidates = {
    {"maria", "Мария Иванова"}, {"boris", "Борис Петров"},   {"vera", "Вера Смирнова"},
    {"Gleb", "Глеб Соколов"},   {"alena", " Алёна Орлова "}, {"ivan1", "Иван Петров"},
    {"ivan2", "Иван  Петров"},
};

std::string describe(const QList<Error> &errors) {
    std::string text;
    for (const Error &e : errors) {
        text += std::to_string(static_cast<int>(e.code)) + "@" + std::to_string(e.row) + ":" +
                (e.column ? std::to_string(*e.column) : "-") + "=" + e.value.toStdString() + " ";
    }
    return text;
}

class TaskAgentImportTest : public ::testing::Test {
protected:
    template <class T>
    T await(async::Future<T> future) {
        scheduler.flushMicrotasks();
        scheduler.runUntilIdle();
        EXPECT_TRUE(future.hasValue());
        return future.value();
    }
    ClientSupervisorTaskAgentImportResult parse(const char *file, Mapping mapping) {
        return await(parseClientSupervisorTaskAgentsXlsx(testing::fixture(file), candidates, mapping));
    }

    async::FakeScheduler scheduler;
};

TEST_F(TaskAgentImportTest, GuessesColumnsFromNormalisedHeadersTheFirstFromTheLeft) {
    const auto libreoffice =
        await(inspectClientSupervisorTaskAgentsXlsx(testing::fixture("libreoffice_task_agents.xlsx")));
    EXPECT_EQ(libreoffice.headers, (QStringList{"User_ID", "Full-Name", "Приоритет", "План"}));
    EXPECT_EQ(libreoffice.rowCount, 7);
    // "User_ID" reads "user id"; "Full-Name" ("full name") is no alias.
    EXPECT_EQ(guessClientSupervisorTaskAgentImportMapping(libreoffice.headers),
              (Mapping{.userIdColumn = 0, .priorityColumn = 2, .planColumn = 3}));

    const auto openpyxl =
        await(inspectClientSupervisorTaskAgentsXlsx(testing::fixture("openpyxl_task_agents.xlsx")));
    EXPECT_EQ(openpyxl.headers, (QStringList{"Отдел", "ФИО", "Логин", "ФИО", "PRIORITY"}));
    EXPECT_EQ(openpyxl.rowCount, 4);
    EXPECT_EQ(guessClientSupervisorTaskAgentImportMapping(openpyxl.headers),
              (Mapping{.userIdColumn = 2, .fullNameColumn = 1, .priorityColumn = 4}));

    struct Case {
        const char *header;
        const char *normalised;
    };
    for (const Case &c : std::initializer_list<Case>{{"  ID__Пользователя ", "id пользователя"},
                                                     {"user.-_id", "user id"},
                                                     {"User \t  Id", "user id"},
                                                     {"Ф.И.О", "ф и о"}}) {
        EXPECT_EQ(normalizeTaskAgentImportHeader(QString::fromUtf8(c.header)),
                  QString::fromUtf8(c.normalised));
    }
}

TEST_F(TaskAgentImportTest, ResolvesTheLinesOfALibreOfficeWorkbook) {
    const auto result = parse("libreoffice_task_agents.xlsx",
                              {.userIdColumn = 0, .fullNameColumn = 1, .priorityColumn = 2, .planColumn = 3});
    // Мария by id with 5.0 read as 5; an unknown id whose name (double space) is Борис's.
    EXPECT_EQ(result.agentSettings,
              (QList<std::pair<QString, Settings>>{{"maria", {.priority = 5, .planSuccessfulCalls = 10}},
                                                   {"boris", {.priority = 1, .planSuccessfulCalls = 0}}}));
    EXPECT_EQ(
        result.errors,
        (QList<Error>{
            Error::of(Code::missingIdentity, 4, 0), Error::of(Code::invalidPriority, 5, 2, "-1"),
            Error::of(Code::invalidPlan, 5, 3, "x"), Error::of(Code::duplicateAgent, 6, 1, "мария иванова"),
            Error::of(Code::unknownUserId, 7, 0, "dina"), Error::of(Code::invalidPriority, 8, 2, "1.5")}))
        << describe(result.errors);
    EXPECT_EQ(result.errors.first().message, QStringLiteral("В строке не указан ID или ФИО оператора"));
}

TEST_F(TaskAgentImportTest, ResolvesTheLinesOfAnOpenpyxlWorkbookAndIgnoresItsSecondSheet) {
    const auto result =
        parse("openpyxl_task_agents.xlsx", {.userIdColumn = 2, .fullNameColumn = 1, .priorityColumn = 4});
    // Capitals, "е" for "ё" and a double space still name Алёна; a line with only an unmapped cell
    // is skipped; "GLEB" is Gleb's key.
    EXPECT_EQ(result.agentSettings,
              (QList<std::pair<QString, Settings>>{{"alena", {.priority = 1}}, {"gleb", {.priority = 7}}}));
    EXPECT_EQ(result.errors, (QList<Error>{Error::of(Code::ambiguousDisplayName, 5, 1, "иван петров")}))
        << describe(result.errors);
}

TEST_F(TaskAgentImportTest, PlacesAMissingIdentityAtTheNameColumnWithoutAnIdColumn) {
    const auto result = parse("libreoffice_task_agents.xlsx", {.fullNameColumn = 1, .priorityColumn = 2});
    ASSERT_FALSE(result.errors.isEmpty());
    EXPECT_EQ(result.errors.first(), Error::of(Code::missingIdentity, 4, 1)) << describe(result.errors);
}

TEST_F(TaskAgentImportTest, AFileWithoutDataLinesHasNoData) {
    for (const char *file : {"openpyxl_task_agents_header_only.xlsx", "openpyxl_task_agents_blank.xlsx"}) {
        SCOPED_TRACE(file);
        const auto result = parse(file, {.userIdColumn = 0, .fullNameColumn = 1});
        EXPECT_TRUE(result.agentSettings.isEmpty());
        EXPECT_EQ(result.errors, QList<Error>{Error::of(Code::noData)}) << describe(result.errors);
        EXPECT_EQ(result.errors.first().message, QStringLiteral("В файле нет данных для импорта"));
    }
}

TEST_F(TaskAgentImportTest, AMappingReportsEveryBrokenRuleAtOnce) {
    struct Case {
        Mapping mapping;
        QList<Error> errors;
    };
    for (const Case &c : std::initializer_list<Case>{
             {{.userIdColumn = 0}, {}},
             {{.priorityColumn = 1}, {Error::of(Code::missingIdentityMapping)}},
             {{.userIdColumn = 1, .fullNameColumn = 1}, {Error::of(Code::duplicateMappingColumn)}},
             {{.priorityColumn = 7, .planColumn = 7},
              {Error::of(Code::missingIdentityMapping), Error::of(Code::duplicateMappingColumn),
               Error::of(Code::mappingColumnOutOfRange, 1, 7, "7")}},
             {{.userIdColumn = -1, .fullNameColumn = 4},
              {Error::of(Code::mappingColumnOutOfRange, 1, -1, "-1"),
               Error::of(Code::mappingColumnOutOfRange, 1, 4, "4")}}}) {
        EXPECT_EQ(c.mapping.validateMapping(4), c.errors) << describe(c.mapping.validateMapping(4));
    }
    // The parse ends with the mapping's errors.
    const auto result = parse("libreoffice_task_agents.xlsx", {.userIdColumn = 9});
    EXPECT_TRUE(result.agentSettings.isEmpty());
    EXPECT_EQ(result.errors, QList<Error>{Error::of(Code::mappingColumnOutOfRange, 1, 9, "9")});
}

TEST_F(TaskAgentImportTest, NamesFoldCaseYoAndWhiteSpace) {
    EXPECT_EQ(normalizeTaskAgentName(QStringLiteral("  АЛЁНА \t Орлова ")), QStringLiteral("алена орлова"));
    EXPECT_EQ(normalizeTaskAgentName(QStringLiteral("Ёж")), QStringLiteral("еж"));
    EXPECT_THROW(Candidate(QStringLiteral("  "), QStringLiteral("Имя")), ArgumentError);
}

TEST_F(TaskAgentImportTest, TheReadersFailuresComeThroughUnchanged) {
    QByteArray rows = "<row><c t=\"inlineStr\"><is><t>ID</t></is></c></row>";
    rows += testing::rows(20001);
    auto future =
        parseClientSupervisorTaskAgentsXlsx(testing::workbookWith(rows), candidates, {.userIdColumn = 0});
    scheduler.flushMicrotasks();
    scheduler.runUntilIdle();
    ASSERT_TRUE(future.hasError());
    try {
        std::rethrow_exception(future.error().exception);
    } catch (const ClientSupervisorXlsxException &e) {
        EXPECT_EQ(e.kind(), ClientSupervisorXlsxFailureKind::tooManyRows);
        EXPECT_EQ(e.message(), QStringLiteral("В XLSX больше 20000 строк данных."));
    }
    // The size check runs before any worker.
    EXPECT_THROW(inspectClientSupervisorTaskAgentsXlsx(QByteArray()), ClientSupervisorXlsxException);
}

}  // namespace
}  // namespace vexo
