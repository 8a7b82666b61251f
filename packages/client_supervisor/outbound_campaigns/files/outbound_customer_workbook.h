#pragma once

// The customer workbook of an outbound campaign read into the first worksheet's headers and typed
// cells. Stricter than the supervisor's bounded reader: cells, shared strings and cell lengths are
// bounded too, row numbers must increase, a cell may not repeat in a row, each cell keeps its kind
// (text, number, boolean) so that spreadsheet dates can be read, and the workbook's date system is
// noted. Stored, deflate and bzip2 entries are read; every failure is a
// ClientSupervisorOutboundFileException.
//
//     ensureOutboundWorkbookSize(bytes);                         // on the UI thread, before the copy
//     const WorksheetData sheet = readOutboundCustomerWorkbook(bytes, request.limits);   // in a worker
//     if (sheet.date1904()) ...
//
// Pure and synchronous. The result is an immutable value that moves cheaply across the worker
// boundary; its rows are views that live as long as it does.

#include <QByteArrayView>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>

#include "client_supervisor/files/workbook_stream.h"
#include "client_supervisor/outbound_campaigns/files/client_supervisor_outbound_file_limits.h"

namespace vexo {

enum class WorksheetCellKind { text, number, boolean };

struct WorksheetCell {
    QString text;  // never empty; white space around it kept as stored
    WorksheetCellKind kind = WorksheetCellKind::text;
    friend bool operator==(const WorksheetCell &, const WorksheetCell &) = default;
};

class WorksheetRow {
public:
    WorksheetRow(const WorkbookCellStore *store, qsizetype index) : store_(store), index_(index) {}
    qint64 rowNumber() const;  // 1..1048576
    QMap<int, WorksheetCell> cells() const;
    std::optional<WorksheetCell> cell(int column) const;
    // The same cell's text as a view into the sheet, valid as long as the sheet is; nothing copied.
    std::optional<std::pair<QStringView, WorksheetCellKind>> cellView(int column) const;
    qsizetype cellCount() const;

private:
    const WorkbookCellStore *store_;
    qsizetype index_;
};

class WorksheetData {
public:
    WorksheetData(QStringList headers, std::shared_ptr<const WorkbookCellStore> rows, bool date1904);

    // One per column 0..n-1, trimmed; "" where the header row has no cell.
    const QStringList &headers() const { return headers_; }
    qsizetype rowCount() const;
    WorksheetRow row(qsizetype index) const { return {rows_.get(), index}; }
    bool date1904() const { return date1904_; }

private:
    QStringList headers_;
    std::shared_ptr<const WorkbookCellStore> rows_;
    bool date1904_;
};

// malformedWorkbook "Файл XLSX пуст."; fileTooLarge "Размер файла N байт превышает максимум 10485760."
void ensureOutboundWorkbookSize(QByteArrayView bytes, const ClientSupervisorOutboundFileLimits &limits = {});

WorksheetData readOutboundCustomerWorkbook(QByteArrayView bytes,
                                           const ClientSupervisorOutboundFileLimits &limits = {});

}  // namespace vexo
