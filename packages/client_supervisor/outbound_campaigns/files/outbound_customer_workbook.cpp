#include "client_supervisor/outbound_campaigns/files/outbound_customer_workbook.h"

#include <QHash>
#include <bitset>
#include <limits>

#include "client_supervisor/files/archive/zip_archive.h"
#include "client_supervisor/files/archive/zip_exception.h"
#include "client_supervisor/files/workbook_parts.h"
#include "client_supervisor/files/xml_part_stream.h"
#include "client_supervisor/files/xml_utilities.h"

namespace vexo {
namespace {

using Kind = ClientSupervisorOutboundFileFailureKind;
using Exception = ClientSupervisorOutboundFileException;

constexpr qint64 lastRowNumber = 1048576;
const QString workbookPart = QStringLiteral("xl/workbook.xml");
const QString relationshipsPart = QStringLiteral("xl/_rels/workbook.xml.rels");
const QString sharedStringsPart = QStringLiteral("xl/sharedStrings.xml");

Exception failure(Kind kind, const QString &message) {
    return Exception(kind, message);
}
Exception broken() {
    return failure(Kind::malformedWorkbook, QStringLiteral("Структура XLSX повреждена."));
}
Exception unreadable() {
    return failure(Kind::malformedWorkbook,
                   QStringLiteral("Не удалось прочитать XLSX: структура файла повреждена."));
}
Exception expandedTooLarge() {
    return failure(Kind::expandedDataTooLarge,
                   QStringLiteral("Распакованные данные XLSX превышают допустимый размер."));
}
Exception cellTooLarge(const ClientSupervisorOutboundFileLimits &limits) {
    return failure(Kind::cellTooLarge,
                   QStringLiteral("Ячейка XLSX превышает лимит %1 символов.").arg(limits.maxCellCharacters));
}

class SheetBuilder : public WorksheetRowSink {
public:
    SheetBuilder(const ClientSupervisorOutboundFileLimits &limits,
                 std::shared_ptr<const SharedStringTable> strings)
        : limits_(limits), strings_(strings), store_(std::make_shared<WorkbookCellStore>(strings)) {}

    void startRow(std::optional<qint64> read) override {
        const qint64 number = read ? *read : previous_ + 1;
        if (number <= previous_ || number > lastRowNumber) {
            throw failure(Kind::malformedWorkbook, QStringLiteral("Нумерация строк XLSX повреждена."));
        }
        previous_ = number;
        used_.reset();
        first_ = true;
    }

    void cell(const RawCell &raw) override {
        if (++cellElements_ > limits_.maxCells) {
            throw failure(Kind::tooManyCells,
                          QStringLiteral("В XLSX слишком много ячеек: максимум %1.").arg(limits_.maxCells));
        }
        std::optional<int> index = raw.column;
        if (!index) index = first_ ? 0 : last_ + 1;
        first_ = false;
        last_ = *index;
        if (*index < 0 || *index >= limits_.maxColumns || *index >= int(used_.size())) {
            throw failure(Kind::tooManyColumns,
                          QStringLiteral("В XLSX найден столбец за пределом %1.").arg(limits_.maxColumns));
        }
        if (used_[std::size_t(*index)]) {
            throw failure(Kind::malformedWorkbook, QStringLiteral("В строке XLSX повторяется ячейка."));
        }
        used_[std::size_t(*index)] = true;
        WorkbookCellStore::Cell cell{*index, WorkbookCellKind::text, false, 0, 0};
        QStringView text;
        if (raw.type == RawCellType::inlineStr) {
            text = raw.text;
        } else {
            const QStringView value = trimmedView(raw.text);
            if (value.isEmpty()) return;
            if (raw.type == RawCellType::s) {
                const std::optional<qint64> shared = readDecimalInteger(value);
                if (!shared || *shared < 0 || *shared >= strings_->size()) {
                    throw failure(Kind::malformedWorkbook,
                                  QStringLiteral("Таблица общих строк XLSX повреждена."));
                }
                text = strings_->at(*shared);
                cell.shared = true;
            } else if (raw.type == RawCellType::str || raw.type == RawCellType::d) {
                text = value;
            } else if (raw.type == RawCellType::b) {
                text = value == u"1" ? u"true" : u"false";
                cell.kind = WorkbookCellKind::boolean;
            } else {
                text = value;
                cell.kind = WorkbookCellKind::number;
            }
        }
        if (text.isEmpty()) return;
        // Code points are never more than code units, so only a long text needs counting.
        if (text.size() > limits_.maxCellCharacters && codePointCount(text) > limits_.maxCellCharacters)
            throw cellTooLarge(limits_);
        cell.length = text.size();
        cell.offset = cell.shared ? text.data() - strings_->buffer().data() : store_->appendText(text);
        cells_.push_back(cell);
    }

