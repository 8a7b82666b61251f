#include "client_supervisor/client_supervisor_outbound_agent_export.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "client_supervisor/files/archive/zip_writer.h"
#include "platform/text/text.h"

namespace vexo {
namespace {

using Kind = ClientSupervisorOutboundFileFailureKind;

const char *const headerTopTexts[] = {"Операторы", "Вызовы",       "",         "",         "", "",
                                      "",          "Длительность", "90 перц.", "Ожидание", "%"};
const char *const headerBottomTexts[] = {
    "", "успешные", "сброшенные", "короткие", "неудачные", "перевод", "консультация", "", "", "", ""};
const char *const mergedRanges[] = {"A1:A2", "B1:G1", "H1:H2", "I1:I2", "J1:J2", "K1:K2"};
constexpr int exportColumns = 11;

QStringList texts(const char *const (&items)[exportColumns]) {
    QStringList list;
    for (const char *item : items) list.append(QString::fromUtf8(item));
    return list;
}

[[noreturn]] void fileTooLarge() {
    throw ClientSupervisorOutboundFileException(
        Kind::fileTooLarge, QString::fromUtf8("Сформированный файл превышает допустимый размер."));
}

// UTF-8 bytes of a text as it is encoded: an unpaired surrogate as U+FFFD, three bytes.
qint64 utf8Length(const QString &text) {
    qint64 length = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            length += 1;
        } else if (unit < 0x800) {
            length += 2;
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            length += 4;
            ++i;
        } else {
            length += 3;
        }
    }
    return length;
}

