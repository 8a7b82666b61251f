#include "client_supervisor/outbound_campaigns/files/testing/outbound_workbook_oracle.h"

#include <QHash>
#include <algorithm>
#include <map>
#include <set>

#include "client_supervisor/files/archive/zip_archive.h"
#include "client_supervisor/files/archive/zip_exception.h"
#include "client_supervisor/files/testing/xml_tree.h"
#include "client_supervisor/files/workbook_parts.h"
#include "client_supervisor/files/workbook_stream.h"
#include "client_supervisor/files/xml_utilities.h"
#include "platform/text/text.h"

namespace vexo::testing {
namespace {

using Kind = ClientSupervisorOutboundFileFailureKind;
using Exception = ClientSupervisorOutboundFileException;

Exception broken() {
    return Exception(Kind::malformedWorkbook, QStringLiteral("Структура XLSX повреждена."));
}
Exception unreadable() {
    return Exception(Kind::malformedWorkbook,
                     QStringLiteral("Не удалось прочитать XLSX: структура файла повреждена."));
}
Exception tooLarge() {
    return Exception(Kind::expandedDataTooLarge,
                     QStringLiteral("Распакованные данные XLSX превышают допустимый размер."));
}

QString kindMark(WorksheetCellKind kind) {
    switch (kind) {
        case WorksheetCellKind::text:
            return QStringLiteral("[t]");
        case WorksheetCellKind::number:
            return QStringLiteral("[n]");
        case WorksheetCellKind::boolean:
            return QStringLiteral("[b]");
    }
    return {};
}

struct Cell {
    QString text;
    WorksheetCellKind kind;
};

struct Oracle {
    ClientSupervisorOutboundFileLimits limits;
    QHash<QString, QByteArray> parts;
    QStringList order;

    void unpack(QByteArrayView bytes) {
        const ZipArchive archive = ZipArchive::read(bytes);
        const auto &files = archive.entries();
        if (qint64(files.size()) > limits.maxArchiveEntries) {
            throw Exception(Kind::tooManyArchiveEntries,
                            QStringLiteral("В XLSX слишком много файлов: %1, максимум %2.")
                                .arg(files.size())
                                .arg(limits.maxArchiveEntries));
        }
        qint64 total = 0;
        for (const ZipEntry &file : files) {
            if (file.isDirectory()) continue;
            QString name = file.name;
            name.replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (parts.contains(name)) throw broken();
            if (file.uncompressedSize > quint64(std::max<qint64>(limits.maxExpandedBytes - total, 0)))
                throw tooLarge();
            BoundedOutput output(limits.maxExpandedBytes - total);
            try {
                archive.decode(file, output);
            } catch (const ZipException &error) {
                if (error.kind() == ZipFailure::budgetExceeded) throw tooLarge();
                throw unreadable();
            }
            const QByteArray data = output.take();
            if (quint64(data.size()) != file.uncompressedSize || zipCrc32(data) != file.crc32) throw broken();
            parts.insert(name, data);
            order.append(name);
            total += data.size();
        }
    }

    void parse(const QString &name, XmlNode &document) {
        if (parseXmlTree(parts.value(name), document)) throw unreadable();
    }

    static bool date1904Of(const XmlNode &workbook) {
        const auto properties = descendants(workbook, u"workbookPr");
        if (properties.empty()) return false;
        const auto value = properties[0]->attribute(u"date1904");
        return value == QStringLiteral("1") || value == QStringLiteral("true");
    }

