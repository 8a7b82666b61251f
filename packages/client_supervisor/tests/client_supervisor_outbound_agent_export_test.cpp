#include "client_supervisor/client_supervisor_outbound_agent_export.h"

#include <gtest/gtest.h>

#include <limits>

#include "client_supervisor/files/archive/zip_archive.h"
#include "platform/async/fake_scheduler.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Kind = ClientSupervisorOutboundFileFailureKind;
using Projection = ClientSupervisorOutboundAgentExportProjection;

Projection projectionOf(const QList<QStringList> &rows) {
    Projection projection = buildClientSupervisorOutboundAgentExportProjection({});
    projection.rows = rows;
    return projection;
}

QStringList row(const QString &name) {
    return {name, "1", "2", "3", "4", "5", "6", "01:00:00", "", "00:00:05", "50.0"};
}

std::pair<Kind, QString> failureOf(const std::function<void()> &action) {
    try {
        action();
    } catch (const ClientSupervisorOutboundFileException &error) {
        return {error.kind(), error.message()};
    }
    ADD_FAILURE() << "no failure";
    return {};
}

std::map<QString, QByteArray> partsOf(const QByteArray &zip) {
    std::map<QString, QByteArray> parts;
    const ZipArchive archive = ZipArchive::read(zip);
    for (const ZipEntry &entry : archive.entries()) {
        BoundedOutput output(1 << 26);
        archive.decode(entry, output);
        parts[entry.name] = output.take();
    }
    return parts;
}