    void endRow() override {
        ++rowElements_;
        bool data = false;
        for (const auto &cell : cells_) {
            columns_ = std::max<qint64>(columns_, cell.column + 1);
            data = data || !trimmedView(store_->text(cell)).isEmpty();
        }
        if (previous_ == 1 && !header_) {
            header_ = cells_;
        } else if (previous_ != 1 && data) {
            store_->addRow(previous_, cells_);
        }
        cells_.clear();
        if (rowElements_ > limits_.maxRows + 1) {
            throw failure(Kind::tooManyRows,
                          QStringLiteral("В XLSX больше %1 строк данных.").arg(limits_.maxRows));
        }
    }

    WorksheetData finish(bool date1904) {
        if (!header_ || header_->empty()) {
            throw failure(Kind::emptyWorkbook, QStringLiteral("В первой строке XLSX нет заголовков."));
        }
        QStringList headers(columns_);
        for (const auto &cell : *header_) headers[cell.column] = trimmedView(store_->text(cell)).toString();
        return WorksheetData(std::move(headers), std::move(store_), date1904);
    }

private:
    ClientSupervisorOutboundFileLimits limits_;
    std::shared_ptr<const SharedStringTable> strings_;
    std::shared_ptr<WorkbookCellStore> store_;
    std::bitset<256> used_;
    std::vector<WorkbookCellStore::Cell> cells_;
    std::optional<std::vector<WorkbookCellStore::Cell>> header_;
    qint64 previous_ = 0;
    qint64 rowElements_ = 0;
    qint64 cellElements_ = 0;
    qint64 columns_ = 0;
    int last_ = 0;
    bool first_ = true;
};

struct Package {
    ZipArchive archive;
    QHash<QString, std::size_t> parts;
    QStringList worksheets;
    std::optional<QByteArray> workbook;
    std::optional<QByteArray> relationships;
    std::optional<SharedStringsBuilder> strings;
    bool stringsWellFormed = true;
};

Package unpack(QByteArrayView bytes, const ClientSupervisorOutboundFileLimits &limits) {
    Package package{ZipArchive::read(bytes), {}, {}, {}, {}, {}, true};
    const auto &entries = package.archive.entries();
    if (qint64(entries.size()) > limits.maxArchiveEntries) {
        throw failure(Kind::tooManyArchiveEntries,
                      QStringLiteral("В XLSX слишком много файлов: %1, максимум %2.")
                          .arg(entries.size())
                          .arg(limits.maxArchiveEntries));
    }
    qint64 total = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry &entry = entries[i];
        if (entry.isDirectory()) continue;
        QString name = entry.name;
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (package.parts.contains(name)) throw broken();
        const qint64 limit = limits.maxExpandedBytes - total;
        if (entry.uncompressedSize > quint64(std::max<qint64>(limit, 0))) throw expandedTooLarge();

        std::optional<XmlPartStream> stringsStream;
        BoundedOutput output = [&] {
            if (name == workbookPart || name == relationshipsPart) {
                BoundedOutput keeping(limit);
                keeping.keepAtMost(qint64(entry.uncompressedSize));
                return keeping;
            }
            if (name == sharedStringsPart) {
                package.strings.emplace(SharedStringsBuilder::Limits{
                    limits.maxSharedStrings, limits.maxCellCharacters, limits.maxExpandedBytes});
                stringsStream.emplace(*package.strings);
                return BoundedOutput(limit, [&](QByteArrayView chunk) { stringsStream->feed(chunk); });
            }
            return BoundedOutput(limit, [](QByteArrayView) {});
        }();
        try {
            package.archive.decode(entry, output);
        } catch (const ZipException &error) {
            if (error.kind() == ZipFailure::budgetExceeded) throw expandedTooLarge();
            throw unreadable();
        }
        if (quint64(output.length()) != entry.uncompressedSize || output.crc32() != entry.crc32)
            throw broken();
        if (stringsStream) {
            stringsStream->finish();
            package.stringsWellFormed = !stringsStream->failure();
        }
        if (name == workbookPart) package.workbook = output.take();
        if (name == relationshipsPart) package.relationships = output.take();
        if (isWorksheetPartName(name)) package.worksheets.append(name);
        package.parts.insert(name, i);
        total += output.length();
    }
    return package;
}

struct Metadata {
    QString worksheetPath;
    bool date1904 = false;
};

Metadata readMetadata(const Package &package) {
    Metadata metadata;
    if (package.workbook && package.relationships) {
        WorkbookDescription description;
        if (readWorkbookDescription(*package.workbook, description)) throw unreadable();
        // The date system is the workbook's own however its sheet is found: read only beside a
        // sheet found through the relationships, a 1904 workbook found by name imported every
        // serial date four years and a day early.
        metadata.date1904 = description.date1904;
        if (description.firstSheetId) {
            std::optional<QString> target;
            if (findRelationshipTarget(*package.relationships, *description.firstSheetId, target))
                throw unreadable();
            if (target) {
                const auto resolved = resolveWorkbookTarget(*target, ParentSteps::invalidAtRoot);
                if (resolved && isWorksheetPartName(*resolved) && package.parts.contains(*resolved)) {
                    metadata.worksheetPath = *resolved;
                    return metadata;
                }
            }
        }
    } else if (package.workbook) {
        // Without relationships the workbook is read for its date system only; one that is not
        // well-formed keeps the 1900 system rather than failing a package that reads otherwise.
        WorkbookDescription description;
        if (!readWorkbookDescription(*package.workbook, description))
            metadata.date1904 = description.date1904;
    }
    if (package.worksheets.isEmpty())
        throw failure(Kind::malformedWorkbook, QStringLiteral("В XLSX не найден первый лист."));
    QStringList sorted = package.worksheets;
    std::sort(sorted.begin(), sorted.end());
    metadata.worksheetPath = sorted.first();
    return metadata;
}

WorksheetData read(QByteArrayView bytes, const ClientSupervisorOutboundFileLimits &limits) {
    Package package = unpack(bytes, limits);
    const Metadata metadata = readMetadata(package);
    const auto part = package.parts.find(metadata.worksheetPath);
    if (part == package.parts.end()) throw broken();
    const std::optional<SharedStringsBuilder::Failure> stringsFailure =
        package.strings ? package.strings->failure() : std::nullopt;
    const bool stringsFailed = !package.stringsWellFormed || stringsFailure;
    const std::shared_ptr<const SharedStringTable> strings =
        package.strings ? package.strings->take() : std::make_shared<const SharedStringTable>();

    SheetBuilder builder(limits, strings);
    WorksheetWalker walker(
        builder, qsizetype(std::min<qint64>(limits.maxRows + 2, std::numeric_limits<qsizetype>::max())),
        limits.maxExpandedBytes);
    if (stringsFailed) walker.stop();
    XmlPartStream stream(walker);
    const ZipEntry &entry = package.archive.entries()[*part];
    BoundedOutput output(qint64(entry.uncompressedSize), [&](QByteArrayView chunk) { stream.feed(chunk); });
    output.skipChecksum();  // the first pass checked this entry whole
    package.archive.decode(entry, output);
    stream.finish();
    if (stream.failure()) throw unreadable();
    if (!package.stringsWellFormed) throw unreadable();
    if (stringsFailure) {
        switch (*stringsFailure) {
            case SharedStringsBuilder::Failure::tooManyStrings:
                throw failure(Kind::tooManySharedStrings,
                              QStringLiteral("В XLSX слишком много общих строк: максимум %1.")
                                  .arg(limits.maxSharedStrings));
            case SharedStringsBuilder::Failure::stringTooLarge:
                throw cellTooLarge(limits);
            case SharedStringsBuilder::Failure::collectionTooLarge:
                throw expandedTooLarge();
        }
    }
    if (walker.collectionTooLarge()) throw expandedTooLarge();
    if (walker.sinkFailure()) std::rethrow_exception(walker.sinkFailure());
    return builder.finish(metadata.date1904);
}

WorkbookCellStore::Row storedRow(const WorkbookCellStore *store, qsizetype index) {
    return store->rows()[std::size_t(index)];
}

WorksheetCellKind kindOf(const WorkbookCellStore::Cell &cell) {
    return cell.kind == WorkbookCellKind::number    ? WorksheetCellKind::number
           : cell.kind == WorkbookCellKind::boolean ? WorksheetCellKind::boolean
                                                    : WorksheetCellKind::text;
}

WorksheetCell cellOf(const WorkbookCellStore *store, const WorkbookCellStore::Cell &cell) {
    return {store->text(cell).toString(), kindOf(cell)};
}

}  // namespace