bool allowedInXml(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

QString columnLetters(int column) {  // 1 = A, 26 = Z, 27 = AA
    QString letters;
    for (int n = column; n > 0; n = (n - 1) / 26) letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

// Writes XML as the package needs it, byte for byte: no white space between elements, attributes
// in the order given, empty elements self-closed.
class XlsxXmlWriter {
public:
    XlsxXmlWriter() { out_ += R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"; }

    void start(const char *name, std::initializer_list<std::pair<const char *, QString>> attributes = {}) {
        closeStartTag();
        out_ += '<';
        out_ += name;
        for (const auto &[key, value] : attributes) {
            out_ += ' ';
            out_ += key;
            out_ += "=\"";
            out_ += escapeAttribute(value).toUtf8();
            out_ += '"';
        }
        open_.push_back(name);
        startTagOpen_ = true;
    }

    void text(const QString &text) {
        if (text.isEmpty()) return;
        closeStartTag();
        out_ += escapeXmlText(text).toUtf8();
    }

    void end() {
        if (startTagOpen_) {
            out_ += "/>";
            startTagOpen_ = false;
        } else {
            out_ += "</";
            out_ += open_.back();
            out_ += '>';
        }
        open_.pop_back();
    }

    void element(const char *name, std::initializer_list<std::pair<const char *, QString>> attributes) {
        start(name, attributes);
        end();
    }

    QByteArray take() { return std::move(out_); }

private:
    void closeStartTag() {
        if (startTagOpen_) out_ += '>';
        startTagOpen_ = false;
    }

    static QString escapeAttribute(const QString &value) {
        QString escaped = escapeXmlText(value);
        escaped.replace(u'"', QStringLiteral("&quot;"));
        return escaped;
    }

    QByteArray out_;
    std::vector<const char *> open_;
    bool startTagOpen_ = false;
};

const char *const mainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char *const relationshipsNamespace = "http://schemas.openxmlformats.org/package/2006/relationships";
const char *const officeRelationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

QString latin(const char *text) {
    return QString::fromLatin1(text);
}

QByteArray contentTypesXml() {
    XlsxXmlWriter xml;
    xml.start("Types", {{"xmlns", latin("http://schemas.openxmlformats.org/package/2006/content-types")}});
    xml.element("Default",
                {{"Extension", latin("rels")},
                 {"ContentType", latin("application/vnd.openxmlformats-package.relationships+xml")}});
    xml.element("Default", {{"Extension", latin("xml")}, {"ContentType", latin("application/xml")}});
    xml.element("Override",
                {{"PartName", latin("/xl/workbook.xml")},
                 {"ContentType",
                  latin("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml")}});
    xml.element("Override",
                {{"PartName", latin("/xl/worksheets/sheet1.xml")},
                 {"ContentType",
                  latin("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml")}});
    xml.end();
    return xml.take();
}

QByteArray relationshipXml(const char *type, const char *target) {
    XlsxXmlWriter xml;
    xml.start("Relationships", {{"xmlns", latin(relationshipsNamespace)}});
    xml.element("Relationship", {{"Id", latin("rId1")},
                                 {"Type", latin(officeRelationships) + u'/' + latin(type)},
                                 {"Target", latin(target)}});
    xml.end();
    return xml.take();
}

QByteArray workbookXml() {
    XlsxXmlWriter xml;
    xml.start("workbook", {{"xmlns", latin(mainNamespace)}, {"xmlns:r", latin(officeRelationships)}});
    xml.start("sheets");
    xml.element("sheet",
                {{"name", QString::fromUtf8("Агенты")}, {"sheetId", latin("1")}, {"r:id", latin("rId1")}});
    xml.end();
    xml.end();
    return xml.take();
}

void writeInlineStringRow(XlsxXmlWriter &xml, qsizetype rowNumber, const QStringList &cells) {
    const QString number = QString::number(rowNumber);
    xml.start("row", {{"r", number}});
    for (qsizetype i = 0; i < cells.size(); ++i) {
        xml.start("c", {{"r", columnLetters(int(i) + 1) + number}, {"t", latin("inlineStr")}});
        xml.start("is");
        xml.start("t", {{"xml:space", latin("preserve")}});
        xml.text(cells[i]);
        xml.end();
        xml.end();
        xml.end();
    }
    xml.end();
}

QString fixedOneDecimal(double value) {
    // printf rounds the exact binary value, but sends a tie to the even digit. Ties at the first
    // decimal are exact (k/4 with k odd): one step away from zero makes them round away from zero,
    // and a step of one unit in the last place crosses no other rounding boundary.
    if (std::fmod(std::fabs(value * 4), 2.0) == 1.0) {
        value = std::nextafter(value, value > 0 ? HUGE_VAL : -HUGE_VAL);
    }
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return QString::fromLatin1(buffer);
}

}  // namespace

void ensureAgentExportRowCount(qsizetype rows, const ClientSupervisorOutboundFileLimits &limits) {
    if (rows > limits.maxRows) {
        throw ClientSupervisorOutboundFileException(
            Kind::tooManyRows, QString::fromUtf8("Слишком много строк для экспорта: %1.").arg(rows));
    }
}

QString formatExportDuration(const std::optional<Duration> &duration) {
    if (!duration) return {};
    const qint64 micros = duration->count();
    const quint64 seconds = (micros < 0 ? quint64(0) - quint64(micros) : quint64(micros)) / 1000000u;
    return QStringLiteral("%1%2:%3:%4")
        .arg(micros < 0 ? QStringLiteral("-") : QString())
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString formatExportPercent(const std::optional<double> &percent) {
    if (!percent || !std::isfinite(*percent)) return {};
    return fixedOneDecimal(*percent);
}

ClientSupervisorOutboundAgentExportProjection buildClientSupervisorOutboundAgentExportProjection(
    const QList<ClientSupervisorOutboundAgentExportRow> &rows) {
    ClientSupervisorOutboundAgentExportProjection projection{
        texts(headerTopTexts), texts(headerBottomTexts), {}};
    projection.rows.reserve(rows.size());
    for (const ClientSupervisorOutboundAgentExportRow &row : rows) {
        projection.rows.append(
            {row.displayName, QString::number(row.callsSuccessful), QString::number(row.callsCanceled),
             QString::number(row.callsShort), QString::number(row.callsUnsuccessful),
             QString::number(row.callsTransferCompleted), QString::number(row.callsTransferAccepted),
             formatExportDuration(row.durationTotal), formatExportDuration(row.durationP90),
             formatExportDuration(row.waitingMedian), formatExportPercent(row.percent)});
    }
    return projection;
}

void ensureAgentExportWithinLimits(const ClientSupervisorOutboundAgentExportProjection &projection,
                                   const ClientSupervisorOutboundFileLimits &limits) {
    ensureAgentExportRowCount(projection.rows.size(), limits);
    qint64 total = 0;
    const auto check = [&](const QStringList &cells) {
        for (const QString &cell : cells) {
            if (text::codePointLength(cell) > limits.maxCellCharacters) {
                throw ClientSupervisorOutboundFileException(
                    Kind::cellTooLarge, QString::fromUtf8("Ячейка XLSX превышает лимит %1 символов.")
                                            .arg(limits.maxCellCharacters));
            }
            total += utf8Length(cell);
            if (total > limits.maxExpandedBytes) {
                throw ClientSupervisorOutboundFileException(
                    Kind::expandedDataTooLarge,
                    QString::fromUtf8("Данные экспорта превышают допустимый размер."));
            }
        }
    };
    check(projection.headerTop);
    check(projection.headerBottom);
    for (const QStringList &row : projection.rows) check(row);
}

QString guardCsvFormula(const QString &text) {
    if (text.isEmpty()) return text;
    const QString trimmed = text::trimLeft(text);
    if (trimmed.isEmpty()) return text;
    const QChar first = trimmed.front();
    if (first == u'+' || first == u'-' || first == u'=' || first == u'@') return u'\'' + text;
    const QChar lead = text.front();
    if (lead == u'\t' || lead == u'\n' || lead == u'\r') return u'\'' + text;
    return text;
}

QString escapeCsvCell(const QString &text) {
    QString guarded = guardCsvFormula(text);
    if (!guarded.contains(u',') && !guarded.contains(u'"') && !guarded.contains(u'\r') &&
        !guarded.contains(u'\n')) {
        return guarded;
    }
    guarded.replace(u'"', QStringLiteral("\"\""));
    return u'"' + guarded + u'"';
}

QString escapeXmlText(const QString &text) {
    const bool plain = std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c.unicode() >= 0x20 && c.unicode() < 0xD800 && c != u'&' && c != u'<' && c != u'>') ||
               c == u'\t' || c == u'\n' || c == u'\r' || (c.unicode() >= 0xE000 && c.unicode() <= 0xFFFD);
    });
    if (plain) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += unit;
            out += text[++i];
            continue;
        }
        const char32_t c = unit.isSurrogate() ? char32_t(0xD800) : char32_t(unit.unicode());
        if (!allowedInXml(c)) {
            out += QChar(0xFFFD);
        } else if (unit == u'&') {
            out += QStringLiteral("&amp;");
        } else if (unit == u'<') {
            out += QStringLiteral("&lt;");
        } else if (unit == u'>') {
            out += QStringLiteral("&gt;");
        } else {
            out += unit;
        }
    }
    return out;
}