TEST(AgentExport, BuildsTheTextsOfEveryColumn) {
    ClientSupervisorOutboundAgentExportRow agent{"Анна", 10,           2,    3,     4, 5, 6,
                                                 3723s,  std::nullopt, -90s, 12.345};
    const Projection projection = buildClientSupervisorOutboundAgentExportProjection({agent});
    ASSERT_EQ(projection.rows.size(), 1);
    EXPECT_EQ(projection.rows[0],
              (QStringList{"Анна", "10", "2", "3", "4", "5", "6", "01:02:03", "", "-00:01:30", "12.3"}));

    const std::vector<std::pair<std::optional<Duration>, QString>> durations = {
        {std::nullopt, ""},        {0s, "00:00:00"},
        {3723s, "01:02:03"},       {100h, "100:00:00"},
        {-90s, "-00:01:30"},       {59'999'999us, "00:00:59"},
        {-999'999us, "-00:00:00"}, {1000h + 59min, "1000:59:00"},
    };
    for (const auto &[duration, text] : durations) EXPECT_EQ(formatExportDuration(duration), text);

    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<std::optional<double>, QString>> percents = {
        {33.333, "33.3"}, {5, "5.0"},    {12.345, "12.3"}, {0.25, "0.3"},   {-0.25, "-0.3"},
        {0.15, "0.1"},    {0.05, "0.1"}, {99.95, "100.0"}, {-0.01, "-0.0"}, {std::nullopt, ""},
        {inf, ""},        {-inf, ""},    {nan, ""},
    };
    for (const auto &[percent, text] : percents) {
        EXPECT_EQ(formatExportPercent(percent), text) << (percent ? *percent : -1);
    }
}

TEST(AgentExport, CsvGuardsFormulasAndQuotes) {
    const std::vector<std::pair<QString, QString>> cells = {
        {"", ""},
        {"Анна", "Анна"},
        {"=SUM(A1)", "'=SUM(A1)"},
        {" -5", "' -5"},
        {"+7 900", "'+7 900"},
        {"@user", "'@user"},
        {"-00:01:30", "'-00:01:30"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\nname", "\"'\nname\""},
        {"\tname", "'\tname"},
        {"   ", "   "},
        {"a\r\nb", "\"a\r\nb\""},
        {"x=1", "x=1"},
    };
    for (const auto &[text, csv] : cells) EXPECT_EQ(escapeCsvCell(text), csv) << text.toStdString();

    const QByteArray empty = encodeClientSupervisorOutboundAgentsCsv(projectionOf({}));
    EXPECT_EQ(empty,
              QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("Операторы,Вызовы,,,,,,Длительность,90 перц.,"
                                                             "Ожидание,%\r\n,успешные,сброшенные,короткие,"
                                                             "неудачные,перевод,консультация,,,,\r\n")
                                               .toUtf8());
    const QByteArray one = encodeClientSupervisorOutboundAgentsCsv(projectionOf({row("=SUM(A1)")}));
    EXPECT_TRUE(one.endsWith("'=SUM(A1),1,2,3,4,5,6,01:00:00,,00:00:05,50.0\r\n"));
}

TEST(AgentExport, XlsxIsAFixedPackageOfInlineStrings) {
    const QByteArray package = encodeClientSupervisorOutboundAgentsXlsx(projectionOf({}));
    const auto parts = partsOf(package);
    std::vector<QString> names;
    const ZipArchive archive = ZipArchive::read(package);
    for (const ZipEntry &entry : archive.entries()) {
        names.push_back(entry.name);
    }
    EXPECT_EQ(names, (std::vector<QString>{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                                           "xl/_rels/workbook.xml.rels", "xl/worksheets/sheet1.xml"}));
    const QByteArray declaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
    EXPECT_EQ(parts.at("_rels/.rels"),
              declaration +
                  R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                  R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/)"
                  R"(relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)");
    EXPECT_EQ(
        parts.at("xl/workbook.xml"),
        declaration + QString::fromUtf8(
                          R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                          R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
                          R"(<sheets><sheet name="Агенты" sheetId="1" r:id="rId1"/></sheets></workbook>)")
                          .toUtf8());
    EXPECT_EQ(
        parts.at("[Content_Types].xml"),
        declaration +
            R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
            R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
            R"(<Default Extension="xml" ContentType="application/xml"/>)"
            R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.)"
            R"(spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType=")"
            R"(application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>)");

    const QByteArray sheet = parts.at("xl/worksheets/sheet1.xml");
    EXPECT_TRUE(sheet.startsWith(declaration +
                                 R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/)"
                                 R"(2006/main"><dimension ref="A1:K2"/><sheetData><row r="1">)"
                                 R"(<c r="A1" t="inlineStr"><is><t xml:space="preserve">)"))
        << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(R"(<c r="C1" t="inlineStr"><is><t xml:space="preserve"/></is></c>)"));
    EXPECT_TRUE(sheet.endsWith(
        R"(</row></sheetData><mergeCells count="6"><mergeCell ref="A1:A2"/><mergeCell )"
        R"(ref="B1:G1"/><mergeCell ref="H1:H2"/><mergeCell ref="I1:I2"/><mergeCell ref="J1:J2"/>)"
        R"(<mergeCell ref="K1:K2"/></mergeCells></worksheet>)"));

    const QString loneSurrogate = QString(QChar(0xD83D));
    const QByteArray cells =
        agentWorksheetXml(projectionOf({row("=SUM(A1)"), row(QString::fromUtf8("\x01<b>&\"'")),
                                        row(loneSurrogate + QString::fromUtf8("😀\uFFFE"))}));
    EXPECT_TRUE(cells.contains(R"(<dimension ref="A1:K5"/>)"));
    EXPECT_TRUE(
        cells.contains(R"(<c r="A3" t="inlineStr"><is><t xml:space="preserve">=SUM(A1)</t></is></c>)"));
    EXPECT_TRUE(
        cells.contains(QString::fromUtf8("<t xml:space=\"preserve\">\uFFFD&lt;b&gt;&amp;\"'</t>").toUtf8()));
    EXPECT_TRUE(cells.contains(QString::fromUtf8("<t xml:space=\"preserve\">\uFFFD😀\uFFFD</t>").toUtf8()));
    EXPECT_TRUE(
        cells.contains(R"(<c r="K5" t="inlineStr"><is><t xml:space="preserve">50.0</t></is></c></row>)"));

    EXPECT_EQ(encodeClientSupervisorOutboundAgentsXlsx(projectionOf({row("a")})),
              encodeClientSupervisorOutboundAgentsXlsx(projectionOf({row("a")})));
}

