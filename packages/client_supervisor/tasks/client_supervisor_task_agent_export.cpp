#include "client_supervisor/tasks/client_supervisor_task_agent_export.h"

#include <algorithm>

#include "client_supervisor/client_supervisor_outbound_agent_export.h"
#include "client_supervisor/files/archive/zip_writer.h"
#include "platform/async/background.h"
#include "platform/errors/errors.h"
#include "platform/text/text.h"

namespace vexo {
namespace {

using Format = ClientSupervisorTaskAgentFileFormat;
using Kind = ClientSupervisorXlsxFailureKind;

const char *const headerTexts[] = {"Операторы", "Вызовы", "Длительность", "Приоритет", "%", "Посл. вызов"};

const QString csvFileName = QStringLiteral("agent_list.csv");
const QString csvMimeType = QStringLiteral("text/csv;charset=utf-8");
const QString xlsxFileName = QStringLiteral("agent_list.xlsx");
const QString xlsxMimeType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");

constexpr char declaration[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
constexpr char mainNamespace[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr char officeRelationships[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

QString twoDigits(qint64 value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

void ensureRowCount(const ClientSupervisorTaskWorkbookExportRequest &request) {
    const qsizetype rows = request.projection.rows.size();
    if (rows > request.limits.maxRows) {
        throw ClientSupervisorXlsxException(
            Kind::tooManyRows, QStringLiteral("Слишком много строк для экспорта: %1.").arg(rows));
    }
}

void ensureFileSize(const QByteArray &bytes, const ClientSupervisorXlsxLimits &limits) {
    if (bytes.size() > limits.maxFileBytes) {
        throw ClientSupervisorXlsxException(
            Kind::fileTooLarge, QStringLiteral("Сформированный файл превышает допустимый размер."));
    }
}

// 1 = A, 26 = Z, 27 = AA.
QByteArray columnLetters(int column) {
    QByteArray letters;
    for (int n = column; n > 0; n = (n - 1) / 26) letters.prepend(char('A' + (n - 1) % 26));
    return letters;
}

QByteArray contentTypesXml() {
    return QByteArray(declaration) +
           R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
           R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
           R"(<Default Extension="xml" ContentType="application/xml"/>)"
           R"(<Override PartName="/xl/workbook.xml" )"
           R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
           R"(<Override PartName="/xl/worksheets/sheet1.xml" )"
           R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
           R"(</Types>)";
}

QByteArray relationshipsXml(const char *type, const char *target) {
    return QByteArray(declaration) +
           R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)" +
           R"(<Relationship Id="rId1" Type=")" + officeRelationships + '/' + type + R"(" Target=")" + target +
           R"("/></Relationships>)";
}

QByteArray workbookXml() {
    return QByteArray(declaration) + R"(<workbook xmlns=")" + mainNamespace + R"(" xmlns:r=")" +
           officeRelationships + R"(">)" + R"(<sheets><sheet name=")" + QStringLiteral("Агенты").toUtf8() +
           R"(" sheetId="1" r:id="rId1"/></sheets></workbook>)";
}

void appendRow(QByteArray &xml, qsizetype line, const QStringList &cells) {
    const QByteArray number = QByteArray::number(line);
    xml += R"(<row r=")" + number + R"(">)";
    for (qsizetype i = 0; i < cells.size(); ++i) {
        xml += R"(<c r=")" + columnLetters(int(i) + 1) + number +
               R"(" t="inlineStr"><is><t xml:space="preserve">)";
        xml += escapeXmlText(cells[i]).toUtf8();
        xml += "</t></is></c>";
    }
    xml += "</row>";
}

QByteArray worksheetXml(const ClientSupervisorTaskAgentExportProjection &projection) {
    const qsizetype lines = projection.rows.size() + 1;
    QByteArray xml = QByteArray(declaration) + R"(<worksheet xmlns=")" + mainNamespace + R"(">)";
    xml += R"(<dimension ref="A1:)" + columnLetters(int(projection.headers.size())) +
           QByteArray::number(lines) + R"("/>)";
    xml += "<sheetData>";
    appendRow(xml, 1, projection.headers);
    for (qsizetype i = 0; i < projection.rows.size(); ++i) appendRow(xml, i + 2, projection.rows[i]);
    xml += "</sheetData></worksheet>";
    return xml;
}

}  // namespace

QString clientSupervisorTaskAgentFileFormatName(ClientSupervisorTaskAgentFileFormat format) {
    return format == Format::xlsx ? QStringLiteral("xlsx") : QStringLiteral("csv");
}

QString clientSupervisorTaskAgentDurationText(Duration duration) {
    const qint64 seconds = std::max<qint64>(duration.count(), 0) / 1'000'000;
    return twoDigits(seconds / 3600) + QLatin1Char(':') + twoDigits(seconds / 60 % 60) + QLatin1Char(':') +
           twoDigits(seconds % 60);
}

QString clientSupervisorTaskAgentLastCallText(const DateTime &lastCall) {
    const DateTime local = lastCall.toLocal();
    return twoDigits(local.day()) + QLatin1Char('.') + twoDigits(local.month()) + QLatin1Char('.') +
           QString::number(local.year()) + QLatin1Char(' ') + twoDigits(local.hour()) + QLatin1Char(':') +
           twoDigits(local.minute());
}

