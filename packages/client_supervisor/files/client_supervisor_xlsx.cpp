#include "client_supervisor/files/client_supervisor_xlsx.h"

#include <QHash>
#include <array>
#include <limits>

#include "client_supervisor/files/archive/zip_archive.h"
#include "client_supervisor/files/archive/zip_exception.h"
#include "client_supervisor/files/workbook_parts.h"
#include "client_supervisor/files/workbook_stream.h"
#include "client_supervisor/files/xml_utilities.h"

namespace vexo {
namespace {

using Kind = ClientSupervisorXlsxFailureKind;

constexpr std::array kindNames = {
    std::pair{Kind::fileTooLarge, "fileTooLarge"},
    std::pair{Kind::malformedWorkbook, "malformedWorkbook"},
    std::pair{Kind::emptyWorkbook, "emptyWorkbook"},
    std::pair{Kind::tooManyArchiveEntries, "tooManyArchiveEntries"},
    std::pair{Kind::expandedDataTooLarge, "expandedDataTooLarge"},
    std::pair{Kind::tooManyRows, "tooManyRows"},
    std::pair{Kind::tooManyColumns, "tooManyColumns"},
};

const QString workbookPart = QStringLiteral("xl/workbook.xml");
const QString relationshipsPart = QStringLiteral("xl/_rels/workbook.xml.rels");
const QString sharedStringsPart = QStringLiteral("xl/sharedStrings.xml");

ClientSupervisorXlsxException failure(Kind kind, const QString &message) {
    return ClientSupervisorXlsxException(kind, message);
}

ClientSupervisorXlsxException expandedTooLarge() {
    return failure(Kind::expandedDataTooLarge,
                   QStringLiteral("Распакованные данные XLSX превышают допустимый размер."));
}

// Everything that is not the reader's own failure, with what went wrong.
ClientSupervisorXlsxException unreadable(const QString &description) {
    return failure(Kind::malformedWorkbook, QStringLiteral("Не удалось прочитать XLSX: ") + description);
}

ClientSupervisorXlsxException formatError(const char *text) {
    return unreadable(QString::fromUtf8(text));
}

ClientSupervisorXlsxException partFailure(const QString &part, const QString &description) {
    return unreadable(part + QStringLiteral(": ") + description);
}

// The rows of the sheet as the worksheet walker delivers them, into the result's cell store.
class SheetBuilder : public WorksheetRowSink {
public:
    SheetBuilder(const ClientSupervisorXlsxLimits &limits, std::shared_ptr<const SharedStringTable> strings)
        : limits_(limits), strings_(strings), store_(std::make_shared<WorkbookCellStore>(strings)) {
        slots_.fill(-1);
    }

    void startRow(std::optional<qint64> number) override {
        // Wraps like the 64-bit integers of the numbering it continues.
        number_ = number ? *number : qint64(quint64(previous_) + 1);
        previous_ = number_;
        first_ = true;
    }

    void cell(const RawCell &raw) override {
        std::optional<int> index = raw.column;
        if (!index) index = first_ ? 0 : last_ + 1;
        first_ = false;
        last_ = *index;
        if (*index < 0 || *index >= limits_.maxColumns || *index >= int(slots_.size())) {
            throw failure(Kind::tooManyColumns,
                          QStringLiteral("В XLSX найден столбец за пределом %1.").arg(limits_.maxColumns));
        }
        WorkbookCellStore::Cell cell{*index, WorkbookCellKind::text, false, 0, 0};
        if (!text(raw, cell)) return;
        int &slot = slots_[std::size_t(*index)];
        if (slot >= 0) {
            cells_[std::size_t(slot)] = cell;
        } else {
            slot = int(cells_.size());
            cells_.push_back(cell);
        }
    }

    void endRow() override {
        ++rowElements_;
        for (const auto &cell : cells_) {
            slots_[std::size_t(cell.column)] = -1;
            columns_ = std::max<qint64>(columns_, cell.column + 1);
        }
        if (number_ == 1 && !header_) {
            header_ = cells_;
        } else if (number_ != 1 && !cells_.empty()) {
            store_->addRow(number_, cells_);
        }
        cells_.clear();
        if (rowElements_ > limits_.maxRows + 1) {
            throw failure(Kind::tooManyRows,
                          QStringLiteral("В XLSX больше %1 строк данных.").arg(limits_.maxRows));
        }
    }

    ClientSupervisorXlsxWorksheet finish() {
        if (!header_ || header_->empty()) {
            throw failure(Kind::emptyWorkbook, QStringLiteral("В первой строке XLSX нет заголовков."));
        }
        QStringList headers(columns_);
        for (const auto &cell : *header_) headers[cell.column] = store_->text(cell).toString();
        return ClientSupervisorXlsxWorksheet(std::move(headers), std::move(store_));
    }

private:
    // The trimmed text of the cell, in the store; false when it is empty.
    bool text(const RawCell &raw, WorkbookCellStore::Cell &cell) {
        QStringView value = trimmedView(raw.text);
        if (raw.type == RawCellType::s) {
            const std::optional<qint64> index = readDecimalInteger(value);
            if (!index || *index < 0 || *index >= strings_->size()) return false;
            const QStringView shared = trimmedView(strings_->at(*index));
            if (shared.isEmpty()) return false;
            cell.shared = true;
            cell.offset = shared.data() - strings_->buffer().data();
            cell.length = shared.size();
            return true;
        }
        if (raw.type == RawCellType::b) value = value == u"1" ? u"true" : u"false";
        if (value.isEmpty()) return false;
        cell.offset = store_->appendText(value);
        cell.length = value.size();
        return true;
    }