TEST(AgentExport, EncodersKeepToTheLimits) {
    const QString tooMany = QString::fromUtf8("Слишком много строк для экспорта: 20001.");
    const QList<QStringList> rows(20001, row("a"));
    const QString tooLong = QString::fromUtf8("Ячейка XLSX превышает лимит 32767 символов.");
    ClientSupervisorOutboundFileLimits small;
    small.maxExpandedBytes = 260;  // the headers take 192 bytes
    ClientSupervisorOutboundFileLimits tiny;
    tiny.maxFileBytes = 300;
    const QString emoji = QString::fromUtf8("😀");
    for (const auto encode :
         {&encodeClientSupervisorOutboundAgentsCsv, &encodeClientSupervisorOutboundAgentsXlsx}) {
        EXPECT_EQ(failureOf([&] { encode(projectionOf(rows), {}); }), std::pair(Kind::tooManyRows, tooMany));
        EXPECT_EQ(failureOf([&] { encode(projectionOf({row(QString(32768, u'x'))}), {}); }),
                  std::pair(Kind::cellTooLarge, tooLong));
        EXPECT_NO_THROW(encode(projectionOf({row(emoji.repeated(32767))}), {}));
        EXPECT_EQ(failureOf([&] { encode(projectionOf({row(QString(100, u'x'))}), small); }),
                  std::pair(Kind::expandedDataTooLarge,
                            QString::fromUtf8("Данные экспорта превышают допустимый размер.")));
        EXPECT_NO_THROW(encode(projectionOf({row(QString(20, u'x'))}), small));
        EXPECT_EQ(failureOf([&] { encode(projectionOf(QList<QStringList>(30, row("abc"))), tiny); }),
                  std::pair(Kind::fileTooLarge,
                            QString::fromUtf8("Сформированный файл превышает допустимый размер.")));
    }
    EXPECT_EQ(encodeClientSupervisorOutboundAgentsCsv(projectionOf(QList<QStringList>(20000, row("a"))))
                  .count("\r\n"),
              20002);
}

TEST(AgentExport, FileNamesSuitEverySaveDialog) {
    const QString long150 = QString(148, u'ж') + QString::fromUtf8("😀");
    const std::vector<std::tuple<QString, QString, QString>> names = {
        {"Кампания: март", "csv", "Кампания_ март.csv"},
        {"report.CSV", "csv", "report.csv"},
        {"report.csv.csv", "csv", "report.csv.csv"},
        {"report.xlsx", "csv", "report.xlsx.csv"},
        {"con.txt", "csv", "_con.txt.csv"},
        {"nul", "csv", "_nul.csv"},
        {"COM1", "xlsx", "_COM1.xlsx"},
        {"console", "csv", "console.csv"},
        {"com0", "csv", "com0.csv"},
        {"", "csv", "outbound_agents.csv"},
        {" . . ", "xlsx", "outbound_agents.xlsx"},
        {"итоги. . ", "csv", "итоги.csv"},
        {"a/b\\c*d?e\"f<g>h|i\tj", "csv", "a_b_c_d_e_f_g_h_i_j.csv"},
        {QString(150, u'x'), "csv", QString(100, u'x') + ".csv"},
        {long150.left(99) + QString::fromUtf8("😀") + "tail", "csv",
         long150.left(99) + QString::fromUtf8("😀") + ".csv"},
        {long150.left(99) + QString::fromUtf8("😀😀"), "csv",
         long150.left(99) + QString::fromUtf8("😀") + ".csv"},
    };
    for (const auto &[name, extension, expected] : names) {
        EXPECT_EQ(sanitizeExportFileName(name, extension), expected) << name.toStdString();
    }
}

