#include "client_supervisor/tasks/client_supervisor_task_agent_export.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <limits>
#include <map>

#include "client_supervisor/files/archive/zip_archive.h"
#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "testing/support/qt_printers.h"
#include "testing/support/thrown_errors.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Format = ClientSupervisorTaskAgentFileFormat;
using Kind = ClientSupervisorXlsxFailureKind;
using Projection = ClientSupervisorTaskAgentExportProjection;
using async::testing::FailsWith;

// The agent of the committed goldens; its last call is 09:05 in Berlin.
ClientSupervisorTaskAgentExportRow goldenAgent() {
    return {.name = QStringLiteral("Анна \"Ко\" & <1>"),
            .calls = 12,
            .duration = 7507s,
            .priority = 3,
            .percent = 37.5,
            .lastCall = DateTime::utc(2026, 3, 1, 8, 5, 59)};
}

Projection projectionOf(const QList<QStringList> &rows) {
    Projection projection = buildClientSupervisorTaskAgentExportProjection({});
    projection.rows = rows;
    return projection;
}

QStringList row(const QString &name) {
    return {name, "1", "00:00:01", "0", "", ""};
}

ClientSupervisorTaskWorkbookExportRequest request(Projection projection) {
    return {.projection = std::move(projection)};
}

std::pair<Kind, QString> failureOf(const std::function<void()> &action) {
    try {
        action();
    } catch (const ClientSupervisorXlsxException &error) {
        return {error.kind(), error.message()};
    }
    ADD_FAILURE() << "no failure";
    return {};
}

std::vector<std::pair<QString, QByteArray>> partsOf(const QByteArray &zip) {
    std::vector<std::pair<QString, QByteArray>> parts;
    const ZipArchive archive = ZipArchive::read(zip);
    for (const ZipEntry &entry : archive.entries()) {
        EXPECT_EQ(entry.method, zipDeflated) << entry.name.toStdString();
        BoundedOutput output(1 << 26);
        archive.decode(entry, output);
        parts.emplace_back(entry.name, output.take());
    }
    return parts;
}