qint64 WorksheetRow::rowNumber() const {
    return storedRow(store_, index_).number;
}

qsizetype WorksheetRow::cellCount() const {
    return storedRow(store_, index_).cellCount;
}

QMap<int, WorksheetCell> WorksheetRow::cells() const {
    QMap<int, WorksheetCell> cells;
    const auto row = storedRow(store_, index_);
    for (qsizetype i = 0; i < row.cellCount; ++i) {
        const auto &cell = store_->cell(row.firstCell + i);
        cells.insert(cell.column, cellOf(store_, cell));
    }
    return cells;
}

std::optional<WorksheetCell> WorksheetRow::cell(int column) const {
    const auto row = storedRow(store_, index_);
    for (qsizetype i = 0; i < row.cellCount; ++i) {
        const auto &cell = store_->cell(row.firstCell + i);
        if (cell.column == column) return cellOf(store_, cell);
    }
    return std::nullopt;
}

std::optional<std::pair<QStringView, WorksheetCellKind>> WorksheetRow::cellView(int column) const {
    const auto row = storedRow(store_, index_);
    for (qsizetype i = 0; i < row.cellCount; ++i) {
        const auto &cell = store_->cell(row.firstCell + i);
        if (cell.column == column) return std::pair{store_->text(cell), kindOf(cell)};
    }
    return std::nullopt;
}

