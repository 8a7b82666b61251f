#pragma once

// The bounded workbook reader of the supervisor's imports: the bytes of an XLSX file in, the first
// worksheet's header texts and data rows out. It never trusts the file: every size, count and index
// is bounded by ClientSupervisorXlsxLimits, and every failure is a ClientSupervisorXlsxException with
// a Russian message. Parts are decoded and parsed as streams: the worksheet is decoded twice (once to
// check the package, once into the rows) and never held expanded.
//
//     ensureXlsxFileSize(bytes);                                  // on the UI thread, before the copy
//     const ClientSupervisorXlsxWorksheet sheet = readClientSupervisorXlsx(bytes);   // in a worker
//     for (const ClientSupervisorXlsxRow row : sheet.rows()) row.cell(0);
//
// Pure and synchronous; safe in any worker. A worksheet is an immutable value that moves cheaply
// across the worker boundary; its rows are views that live as long as it does.

#include <QByteArrayView>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "platform/errors/errors.h"

namespace vexo {

class WorkbookCellStore;

struct ClientSupervisorXlsxLimits {
    qint64 maxFileBytes = 10485760;
    qint64 maxExpandedBytes = 67108864;
    qint64 maxArchiveEntries = 256;
    qint64 maxRows = 20000;
    qint64 maxColumns = 256;
    friend bool operator==(const ClientSupervisorXlsxLimits &, const ClientSupervisorXlsxLimits &) = default;
};

enum class ClientSupervisorXlsxFailureKind {
    fileTooLarge,
    malformedWorkbook,
    emptyWorkbook,
    tooManyArchiveEntries,
    expandedDataTooLarge,
    tooManyRows,
    tooManyColumns,
};
QString wireName(ClientSupervisorXlsxFailureKind kind);  // "tooManyRows"
QString toString(ClientSupervisorXlsxFailureKind kind);  // "ClientSupervisorXlsxFailureKind.tooManyRows"

class ClientSupervisorXlsxException : public Error {
public:
    ClientSupervisorXlsxException(ClientSupervisorXlsxFailureKind kind, QString message);
    ClientSupervisorXlsxFailureKind kind() const { return kind_; }
    // "ClientSupervisorXlsxException: " and the message.
    QString toString() const override;

private:
    ClientSupervisorXlsxFailureKind kind_;
};

class ClientSupervisorXlsxRow {
public:
    ClientSupervisorXlsxRow(const WorkbookCellStore *store, qsizetype index) : store_(store), index_(index) {}

    qint64 rowNumber() const;
    // Column index (0-based) to trimmed, non-empty text.
    QMap<int, QString> cells() const;
    std::optional<QString> cell(int column) const;
    qsizetype cellCount() const;

private:
    const WorkbookCellStore *store_;
    qsizetype index_;
};

class ClientSupervisorXlsxRows {
public:
    class Iterator {
    public:
        Iterator(const WorkbookCellStore *store, qsizetype index) : store_(store), index_(index) {}
        ClientSupervisorXlsxRow operator*() const { return {store_, index_}; }
        Iterator &operator++() {
            ++index_;
            return *this;
        }
        friend bool operator==(const Iterator &, const Iterator &) = default;

    private:
        const WorkbookCellStore *store_;
        qsizetype index_;
    };
    ClientSupervisorXlsxRows(const WorkbookCellStore *store, qsizetype size) : store_(store), size_(size) {}
    qsizetype size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    ClientSupervisorXlsxRow operator[](qsizetype index) const { return {store_, index}; }
    Iterator begin() const { return {store_, 0}; }
    Iterator end() const { return {store_, size_}; }

private:
    const WorkbookCellStore *store_;
    qsizetype size_;
};

class ClientSupervisorXlsxWorksheet {
public:
    ClientSupervisorXlsxWorksheet(QStringList headers, std::shared_ptr<const WorkbookCellStore> rows);

    // One per column 0..n-1; "" where the header row has no cell.
    const QStringList &headers() const { return headers_; }
    // The data rows, in the order of the sheet.
    ClientSupervisorXlsxRows rows() const;

private:
    QStringList headers_;
    std::shared_ptr<const WorkbookCellStore> rows_;
};

// malformedWorkbook "Файл XLSX пуст." for no bytes; fileTooLarge "Размер файла N байт превышает
// максимум 10485760." past the limit.
void ensureXlsxFileSize(QByteArrayView bytes, const ClientSupervisorXlsxLimits &limits = {});

ClientSupervisorXlsxWorksheet readClientSupervisorXlsx(QByteArrayView bytes,
                                                       const ClientSupervisorXlsxLimits &limits = {});

}  // namespace vexo