QByteArray encodeClientSupervisorOutboundAgentsCsv(
    const ClientSupervisorOutboundAgentExportProjection &projection,
    const ClientSupervisorOutboundFileLimits &limits) {
    ensureAgentExportWithinLimits(projection, limits);
    QByteArray out("\xEF\xBB\xBF");
    const auto line = [&](const QStringList &cells) {
        QString text;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i > 0) text += u',';
            text += escapeCsvCell(cells[i]);
        }
        text += QStringLiteral("\r\n");
        out += text.toUtf8();
        if (out.size() > limits.maxFileBytes) fileTooLarge();
    };
    line(projection.headerTop);
    line(projection.headerBottom);
    for (const QStringList &row : projection.rows) line(row);
    return out;
}

QByteArray agentWorksheetXml(const ClientSupervisorOutboundAgentExportProjection &projection) {
    XlsxXmlWriter xml;
    xml.start("worksheet", {{"xmlns", latin(mainNamespace)}});
    xml.element("dimension", {{"ref", QStringLiteral("A1:K%1").arg(projection.rows.size() + 2)}});
    xml.start("sheetData");
    writeInlineStringRow(xml, 1, projection.headerTop);
    writeInlineStringRow(xml, 2, projection.headerBottom);
    for (qsizetype i = 0; i < projection.rows.size(); ++i)
        writeInlineStringRow(xml, i + 3, projection.rows[i]);
    xml.end();
    xml.start("mergeCells", {{"count", QString::number(std::size(mergedRanges))}});
    for (const char *range : mergedRanges) xml.element("mergeCell", {{"ref", latin(range)}});
    xml.end();
    xml.end();
    return xml.take();
}