    ClientSupervisorXlsxLimits limits_;
    std::shared_ptr<const SharedStringTable> strings_;
    std::shared_ptr<WorkbookCellStore> store_;
    std::array<int, 256> slots_;
    std::vector<WorkbookCellStore::Cell> cells_;
    std::optional<std::vector<WorkbookCellStore::Cell>> header_;
    qint64 number_ = 0;
    qint64 previous_ = 0;
    qint64 rowElements_ = 0;
    qint64 columns_ = 0;
    int last_ = 0;
    bool first_ = true;
};

struct Package {
    ZipArchive archive;
    QHash<QString, std::size_t> parts;  // name -> entry
    QStringList worksheets;
    std::optional<QByteArray> workbook;
    std::optional<QByteArray> relationships;
    std::optional<SharedStringsBuilder> strings;
    std::optional<QString> stringsFailure;  // the shared-strings part is not well-formed
};

// The archive steps, in central-directory order: every entry is decoded and checked; the workbook and
// its relationships are kept, the shared strings go into their table as they are decoded, and every
// other part is dropped once its size and CRC are known.
Package unpack(QByteArrayView bytes, const ClientSupervisorXlsxLimits &limits) {
    Package package{ZipArchive::read(bytes), {}, {}, {}, {}, {}, {}};
    const auto &entries = package.archive.entries();
    if (qint64(entries.size()) > limits.maxArchiveEntries) {
        throw failure(Kind::tooManyArchiveEntries, QStringLiteral("В XLSX слишком много файлов."));
    }
    qint64 remaining = limits.maxExpandedBytes;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry &entry = entries[i];
        if (!entry.dataOffset) throw formatError("Отсутствует ZIP entry");
        QString name = entry.name;
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (name.endsWith(QLatin1Char('/'))) continue;
        if (package.parts.contains(name) || entry.isEncrypted() || entry.isSymbolicLink()) {
            throw formatError("Повторный, зашифрованный или ссылочный ZIP entry");
        }
        if (entry.uncompressedSize > quint64(remaining)) throw expandedTooLarge();
        if (entry.method != zipStored && entry.method != zipDeflated)
            throw formatError("Неподдерживаемое сжатие ZIP");

        const bool kept = name == workbookPart || name == relationshipsPart;
        std::optional<XmlPartStream> stringsStream;
        BoundedOutput output = [&] {
            if (kept) {
                BoundedOutput keeping(remaining);
                keeping.keepAtMost(qint64(entry.uncompressedSize));
                return keeping;
            }
            if (name == sharedStringsPart) {
                package.strings.emplace(
                    SharedStringsBuilder::Limits{std::nullopt, std::nullopt, limits.maxExpandedBytes});
                stringsStream.emplace(*package.strings);
                return BoundedOutput(remaining, [&](QByteArrayView chunk) { stringsStream->feed(chunk); });
            }
            return BoundedOutput(remaining, [](QByteArrayView) {});
        }();
        try {
            package.archive.decode(entry, output);
        } catch (const ZipException &error) {
            if (error.kind() == ZipFailure::budgetExceeded) throw expandedTooLarge();
            throw;
        }
        if (quint64(output.length()) != entry.uncompressedSize || output.crc32() != entry.crc32) {
            throw formatError("Неверный размер или CRC ZIP entry");
        }
        if (stringsStream) {
            stringsStream->finish();
            package.stringsFailure = stringsStream->failure();
        }
        if (name == workbookPart) package.workbook = output.take();
        if (name == relationshipsPart) package.relationships = output.take();
        if (isWorksheetPartName(name)) package.worksheets.append(name);
        package.parts.insert(name, i);
        remaining -= output.length();
    }
    return package;
}

QString firstWorksheet(const Package &package) {
    if (package.workbook && package.relationships) {
        WorkbookDescription description;
        if (auto failed = readWorkbookDescription(*package.workbook, description))
            throw partFailure(workbookPart, *failed);
        if (description.firstSheetId) {
            std::optional<QString> target;
            if (auto failed =
                    findRelationshipTarget(*package.relationships, *description.firstSheetId, target)) {
                throw partFailure(relationshipsPart, *failed);
            }
            if (target) {
                const auto resolved = resolveWorkbookTarget(*target, ParentSteps::ignoredAtRoot);
                if (resolved && package.parts.contains(*resolved)) return *resolved;
            }
        }
    }
    if (package.worksheets.isEmpty())
        throw failure(Kind::malformedWorkbook, QStringLiteral("В XLSX не найден первый лист."));
    QStringList sorted = package.worksheets;
    std::sort(sorted.begin(), sorted.end());
    return sorted.first();
}

ClientSupervisorXlsxWorksheet read(QByteArrayView bytes, const ClientSupervisorXlsxLimits &limits) {
    Package package = unpack(bytes, limits);
    const QString worksheet = firstWorksheet(package);
    const auto part = package.parts.find(worksheet);
    if (part == package.parts.end()) {
        throw failure(Kind::malformedWorkbook,
                      QStringLiteral("В XLSX отсутствует ") + worksheet + QStringLiteral("."));
    }
    const std::shared_ptr<const SharedStringTable> strings =
        package.strings ? package.strings->take() : std::make_shared<const SharedStringTable>();
    const bool stringsFailed = package.stringsFailure || (package.strings && package.strings->failure());

    SheetBuilder builder(limits, strings);
    WorksheetWalker walker(
        builder, qsizetype(std::min<qint64>(limits.maxRows + 2, std::numeric_limits<qsizetype>::max())),
        limits.maxExpandedBytes);
    XmlPartStream stream(walker);
    const ZipEntry &entry = package.archive.entries()[*part];
    BoundedOutput output(qint64(entry.uncompressedSize), [&](QByteArrayView chunk) {
        // With the shared strings broken the rows do not matter; the sheet's own well-formedness does.
        stream.feed(chunk);
    });
    output.skipChecksum();  // the first pass checked this entry whole
    if (stringsFailed) walker.stop();
    package.archive.decode(entry, output);
    stream.finish();
    if (auto failed = stream.failure()) throw partFailure(worksheet, *failed);
    if (package.stringsFailure) throw partFailure(sharedStringsPart, *package.stringsFailure);
    if (package.strings && package.strings->failure()) throw expandedTooLarge();
    if (walker.collectionTooLarge()) throw expandedTooLarge();
    if (walker.sinkFailure()) std::rethrow_exception(walker.sinkFailure());
    return builder.finish();
}

}  // namespace