WorksheetData::WorksheetData(QStringList headers, std::shared_ptr<const WorkbookCellStore> rows,
                             bool date1904)
    : headers_(std::move(headers)), rows_(std::move(rows)), date1904_(date1904) {}

qsizetype WorksheetData::rowCount() const {
    return qsizetype(rows_->rows().size());
}

void ensureOutboundWorkbookSize(QByteArrayView bytes, const ClientSupervisorOutboundFileLimits &limits) {
    if (bytes.isEmpty()) throw failure(Kind::malformedWorkbook, QStringLiteral("Файл XLSX пуст."));
    if (bytes.size() > limits.maxFileBytes) {
        throw failure(Kind::fileTooLarge, QStringLiteral("Размер файла %1 байт превышает максимум %2.")
                                              .arg(bytes.size())
                                              .arg(limits.maxFileBytes));
    }
}

WorksheetData readOutboundCustomerWorkbook(QByteArrayView bytes,
                                           const ClientSupervisorOutboundFileLimits &limits) {
    ensureOutboundWorkbookSize(bytes, limits);
    try {
        return read(bytes, limits);
    } catch (const ClientSupervisorOutboundFileException &) {
        throw;
    } catch (const std::exception &) {
        throw unreadable();
    }
}

}  // namespace vexo