    std::pair<QString, bool> metadata() {
        const QString workbookName = QStringLiteral("xl/workbook.xml");
        const QString relationshipsName = QStringLiteral("xl/_rels/workbook.xml.rels");
        bool date1904 = false;
        if (parts.contains(workbookName) && parts.contains(relationshipsName)) {
            XmlNode workbook;
            parse(workbookName, workbook);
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
            date1904 = date1904Of(workbook);
            if (id) {
                XmlNode relationships;
                parse(relationshipsName, relationships);
                for (const XmlNode *relationship : descendants(relationships, u"Relationship")) {
                    if (relationship->attribute(u"Id") != id ||
                        relationship->attribute(u"TargetMode") == QStringLiteral("External")) {
                        continue;
                    }
                    if (const auto target = relationship->attribute(u"Target")) {
                        const auto resolved = resolveWorkbookTarget(*target, ParentSteps::invalidAtRoot);
                        if (resolved && resolved->startsWith(QStringLiteral("xl/worksheets/")) &&
                            resolved->endsWith(QStringLiteral(".xml")) && parts.contains(*resolved)) {
                            return {*resolved, date1904};
                        }
                    }
                    break;
                }
            }
        } else if (parts.contains(workbookName)) {
            XmlNode workbook;
            if (!parseXmlTree(parts.value(workbookName), workbook)) date1904 = date1904Of(workbook);
        }
        QStringList candidates;
        for (const QString &name : order) {
            if (name.startsWith(QStringLiteral("xl/worksheets/")) && name.endsWith(QStringLiteral(".xml")))
                candidates.append(name);
        }
        std::sort(candidates.begin(), candidates.end());
        if (candidates.isEmpty())
            throw Exception(Kind::malformedWorkbook, QStringLiteral("В XLSX не найден первый лист."));
        return {candidates.first(), date1904};
    }

    QStringList sharedStrings() {
        QStringList table;
        if (!parts.contains(QStringLiteral("xl/sharedStrings.xml"))) return table;
        XmlNode document;
        parse(QStringLiteral("xl/sharedStrings.xml"), document);
        const auto items = descendants(document, u"si");
        std::vector<QString> texts;
        qint64 collected = 0;
        for (const XmlNode *si : items) {
            QString text;
            for (const XmlNode *t : descendants(*si, u"t")) text += elementText(*t);
            collected += text.size();
            texts.push_back(text);
        }
        if (collected > limits.maxExpandedBytes) throw tooLarge();
        for (const QString &text : texts) {
            if (table.size() == limits.maxSharedStrings) {
                throw Exception(Kind::tooManySharedStrings,
                                QStringLiteral("В XLSX слишком много общих строк: максимум %1.")
                                    .arg(limits.maxSharedStrings));
            }
            if (codePointCount(text) > limits.maxCellCharacters) {
                throw Exception(
                    Kind::cellTooLarge,
                    QStringLiteral("Ячейка XLSX превышает лимит %1 символов.").arg(limits.maxCellCharacters));
            }
            table.append(text);
        }
        return table;
    }

    std::optional<Cell> readCell(const XmlNode &cell, const QStringList &strings) {
        const auto type = cell.attribute(u"t");
        if (type == QStringLiteral("inlineStr")) {
            QString text;
            for (const XmlNode *t : descendants(cell, u"t")) text += elementText(*t);
            return Cell{text, WorksheetCellKind::text};
        }
        const auto values = descendants(cell, u"v");
        const QString v = values.empty() ? QString() : text::trim(elementText(*values[0]));
        if (v.isEmpty()) return std::nullopt;
        if (type == QStringLiteral("s")) {
            const auto index = readDecimalInteger(v);
            if (!index || *index < 0 || *index >= strings.size()) {
                throw Exception(Kind::malformedWorkbook,
                                QStringLiteral("Таблица общих строк XLSX повреждена."));
            }
            return Cell{strings[*index], WorksheetCellKind::text};
        }
        if (type == QStringLiteral("str") || type == QStringLiteral("d"))
            return Cell{v, WorksheetCellKind::text};
        if (type == QStringLiteral("b"))
            return Cell{v == u"1" ? QStringLiteral("true") : QStringLiteral("false"),
                        WorksheetCellKind::boolean};
        return Cell{v, WorksheetCellKind::number};
    }