ClientSupervisorTaskAgentExportProjection buildClientSupervisorTaskAgentExportProjection(
    const QList<ClientSupervisorTaskAgentExportRow> &rows) {
    ClientSupervisorTaskAgentExportProjection projection;
    for (const char *header : headerTexts) projection.headers.append(QString::fromUtf8(header));
    projection.rows.reserve(rows.size());
    for (const ClientSupervisorTaskAgentExportRow &row : rows) {
        projection.rows.append(
            {row.name, QString::number(row.calls), clientSupervisorTaskAgentDurationText(row.duration),
             QString::number(row.priority), formatExportPercent(row.percent),
             row.lastCall ? clientSupervisorTaskAgentLastCallText(*row.lastCall) : QString()});
    }
    return projection;
}

ClientSupervisorTaskAgentGeneratedFile::ClientSupervisorTaskAgentGeneratedFile(
    QByteArray bytes, const QString &fileName, ClientSupervisorTaskAgentFileFormat format,
    const QString &mimeType)
    : bytes_(std::move(bytes)),
      fileName_(text::trim(fileName)),
      format_(format),
      mimeType_(text::trim(mimeType)) {
    const QString empty = QStringLiteral("Must not be empty.");
    if (fileName_.isEmpty()) throw ArgumentError(empty, QStringLiteral("fileName"));
    if (mimeType_.isEmpty()) throw ArgumentError(empty, QStringLiteral("mimeType"));
}

QString escapeClientSupervisorTaskAgentCsvCell(const QString &text) {
    QString cell = text;
    // Only the first character counts: " -5" stays a number's text, not a formula.
    if (!cell.isEmpty() && QStringView(u"\t\r+-=@").contains(cell.front())) cell.prepend(u'\'');
    if (!cell.contains(u',') && !cell.contains(u'"') && !cell.contains(u'\r') && !cell.contains(u'\n'))
        return cell;
    cell.replace(u'"', QStringLiteral("\"\""));
    return u'"' + cell + u'"';
}

ClientSupervisorTaskAgentGeneratedFile encodeClientSupervisorTaskAgentsCsv(
    const ClientSupervisorTaskWorkbookExportRequest &request) {
    ensureRowCount(request);
    QByteArray bytes("\xEF\xBB\xBF");
    const auto line = [&](const QStringList &cells) {
        QString text;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i > 0) text += u',';
            text += escapeClientSupervisorTaskAgentCsvCell(cells[i]);
        }
        text += QStringLiteral("\r\n");
        bytes += text.toUtf8();
        // A file past the bound fails as soon as it is, not after the rest is encoded too.
        ensureFileSize(bytes, request.limits);
    };
    line(request.projection.headers);
    for (const QStringList &row : request.projection.rows) line(row);
    return ClientSupervisorTaskAgentGeneratedFile(std::move(bytes), csvFileName, Format::csv, csvMimeType);
}

QList<ClientSupervisorTaskWorkbookPart> clientSupervisorTaskWorkbookParts(
    const ClientSupervisorTaskAgentExportProjection &projection) {
    return {
        {"[Content_Types].xml", contentTypesXml()},
        {"_rels/.rels", relationshipsXml("officeDocument", "xl/workbook.xml")},
        {"xl/workbook.xml", workbookXml()},
        {"xl/_rels/workbook.xml.rels", relationshipsXml("worksheet", "worksheets/sheet1.xml")},
        {"xl/worksheets/sheet1.xml", worksheetXml(projection)},
    };
}

ClientSupervisorTaskAgentGeneratedFile encodeClientSupervisorTaskAgentsXlsx(
    const ClientSupervisorTaskWorkbookExportRequest &request) {
    ensureRowCount(request);
    std::vector<ZipWriterEntry> entries;
    for (ClientSupervisorTaskWorkbookPart &part : clientSupervisorTaskWorkbookParts(request.projection))
        entries.push_back({std::move(part.name), std::move(part.xml)});
    QByteArray bytes = writeZipArchive(entries);
    ensureFileSize(bytes, request.limits);
    return ClientSupervisorTaskAgentGeneratedFile(std::move(bytes), xlsxFileName, Format::xlsx, xlsxMimeType);
}

async::Future<ClientSupervisorTaskAgentGeneratedFile> encodeClientSupervisorTaskAgentFile(
    ClientSupervisorTaskAgentFileFormat format, ClientSupervisorTaskAgentExportProjection projection) {
    return async::runInBackground(
        [request = ClientSupervisorTaskWorkbookExportRequest{std::move(projection)}, format] {
            return format == Format::xlsx ? encodeClientSupervisorTaskAgentsXlsx(request)
                                          : encodeClientSupervisorTaskAgentsCsv(request);
        },
        QStringLiteral("task agent export"));
}

VexoLocalFileSaveRequest clientSupervisorTaskAgentSaveRequest(
    const ClientSupervisorTaskAgentGeneratedFile &file) {
    return VexoLocalFileSaveRequest(QStringLiteral("Экспорт агентов задачи"), file.fileName(),
                                    file.mimeType(), {clientSupervisorTaskAgentFileFormatName(file.format())},
                                    file.bytes());
}

}  // namespace vexo
