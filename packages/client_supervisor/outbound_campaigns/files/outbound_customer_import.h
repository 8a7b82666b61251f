#pragma once

// The customer import of an outbound campaign, in two passes over one picked workbook: the
// inspection gives the header texts and the number of data rows, so that the user can map columns
// to customer fields; the parse with that mapping gives a preview of the accepted customers and of
// the errors of the rejected rows (row number, column, Russian message), at most 500 listed.
//
//     auto inspection = co_await inspectClientSupervisorOutboundCustomersXlsx(file);   // UI thread
//     auto preview = co_await parseClientSupervisorOutboundCustomersXlsx(file, mapping);
//
// On the calling thread the entry points only check the size (an empty or oversized file throws
// ClientSupervisorOutboundFileException at the call) and copy the bytes; the workbook is read in a
// short-lived background worker whose failure arrives as the same exception. Problems of the
// mapping and of single rows are errors in the preview, never failures of the pass.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "client_supervisor/outbound_campaigns/files/client_supervisor_outbound_file_limits.h"
#include "client_supervisor/outbound_campaigns/files/outbound_customer_workbook.h"
#include "platform/async/future.h"
#include "platform/time/date_time.h"
#include "vexo_client_contracts/files/vexo_local_file.h"

namespace vexo {

struct ClientSupervisorOutboundCustomerWorkbookInspection {
    QStringList headers;  // one per column index
    qsizetype rowCount = 0;
    friend bool operator==(const ClientSupervisorOutboundCustomerWorkbookInspection &,
                           const ClientSupervisorOutboundCustomerWorkbookInspection &) = default;
};

// Column indexes (0-based) of the customer fields; id and phone are required.
struct ClientSupervisorOutboundCustomerImportMapping {
    std::optional<int> customerIdColumn;
    std::optional<int> phoneColumn;
    std::optional<int> nameColumn;
    std::optional<int> commentColumn;
    std::optional<int> createdColumn;  // when the customer was initialised
    std::optional<int> startedColumn;  // when calling the customer may start
    friend bool operator==(const ClientSupervisorOutboundCustomerImportMapping &,
                           const ClientSupervisorOutboundCustomerImportMapping &) = default;
};

struct ClientSupervisorOutboundCustomerImportRow {
    QString customerId;       // ^[A-Za-z0-9_-]{2,64}$
    QString phone;            // the first phone of the cell
    QStringList otherPhones;  // the further distinct phones, in the cell's order
    std::optional<QString> name;
    std::optional<QString> comment;
    std::optional<DateTime> created;
    std::optional<DateTime> started;
    friend bool operator==(const ClientSupervisorOutboundCustomerImportRow &,
                           const ClientSupervisorOutboundCustomerImportRow &) = default;
};

enum class ClientSupervisorOutboundCustomerImportErrorCode {
    noData,
    missingCustomerIdMapping,
    missingPhoneMapping,
    duplicateMappingColumn,
    mappingColumnOutOfRange,
    missingCustomerId,
    invalidCustomerId,
    duplicateCustomerId,
    missingPhone,
    invalidPhone,
    invalidCreated,
    invalidStarted,
};
QString wireName(ClientSupervisorOutboundCustomerImportErrorCode code);  // "invalidPhone"
// The Russian text shown for the code.
QString importErrorMessage(ClientSupervisorOutboundCustomerImportErrorCode code);

struct ClientSupervisorOutboundCustomerImportError {
    ClientSupervisorOutboundCustomerImportErrorCode code;
    QString message;
    qint64 rowNumber = 1;       // the worksheet row; 1 for the file and the mapping
    std::optional<int> column;  // the column concerned
    friend bool operator==(const ClientSupervisorOutboundCustomerImportError &,
                           const ClientSupervisorOutboundCustomerImportError &) = default;
};

struct ClientSupervisorOutboundCustomerImportPreview {
    QList<ClientSupervisorOutboundCustomerImportRow> rows;      // accepted, in sheet order
    QList<ClientSupervisorOutboundCustomerImportError> errors;  // at most maxListedErrors, in order found
    qsizetype totalRows = 0;
    qsizetype invalidRowCount = 0;  // distinct rejected data rows (all of them after mapping errors)
    bool errorsTruncated = false;
    friend bool operator==(const ClientSupervisorOutboundCustomerImportPreview &,
                           const ClientSupervisorOutboundCustomerImportPreview &) = default;
};

// The errors of one parse: the first maxListedErrors are listed, every data row (number above 1)
// that had one is counted.
class ImportAccumulator {
public:
    explicit ImportAccumulator(const ClientSupervisorOutboundFileLimits &limits) : limits_(limits) {}
    void add(ClientSupervisorOutboundCustomerImportErrorCode code, qint64 rowNumber,
             std::optional<int> column = std::nullopt);
    const QList<ClientSupervisorOutboundCustomerImportError> &errors() const { return errors_; }
    qsizetype rejectedRowCount() const { return rejectedRows_.size(); }
    bool truncated() const { return truncated_; }

private:
    ClientSupervisorOutboundFileLimits limits_;
    QList<ClientSupervisorOutboundCustomerImportError> errors_;
    QSet<qint64> rejectedRows_;
    bool truncated_ = false;
};

// Entry points, called on the UI thread.
async::Future<ClientSupervisorOutboundCustomerWorkbookInspection>
inspectClientSupervisorOutboundCustomersXlsx(const VexoLocalFile &file);
async::Future<ClientSupervisorOutboundCustomerImportPreview> parseClientSupervisorOutboundCustomersXlsx(
    const VexoLocalFile &file, const ClientSupervisorOutboundCustomerImportMapping &mapping);

// The passes themselves, synchronous: what the workers run.
ClientSupervisorOutboundCustomerWorkbookInspection inspectOutboundCustomerWorkbook(
    QByteArrayView bytes, const ClientSupervisorOutboundFileLimits &limits = {});
ClientSupervisorOutboundCustomerImportPreview parseOutboundCustomerWorkbook(
    QByteArrayView bytes, const ClientSupervisorOutboundCustomerImportMapping &mapping,
    const ClientSupervisorOutboundFileLimits &limits = {});

// The mapping's errors against a sheet of `headerCount` columns, all on row 1.
QList<ClientSupervisorOutboundCustomerImportError> validateCustomerImportMapping(
    const ClientSupervisorOutboundCustomerImportMapping &mapping, qsizetype headerCount);

// The trimmed text of a mapped cell, none when blank or unmapped; a whole number cell of at most
// 2^53 - 1 in magnitude as plain digits ("7.9001234567E10" gives "79001234567").
std::optional<QString> mappedCellText(const WorksheetRow &row, std::optional<int> column);

// Comma-separated phones, each "+" and 11..18 digits after trimming; repeats listed once. None when
// any part fails (an empty part too).
std::optional<QStringList> parseCustomerPhones(const QString &text);

// "d.m.yyyy[ h:mm[:ss]]" (also with "/") in local time, or an ISO 8601 date-time (an instant in UTC
// with "Z" or an offset, else local time, fractions kept). None for anything else or for fields
// that name no real (local) time.
std::optional<DateTime> parseImportDateTime(const QString &text);

// The date-time of these fields, none when a field is out of range or the built value reads back
// differently (a local time in a daylight-saving gap).
std::optional<DateTime> validatedDateTime(int year, int month, int day, int hour, int minute, int second,
                                          bool utc, int millisecond = 0, int microsecond = 0);

// A spreadsheet serial number (0 <= v < 2958466) in the 1900 or 1904 date system, read as local
// wall-clock time to the microsecond.
std::optional<DateTime> excelSerialDateTime(const QString &text, bool date1904);

}  // namespace vexo