    QString read(QByteArrayView bytes) {
        unpack(bytes);
        const auto [path, date1904] = metadata();
        if (!parts.contains(path)) throw broken();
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
            std::map<int, Cell> cells;
        };
        std::vector<Row> rows;
        qint64 previous = 0;
        qint64 cellCount = 0;
        for (const XmlNode *element : rowElements) {
            const auto reference = element->attribute(u"r");
            const auto parsed = reference ? readDecimalInteger(*reference) : std::nullopt;
            const qint64 number = parsed ? *parsed : previous + 1;
            if (number <= previous || number > 1048576) {
                throw Exception(Kind::malformedWorkbook, QStringLiteral("Нумерация строк XLSX повреждена."));
            }
            previous = number;
            Row row{number, {}};
            std::set<int> used;
            int index = -1;
            bool first = true;
            for (const XmlNode *cell : children(*element, u"c")) {
                if (++cellCount > limits.maxCells) {
                    throw Exception(
                        Kind::tooManyCells,
                        QStringLiteral("В XLSX слишком много ячеек: максимум %1.").arg(limits.maxCells));
                }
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
                if (!used.insert(index).second) {
                    throw Exception(Kind::malformedWorkbook,
                                    QStringLiteral("В строке XLSX повторяется ячейка."));
                }
                const auto read = readCell(*cell, strings);
                if (!read || read->text.isEmpty()) continue;
                if (codePointCount(read->text) > limits.maxCellCharacters) {
                    throw Exception(Kind::cellTooLarge,
                                    QStringLiteral("Ячейка XLSX превышает лимит %1 символов.")
                                        .arg(limits.maxCellCharacters));
                }
                row.cells[index] = *read;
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
            headers.append(header->cells.count(i) ? text::trim(header->cells.at(i).text) : QString());
        QString out = QStringLiteral("date1904: ") + (date1904 ? "true" : "false") +
                      QStringLiteral("\nheaders: ") + headers.join(QLatin1Char('|'));
        for (const Row &row : rows) {
            if (row.number == 1) continue;
            bool data = false;
            QStringList cells;
            for (const auto &[column, cell] : row.cells) {
                data = data || !text::trim(cell.text).isEmpty();
                cells.append(QString::number(column) + "=" + cell.text + kindMark(cell.kind));
            }
            if (data) out += QStringLiteral("\nrow %1: ").arg(row.number) + cells.join(QStringLiteral("; "));
        }
        return out;
    }
};

QString failureText(const Exception &error) {
    return toString(error.kind()) + QStringLiteral(": ") + error.message();
}

}  // namespace

QString describeOutboundWorksheet(const WorksheetData &worksheet) {
    QString out = QStringLiteral("date1904: ") + (worksheet.date1904() ? "true" : "false") +
                  QStringLiteral("\nheaders: ") + worksheet.headers().join(QLatin1Char('|'));
    for (qsizetype i = 0; i < worksheet.rowCount(); ++i) {
        const WorksheetRow row = worksheet.row(i);
        QStringList cells;
        const QMap<int, WorksheetCell> map = row.cells();
        for (auto it = map.begin(); it != map.end(); ++it) {
            cells.append(QString::number(it.key()) + "=" + it.value().text + kindMark(it.value().kind));
        }
        out += QStringLiteral("\nrow %1: ").arg(row.rowNumber()) + cells.join(QStringLiteral("; "));
    }
    return out;
}

QString readOutboundOutcome(QByteArrayView bytes, const ClientSupervisorOutboundFileLimits &limits) {
    try {
        return describeOutboundWorksheet(readOutboundCustomerWorkbook(bytes, limits));
    } catch (const Exception &error) {
        return failureText(error);
    }
}

QString oracleOutboundOutcome(QByteArrayView bytes, const ClientSupervisorOutboundFileLimits &limits) {
    try {
        ensureOutboundWorkbookSize(bytes, limits);
        try {
            Oracle oracle{limits, {}, {}};
            return oracle.read(bytes);
        } catch (const Exception &) {
            throw;
        } catch (const std::exception &) {
            throw unreadable();
        }
    } catch (const Exception &error) {
        return failureText(error);
    }
}

}  // namespace vexo::testing