TEST(AgentExport, SaveRequestsEncodeInAWorker) {
    async::FakeScheduler scheduler;
    const Projection projection = projectionOf({row("Анна")});
    auto csv = exportCampaignAgentsCsv(projection, "Кампания: март_agents.csv");
    auto xlsx =
        createClientSupervisorOutboundAgentsXlsxSaveRequest(projection, "Экспорт агентов группы", "g.XLSX");
    auto tooLarge = exportCampaignAgentsXlsx(projectionOf({row(QString(40000, u'x'))}), "big");
    auto untitled = createClientSupervisorOutboundAgentsCsvSaveRequest(projection, "  ", "a");
    EXPECT_FALSE(csv.isCompleted());
    scheduler.runUntilIdle();

    EXPECT_EQ(csv.value().dialogTitle(), QString::fromUtf8("Экспорт агентов кампании"));
    EXPECT_EQ(csv.value().fileName(), QString::fromUtf8("Кампания_ март_agents.csv"));
    EXPECT_EQ(csv.value().allowedExtensions(), QStringList{"csv"});
    EXPECT_EQ(csv.value().bytes(), encodeClientSupervisorOutboundAgentsCsv(projection));
    EXPECT_EQ(xlsx.value().fileName(), "g.xlsx");
    EXPECT_EQ(xlsx.value().allowedExtensions(), QStringList{"xlsx"});
    EXPECT_EQ(xlsx.value().bytes(), encodeClientSupervisorOutboundAgentsXlsx(projection));
    ASSERT_TRUE(tooLarge.hasError());
    EXPECT_EQ(failureOf([&] { std::rethrow_exception(tooLarge.error().exception); }).first,
              Kind::cellTooLarge);
    ASSERT_TRUE(untitled.hasError());
    EXPECT_THROW(std::rethrow_exception(untitled.error().exception), ArgumentError);
}

TEST(AgentExport, MapsRowsInSlicesWithASchedulerTurnBetween) {
    async::FakeScheduler scheduler;
    QList<int> source(20000);
    for (int i = 0; i < source.size(); ++i) source[i] = i;
    int mapped = 0;
    auto projection = prepareCampaignAgentExportProjection(source, [&mapped](int value) {
        ++mapped;
        ClientSupervisorOutboundAgentExportRow agent;
        agent.displayName = QString::number(value);
        agent.callsSuccessful = value;
        return agent;
    });
    EXPECT_EQ(mapped, 0);  // nothing before the end of the current frame

    // A probe that takes one turn of its own after each of the export's turns records how far it got.
    QList<int> seen;
    std::vector<async::Timer> turns;
    std::function<void()> probe = [&] {
        seen.append(mapped);
        if (!projection.isCompleted()) turns.push_back(scheduler.schedule(0ms, probe));
    };
    turns.push_back(scheduler.schedule(0ms, probe));
    scheduler.runUntilIdle();

    ASSERT_TRUE(projection.isCompleted());
    ASSERT_EQ(projection.value().rows.size(), 20000);
    EXPECT_EQ(projection.value().rows[19999][0], "19999");
    EXPECT_EQ(projection.value().rows[300][1], "300");
    seen.removeAll(0);
    QList<int> slices;
    for (int i = 0; i < seen.size(); ++i) {
        if (i == 0 || seen[i] != seen[i - 1]) slices.append(seen[i]);
    }
    ASSERT_EQ(slices.size(), 79);
    for (int i = 0; i < slices.size(); ++i) EXPECT_EQ(slices[i], std::min(20000, 256 * (i + 1)));

    EXPECT_EQ(failureOf([&] {
                  (void)prepareCampaignAgentExportProjection(QList<int>(20001), [&mapped](int) {
                      ++mapped;
                      return ClientSupervisorOutboundAgentExportRow{};
                  });
              }),
              std::pair(Kind::tooManyRows, QString::fromUtf8("Слишком много строк для экспорта: 20001.")));
    EXPECT_EQ(mapped, 20000);
}

}  // namespace
}  // namespace vexo