QByteArray encodeClientSupervisorOutboundAgentsXlsx(
    const ClientSupervisorOutboundAgentExportProjection &projection,
    const ClientSupervisorOutboundFileLimits &limits) {
    ensureAgentExportWithinLimits(projection, limits);
    const QByteArray package = writeZipArchive({
        {"[Content_Types].xml", contentTypesXml()},
        {"_rels/.rels", relationshipXml("officeDocument", "xl/workbook.xml")},
        {"xl/workbook.xml", workbookXml()},
        {"xl/_rels/workbook.xml.rels", relationshipXml("worksheet", "worksheets/sheet1.xml")},
        {"xl/worksheets/sheet1.xml", agentWorksheetXml(projection)},
    });
    if (package.size() > limits.maxFileBytes) fileTooLarge();
    return package;
}

QString sanitizeExportFileName(const QString &name, const QString &extension) {
    QString result = text::trim(name);
    for (QChar &c : result) {
        if (c.unicode() < 0x20 || QStringView(u"\\/:*?\"<>|").contains(c)) c = u'_';
    }
    const QString suffix = u'.' + extension;
    if (result.endsWith(suffix, Qt::CaseInsensitive)) result.chop(suffix.size());
    while (!result.isEmpty() && (result.back() == u'.' || result.back() == u' ')) result.chop(1);
    if (result.isEmpty()) result = QStringLiteral("outbound_agents");
    thread_local static const QRegularExpression reserved(
        QStringLiteral("\\A(?:con|prn|aux|nul|com[1-9]|lpt[1-9])(?:\\.|\\z)"),
        QRegularExpression::CaseInsensitiveOption);
    if (reserved.match(result).hasMatch()) result.prepend(u'_');
    qsizetype cut = 0;
    for (int points = 0; cut < result.size() && points < 100; ++points) {
        cut += result[cut].isHighSurrogate() && cut + 1 < result.size() && result[cut + 1].isLowSurrogate()
                   ? 2
                   : 1;
    }
    result.truncate(cut);
    return result + suffix;
}

namespace {

struct AgentExportRequest {
    ClientSupervisorOutboundAgentExportProjection projection;
    ClientSupervisorOutboundFileLimits limits;
};

async::Future<VexoLocalFileSaveRequest> saveRequest(ClientSupervisorOutboundAgentExportProjection projection,
                                                    QString dialogTitle, QString fileName, QString extension,
                                                    QString mimeType, bool xlsx) {
    AgentExportRequest request{std::move(projection), ClientSupervisorOutboundFileLimits{}};
    // The worker's future is made in a statement of its own: GCC 12 destroys the temporaries of a
    // co_await full-expression (here the lambda and its capture) twice.
    auto encoding = async::runInBackground([request = std::move(request), xlsx] {
        return xlsx ? encodeClientSupervisorOutboundAgentsXlsx(request.projection, request.limits)
                    : encodeClientSupervisorOutboundAgentsCsv(request.projection, request.limits);
    });
    const QByteArray bytes = co_await encoding;
    co_return VexoLocalFileSaveRequest(dialogTitle, sanitizeExportFileName(fileName, extension), mimeType,
                                       {extension}, bytes);
}

}  // namespace

async::Future<VexoLocalFileSaveRequest> createClientSupervisorOutboundAgentsCsvSaveRequest(
    const ClientSupervisorOutboundAgentExportProjection &projection, const QString &dialogTitle,
    const QString &fileName) {
    return saveRequest(projection, dialogTitle, fileName, QStringLiteral("csv"),
                       QStringLiteral("text/csv;charset=utf-8"), false);
}

async::Future<VexoLocalFileSaveRequest> createClientSupervisorOutboundAgentsXlsxSaveRequest(
    const ClientSupervisorOutboundAgentExportProjection &projection, const QString &dialogTitle,
    const QString &fileName) {
    return saveRequest(projection, dialogTitle, fileName, QStringLiteral("xlsx"),
                       QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"),
                       true);
}

async::Future<VexoLocalFileSaveRequest> exportCampaignAgentsCsv(
    const ClientSupervisorOutboundAgentExportProjection &projection, const QString &fileName,
    const QString &dialogTitle) {
    return createClientSupervisorOutboundAgentsCsvSaveRequest(projection, dialogTitle, fileName);
}

async::Future<VexoLocalFileSaveRequest> exportCampaignAgentsXlsx(
    const ClientSupervisorOutboundAgentExportProjection &projection, const QString &fileName,
    const QString &dialogTitle) {
    return createClientSupervisorOutboundAgentsXlsxSaveRequest(projection, dialogTitle, fileName);
}

}  // namespace vexo