QString wireName(ClientSupervisorXlsxFailureKind kind) {
    for (const auto &[value, name] : kindNames) {
        if (value == kind) return QString::fromLatin1(name);
    }
    return {};
}

QString toString(ClientSupervisorXlsxFailureKind kind) {
    return QStringLiteral("ClientSupervisorXlsxFailureKind.") + wireName(kind);
}

ClientSupervisorXlsxException::ClientSupervisorXlsxException(ClientSupervisorXlsxFailureKind kind,
                                                             QString message)
    : Error(std::move(message)), kind_(kind) {}

QString ClientSupervisorXlsxException::toString() const {
    return QStringLiteral("ClientSupervisorXlsxException: ") + message();
}

qint64 ClientSupervisorXlsxRow::rowNumber() const {
    return store_->rows()[std::size_t(index_)].number;
}

qsizetype ClientSupervisorXlsxRow::cellCount() const {
    return store_->rows()[std::size_t(index_)].cellCount;
}

QMap<int, QString> ClientSupervisorXlsxRow::cells() const {
    QMap<int, QString> cells;
    const auto &row = store_->rows()[std::size_t(index_)];
    for (qsizetype i = 0; i < row.cellCount; ++i) {
        const auto &cell = store_->cell(row.firstCell + i);
        cells.insert(cell.column, store_->text(cell).toString());
    }
    return cells;
}

std::optional<QString> ClientSupervisorXlsxRow::cell(int column) const {
    const auto &row = store_->rows()[std::size_t(index_)];
    for (qsizetype i = 0; i < row.cellCount; ++i) {
        const auto &cell = store_->cell(row.firstCell + i);
        if (cell.column == column) return store_->text(cell).toString();
    }
    return std::nullopt;
}

ClientSupervisorXlsxWorksheet::ClientSupervisorXlsxWorksheet(QStringList headers,
                                                             std::shared_ptr<const WorkbookCellStore> rows)
    : headers_(std::move(headers)), rows_(std::move(rows)) {}

ClientSupervisorXlsxRows ClientSupervisorXlsxWorksheet::rows() const {
    return {rows_.get(), qsizetype(rows_->rows().size())};
}

void ensureXlsxFileSize(QByteArrayView bytes, const ClientSupervisorXlsxLimits &limits) {
    if (bytes.isEmpty()) throw failure(Kind::malformedWorkbook, QStringLiteral("Файл XLSX пуст."));
    if (bytes.size() > limits.maxFileBytes) {
        throw failure(Kind::fileTooLarge, QStringLiteral("Размер файла %1 байт превышает максимум %2.")
                                              .arg(bytes.size())
                                              .arg(limits.maxFileBytes));
    }
}

ClientSupervisorXlsxWorksheet readClientSupervisorXlsx(QByteArrayView bytes,
                                                       const ClientSupervisorXlsxLimits &limits) {
    ensureXlsxFileSize(bytes, limits);
    try {
        return read(bytes, limits);
    } catch (const ClientSupervisorXlsxException &) {
        throw;
    } catch (const ZipException &error) {
        throw unreadable(error.message());
    } catch (const std::exception &error) {
        throw unreadable(QString::fromUtf8(error.what()));
    }
}

}  // namespace vexo
