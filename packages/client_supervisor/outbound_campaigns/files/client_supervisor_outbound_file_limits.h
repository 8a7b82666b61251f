#pragma once

// The limits and the failure of every outbound campaign file: the customer workbook that is
// imported and the agent lists that are exported. The readers and writers take the limits as a
// value from the request they run on, so a worker enforces exactly what its caller passed.
//
//     throw ClientSupervisorOutboundFileException(ClientSupervisorOutboundFileFailureKind::tooManyRows,
//                                                 "В XLSX больше 20000 строк данных.");

#include <QString>

#include "platform/errors/errors.h"

namespace vexo {

struct ClientSupervisorOutboundFileLimits {
    qint64 maxFileBytes = 10485760;
    qint64 maxExpandedBytes = 67108864;
    qint64 maxArchiveEntries = 256;
    qint64 maxRows = 20000;
    qint64 maxColumns = 256;
    qint64 maxCells = 500000;
    qint64 maxSharedStrings = 200000;
    qint64 maxCellCharacters = 32767;  // code points
    qint64 maxListedErrors = 500;
    friend bool operator==(const ClientSupervisorOutboundFileLimits &,
                           const ClientSupervisorOutboundFileLimits &) = default;
};

enum class ClientSupervisorOutboundFileFailureKind {
    fileTooLarge,
    malformedWorkbook,
    emptyWorkbook,
    tooManyArchiveEntries,
    expandedDataTooLarge,
    tooManyRows,
    tooManyColumns,
    tooManyCells,
    tooManySharedStrings,
    cellTooLarge,
};
QString wireName(ClientSupervisorOutboundFileFailureKind kind);  // "tooManyCells"
// "ClientSupervisorOutboundFileFailureKind.tooManyCells"
QString toString(ClientSupervisorOutboundFileFailureKind kind);

class ClientSupervisorOutboundFileException : public Error {
public:
    ClientSupervisorOutboundFileException(ClientSupervisorOutboundFileFailureKind kind, QString message);
    ClientSupervisorOutboundFileFailureKind kind() const { return kind_; }
    // "ClientSupervisorOutboundFileException: " and the message.
    QString toString() const override;

private:
    ClientSupervisorOutboundFileFailureKind kind_;
};

}  // namespace vexo
