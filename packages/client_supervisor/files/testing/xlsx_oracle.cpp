#include "client_supervisor/files/testing/xlsx_oracle.h"

#include <QHash>
#include <algorithm>
#include <map>

#include "client_supervisor/files/archive/zip_archive.h"
#include "client_supervisor/files/archive/zip_exception.h"
#include "client_supervisor/files/testing/xml_tree.h"
#include "client_supervisor/files/workbook_parts.h"
#include "client_supervisor/files/workbook_stream.h"
#include "client_supervisor/files/xml_utilities.h"
#include "platform/text/text.h"

namespace vexo::testing {
namespace {

using Kind = ClientSupervisorXlsxFailureKind;
using Exception = ClientSupervisorXlsxException;

Exception unreadable(const QString &description) {
    return Exception(Kind::malformedWorkbook, QStringLiteral("Не удалось прочитать XLSX: ") + description);
}
Exception tooLarge() {
    return Exception(Kind::expandedDataTooLarge,
                     QStringLiteral("Распакованные данные XLSX превышают допустимый размер."));
}

struct Oracle {
    ClientSupervisorXlsxLimits limits;
    QHash<QString, QByteArray> parts;
    QStringList order;

    void unpack(QByteArrayView bytes) {
        const ZipArchive archive = ZipArchive::read(bytes);
        if (qint64(archive.entries().size()) > limits.maxArchiveEntries) {
            throw Exception(Kind::tooManyArchiveEntries, QStringLiteral("В XLSX слишком много файлов."));
        }
        qint64 budget = limits.maxExpandedBytes;
        for (const ZipEntry &entry : archive.entries()) {
            if (!entry.dataOffset) throw unreadable(QStringLiteral("Отсутствует ZIP entry"));
            QString name = entry.name;
            name.replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (name.endsWith(QLatin1Char('/'))) continue;
            if (parts.contains(name) || (entry.flags & 1) ||
                ((entry.externalAttributes >> 16) & 0xF000) == 0xA000) {
                throw unreadable(QStringLiteral("Повторный, зашифрованный или ссылочный ZIP entry"));
            }
            if (entry.uncompressedSize > quint64(budget)) throw tooLarge();
            BoundedOutput output(budget);
            if (entry.method != 0 && entry.method != 8)
                throw unreadable(QStringLiteral("Неподдерживаемое сжатие ZIP"));
            try {
                archive.decode(entry, output);
            } catch (const ZipException &error) {
                if (error.kind() == ZipFailure::budgetExceeded) throw tooLarge();
                throw;
            }
            QByteArray data = output.take();
            if (quint64(data.size()) != entry.uncompressedSize || zipCrc32(data) != entry.crc32) {
                throw unreadable(QStringLiteral("Неверный размер или CRC ZIP entry"));
            }
            budget -= data.size();
            parts.insert(name, data);
            order.append(name);
        }
    }

    void parse(const QString &name, XmlNode &document) {
        if (auto failure = parseXmlTree(parts.value(name), document))
            throw unreadable(name + QStringLiteral(": ") + *failure);
    }

    QString firstWorksheet() {
        if (parts.contains(QStringLiteral("xl/workbook.xml")) &&
            parts.contains(QStringLiteral("xl/_rels/workbook.xml.rels"))) {
            XmlNode workbook;
            parse(QStringLiteral("xl/workbook.xml"), workbook);
            const auto sheets = descendants(workbook, u"sheet");
            std::optional<QString> id;
            if (!sheets.empty()) {
                for (const QXmlStreamAttribute &attribute : sheets[0]->attributes) {
                    if (xmlLocalName(attribute.qualifiedName()) == u"id") {
                        id = attribute.value().toString();
                        break;
                    }
                }
            }
            if (id) {
                XmlNode relationships;
                parse(QStringLiteral("xl/_rels/workbook.xml.rels"), relationships);
                for (const XmlNode *relationship : descendants(relationships, u"Relationship")) {
                    if (relationship->attribute(u"Id") != id ||
                        relationship->attribute(u"TargetMode") == QStringLiteral("External")) {
                        continue;
                    }
                    if (const auto target = relationship->attribute(u"Target")) {
                        const auto resolved = resolveWorkbookTarget(*target, ParentSteps::ignoredAtRoot);
                        if (resolved && parts.contains(*resolved)) return *resolved;
                    }
                    break;
                }
            }
        }
        QStringList candidates;
        for (const QString &name : order) {
            if (name.startsWith(QStringLiteral("xl/worksheets/")) && name.endsWith(QStringLiteral(".xml")))
                candidates.append(name);
        }
        std::sort(candidates.begin(), candidates.end());
        if (candidates.isEmpty())
            throw Exception(Kind::malformedWorkbook, QStringLiteral("В XLSX не найден первый лист."));
        return candidates.first();
    }

    QStringList sharedStrings() {
        QStringList table;
        if (!parts.contains(QStringLiteral("xl/sharedStrings.xml"))) return table;
        XmlNode document;
        parse(QStringLiteral("xl/sharedStrings.xml"), document);
        qint64 collected = 0;
        for (const XmlNode *si : descendants(document, u"si")) {
            QString text;
            for (const XmlNode *t : descendants(*si, u"t")) text += elementText(*t);
            collected += text.size();
            table.append(text);
        }
        if (collected > limits.maxExpandedBytes) throw tooLarge();
        return table;
    }