QByteArray golden(const QString &name) {
    QFile file(QStringLiteral(VEXO_TEST_FILES_DIR "/data/task_agent_export/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

TEST(TaskAgentExport, ProjectsEveryColumnAsText) {
    const Projection projection = buildClientSupervisorTaskAgentExportProjection(
        {goldenAgent(), {.name = QStringLiteral("Борис"), .calls = 0, .duration = -5s, .priority = 0}});
    EXPECT_EQ(projection.headers,
              (QStringList{"Операторы", "Вызовы", "Длительность", "Приоритет", "%", "Посл. вызов"}));
    ASSERT_EQ(projection.rows.size(), 2);
    EXPECT_EQ(projection.rows[0],
              (QStringList{"Анна \"Ко\" & <1>", "12", "02:05:07", "3", "37.5", "01.03.2026 09:05"}));
    EXPECT_EQ(projection.rows[1], (QStringList{"Борис", "0", "00:00:00", "0", "", ""}));

    for (const auto &[duration, text] :
         std::vector<std::pair<Duration, QString>>{{0s, "00:00:00"},
                                                   {3725s, "01:02:05"},
                                                   {100h, "100:00:00"},
                                                   {-1h, "00:00:00"},
                                                   {Duration(59'999'999), "00:00:59"}}) {
        EXPECT_EQ(clientSupervisorTaskAgentDurationText(duration), text);
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    for (const auto &[percent, text] :
         std::vector<std::pair<std::optional<double>, QString>>{{std::nullopt, ""},
                                                                {nan, ""},
                                                                {infinity, ""},
                                                                {100.0 / 3, "33.3"},
                                                                {0.0, "0.0"},
                                                                {250.0, "250.0"}}) {
        const auto projected = buildClientSupervisorTaskAgentExportProjection({{.percent = percent}});
        EXPECT_EQ(projected.rows[0][4], text);
    }
}

TEST(TaskAgentExport, TheCsvOfOneAgentIsTheByteOrderMarkAndTwoLines) {
    const auto file = encodeClientSupervisorTaskAgentsCsv(
        request(buildClientSupervisorTaskAgentExportProjection({goldenAgent()})));
    EXPECT_EQ(file.bytes(),
              QByteArray("\xEF\xBB\xBF") +
                  QStringLiteral("Операторы,Вызовы,Длительность,Приоритет,%,Посл. вызов\r\n"
                                 "\"Анна \"\"Ко\"\" & <1>\",12,02:05:07,3,37.5,01.03.2026 09:05\r\n")
                      .toUtf8());
    EXPECT_EQ(file.fileName(), QStringLiteral("agent_list.csv"));
    EXPECT_EQ(file.mimeType(), QStringLiteral("text/csv;charset=utf-8"));
    EXPECT_EQ(file.format(), Format::csv);
}

TEST(TaskAgentExport, GuardsFormulasByTheirFirstCharacterAndQuotesSeparators) {
    struct Case {
        const char *cell;
        const char *escaped;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"=a,b", "\"'=a,b\""},
             {"=1+2", "'=1+2"},
             {"+7", "'+7"},
             {"-5", "'-5"},
             {"@user", "'@user"},
             {"\tx", "'\tx"},
             {"\rx", "\"'\rx\""},
             {" -5", " -5"},
             {"\nname", "\"\nname\""},
             {"say \"hi\"", "\"say \"\"hi\"\"\""},
             {"", ""},
             {"Анна", "Анна"},
         }) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(escapeClientSupervisorTaskAgentCsvCell(QString::fromUtf8(c.cell)),
                  QString::fromUtf8(c.escaped));
    }
}

TEST(TaskAgentExport, AOneAgentWorkbookHoldsTheFiveCommittedPartsInOrder) {
    const auto file = encodeClientSupervisorTaskAgentsXlsx(
        request(buildClientSupervisorTaskAgentExportProjection({goldenAgent()})));
    EXPECT_EQ(file.fileName(), QStringLiteral("agent_list.xlsx"));
    EXPECT_EQ(file.mimeType(),
              QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
    const auto parts = partsOf(file.bytes());
    const std::vector<std::pair<QString, QString>> expected = {
        {"[Content_Types].xml", "content_types.xml"}, {"_rels/.rels", "rels.xml"},
        {"xl/workbook.xml", "workbook.xml"},          {"xl/_rels/workbook.xml.rels", "workbook_rels.xml"},
        {"xl/worksheets/sheet1.xml", "sheet1.xml"},
    };
    ASSERT_EQ(parts.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first.toStdString());
        EXPECT_EQ(parts[i].first, expected[i].first);
        EXPECT_EQ(parts[i].second, golden(expected[i].second));
    }
    const QByteArray sheet = parts[4].second;
    EXPECT_TRUE(sheet.contains(R"(<dimension ref="A1:F2"/>)"));
    for (const char *cell : {"A1", "F1", "A2", "F2"})
        EXPECT_TRUE(sheet.contains(QByteArray("<c r=\"") + cell + '"'));
    EXPECT_FALSE(sheet.contains("<c r=\"G"));
    EXPECT_FALSE(sheet.contains("<row r=\"3\""));
}

TEST(TaskAgentExport, AControlCharacterBecomesTheReplacementInTheWorkbookAndStaysInTheCsv) {
    const QString name = QStringLiteral("a") + QChar(0x0001) + QStringLiteral("b");
    const Projection projection = projectionOf({row(name)});
    const QByteArray sheet =
        partsOf(encodeClientSupervisorTaskAgentsXlsx(request(projection)).bytes())[4].second;
    EXPECT_TRUE(sheet.contains(QStringLiteral("a\uFFFDb").toUtf8()));
    EXPECT_FALSE(sheet.contains('\x01'));
    const QByteArray csv = encodeClientSupervisorTaskAgentsCsv(request(projection)).bytes();
    EXPECT_TRUE(
        csv.contains("a\x01"
                     "b,1,"));
    // The workbook writes a formula's text as it is: only the CSV guards it.
    const QByteArray formula =
        partsOf(encodeClientSupervisorTaskAgentsXlsx(request(projectionOf({row("=1+2")}))).bytes())[4].second;
    EXPECT_TRUE(formula.contains(R"(<t xml:space="preserve">=1+2</t>)"));
}

TEST(TaskAgentExport, TwentyThousandRowsPassAndOneMoreFailsInBothFormats) {
    QList<QStringList> rows(20000, row(QStringLiteral("Агент")));
    for (const Format format : {Format::csv, Format::xlsx}) {
        SCOPED_TRACE(clientSupervisorTaskAgentFileFormatName(format).toStdString());
        const auto encode = [format](const Projection &projection) {
            return format == Format::csv ? encodeClientSupervisorTaskAgentsCsv(request(projection))
                                         : encodeClientSupervisorTaskAgentsXlsx(request(projection));
        };
        EXPECT_FALSE(encode(projectionOf(rows)).bytes().isEmpty());
        QList<QStringList> more = rows;
        more.append(row(QStringLiteral("Ещё один")));
        EXPECT_EQ(
            failureOf([&] { encode(projectionOf(more)); }),
            std::make_pair(Kind::tooManyRows, QStringLiteral("Слишком много строк для экспорта: 20001.")));
    }
}

TEST(TaskAgentExport, AFileOfTheLimitPassesAndOneByteMoreFails) {
    const qint64 limit = 10485760;
    const qsizetype base =
        encodeClientSupervisorTaskAgentsCsv(request(projectionOf({row("")}))).bytes().size();
    const QString exact(limit - base, u'a');
    EXPECT_EQ(encodeClientSupervisorTaskAgentsCsv(request(projectionOf({row(exact)}))).bytes().size(), limit);
    const auto tooLarge = std::make_pair(Kind::fileTooLarge,
                                         QStringLiteral("Сформированный файл превышает допустимый размер."));
    EXPECT_EQ(
        failureOf([&] { encodeClientSupervisorTaskAgentsCsv(request(projectionOf({row(exact + u'a')}))); }),
        tooLarge);

    // Text that deflate cannot shrink makes a workbook past the bound.
    QString noise;
    quint32 state = 12345;
    for (int i = 0; i < 7'000'000; ++i) {
        state = state * 1103515245u + 12345u;
        noise += QChar(u'\u4E00' + (state >> 16) % 20000);
    }
    EXPECT_EQ(failureOf([&] { encodeClientSupervisorTaskAgentsXlsx(request(projectionOf({row(noise)}))); }),
              tooLarge);
}

TEST(TaskAgentExport, TheGeneratedFileRefusesAnEmptyNameOrMimeType) {
    const ClientSupervisorTaskAgentGeneratedFile file("x", QStringLiteral("  a.csv "), Format::csv,
                                                      QStringLiteral(" text/csv "));
    EXPECT_EQ(file.fileName(), QStringLiteral("a.csv"));
    EXPECT_EQ(file.mimeType(), QStringLiteral("text/csv"));
    testing::expectArgumentError(
        [] {
            ClientSupervisorTaskAgentGeneratedFile("x", QStringLiteral(" "), Format::csv,
                                                   QStringLiteral("m"));
        },
        QStringLiteral("fileName"), QStringLiteral("Must not be empty."));
    testing::expectArgumentError(
        [] { ClientSupervisorTaskAgentGeneratedFile("x", QStringLiteral("a"), Format::csv, QString()); },
        QStringLiteral("mimeType"), QStringLiteral("Must not be empty."));
}

TEST(TaskAgentExport, EncodesInAWorkerAndAsksToSaveWithTheFormatsExtension) {
    async::FakeScheduler scheduler;
    const Projection projection = buildClientSupervisorTaskAgentExportProjection({goldenAgent()});
    for (const Format format : {Format::xlsx, Format::csv}) {
        auto encoding = encodeClientSupervisorTaskAgentFile(format, projection);
        scheduler.runUntilIdle();
        ASSERT_TRUE(encoding.isCompleted());
        const ClientSupervisorTaskAgentGeneratedFile file = encoding.value();
        const VexoLocalFileSaveRequest save = clientSupervisorTaskAgentSaveRequest(file);
        EXPECT_EQ(save.dialogTitle(), QStringLiteral("Экспорт агентов задачи"));
        EXPECT_EQ(save.fileName(), file.fileName());
        EXPECT_EQ(save.allowedExtensions(), QStringList{clientSupervisorTaskAgentFileFormatName(format)});
        EXPECT_EQ(save.bytes(), file.bytes());
    }

    QList<QStringList> rows(20001, row(QStringLiteral("Агент")));
    auto failing = encodeClientSupervisorTaskAgentFile(Format::csv, projectionOf(rows));
    scheduler.runUntilIdle();
    EXPECT_THAT(failing,
                FailsWith<ClientSupervisorXlsxException>("Слишком много строк для экспорта: 20001."));
}

}  // namespace
}  // namespace vexo