    QString cellText(const XmlNode &cell, const QStringList &strings) {
        const auto type = cell.attribute(u"t");
        if (type == QStringLiteral("inlineStr")) {
            QString text;
            for (const XmlNode *t : descendants(cell, u"t")) text += elementText(*t);
            return text::trim(text);
        }
        const auto values = descendants(cell, u"v");
        const QString v = values.empty() ? QString() : text::trim(elementText(*values[0]));
        if (type == QStringLiteral("s")) {
            const auto index = readDecimalInteger(v);
            if (index && *index >= 0 && *index < strings.size()) return text::trim(strings[*index]);
            return {};
        }
        if (type == QStringLiteral("b")) return v == u"1" ? QStringLiteral("true") : QStringLiteral("false");
        return v;
    }

    QString read(QByteArrayView bytes) {
        unpack(bytes);
        const QString path = firstWorksheet();
        if (!parts.contains(path))
            throw Exception(Kind::malformedWorkbook, QStringLiteral("В XLSX отсутствует ") + path + ".");
        XmlNode sheet;
        parse(path, sheet);
        const QStringList strings = sharedStrings();

        const auto rowElements = descendants(sheet, u"row");
        qint64 collected = 0;
        for (std::size_t i = 0; i < rowElements.size() && qint64(i) < limits.maxRows + 2; ++i) {
            for (const XmlNode *cell : children(*rowElements[i], u"c")) {
                QString raw;
                if (cell->attribute(u"t") == QStringLiteral("inlineStr")) {
                    for (const XmlNode *t : descendants(*cell, u"t")) raw += elementText(*t);
                } else if (const auto values = descendants(*cell, u"v"); !values.empty()) {
                    raw = elementText(*values[0]);
                }
                collected += raw.size();
            }
        }
        if (collected > limits.maxExpandedBytes) throw tooLarge();

        struct Row {
            qint64 number;
            std::map<int, QString> cells;
        };
        std::vector<Row> rows;
        qint64 previous = 0;
        for (const XmlNode *element : rowElements) {
            const auto reference = element->attribute(u"r");
            const auto parsed = reference ? readDecimalInteger(*reference) : std::nullopt;
            Row row{parsed ? *parsed : qint64(quint64(previous) + 1), {}};
            previous = row.number;
            int index = -1;
            bool first = true;
            for (const XmlNode *cell : children(*element, u"c")) {
                const auto cellReference = cell->attribute(u"r");
                const auto fromReference =
                    cellReference ? columnIndexOfCellReference(*cellReference) : std::nullopt;
                index = fromReference ? *fromReference : (first ? 0 : index + 1);
                first = false;
                if (index < 0 || index >= limits.maxColumns) {
                    throw Exception(
                        Kind::tooManyColumns,
                        QStringLiteral("В XLSX найден столбец за пределом %1.").arg(limits.maxColumns));
                }
                const QString text = cellText(*cell, strings);
                if (!text.isEmpty()) row.cells[index] = text;
            }
            rows.push_back(std::move(row));
            if (qint64(rows.size()) > limits.maxRows + 1) {
                throw Exception(Kind::tooManyRows,
                                QStringLiteral("В XLSX больше %1 строк данных.").arg(limits.maxRows));
            }
        }

        const Row *header = nullptr;
        for (const Row &row : rows) {
            if (row.number == 1) {
                header = &row;
                break;
            }
        }
        if (!header || header->cells.empty()) {
            throw Exception(Kind::emptyWorkbook, QStringLiteral("В первой строке XLSX нет заголовков."));
        }
        int columns = 0;
        for (const Row &row : rows) {
            if (!row.cells.empty()) columns = std::max(columns, row.cells.rbegin()->first + 1);
        }
        QStringList headers;
        for (int i = 0; i < columns; ++i)
            headers.append(header->cells.count(i) ? header->cells.at(i) : QString());
        QString out = QStringLiteral("headers: ") + headers.join(QLatin1Char('|'));
        for (const Row &row : rows) {
            if (row.number == 1 || row.cells.empty()) continue;
            QStringList cells;
            for (const auto &[column, text] : row.cells) cells.append(QString::number(column) + "=" + text);
            out += QStringLiteral("\nrow %1: ").arg(row.number) + cells.join(QStringLiteral("; "));
        }
        return out;
    }
};

QString failureText(const ClientSupervisorXlsxException &error) {
    return toString(error.kind()) + QStringLiteral(": ") + error.message();
}

}  // namespace

QString describeWorksheet(const ClientSupervisorXlsxWorksheet &worksheet) {
    QString out = QStringLiteral("headers: ") + worksheet.headers().join(QLatin1Char('|'));
    for (const ClientSupervisorXlsxRow row : worksheet.rows()) {
        QStringList cells;
        const QMap<int, QString> map = row.cells();
        for (auto it = map.begin(); it != map.end(); ++it)
            cells.append(QString::number(it.key()) + "=" + it.value());
        out += QStringLiteral("\nrow %1: ").arg(row.rowNumber()) + cells.join(QStringLiteral("; "));
    }
    return out;
}

QString readXlsxOutcome(QByteArrayView bytes, const ClientSupervisorXlsxLimits &limits) {
    try {
        return describeWorksheet(readClientSupervisorXlsx(bytes, limits));
    } catch (const ClientSupervisorXlsxException &error) {
        return failureText(error);
    }
}

QString oracleXlsxOutcome(QByteArrayView bytes, const ClientSupervisorXlsxLimits &limits) {
    try {
        ensureXlsxFileSize(bytes, limits);
        try {
            Oracle oracle{limits, {}, {}};
            return oracle.read(bytes);
        } catch (const ClientSupervisorXlsxException &) {
            throw;
        } catch (const ZipException &error) {
            throw unreadable(error.message());
        }
    } catch (const ClientSupervisorXlsxException &error) {
        return failureText(error);
    }
}

}  // namespace vexo::testing
