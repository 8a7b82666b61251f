#include "client_supervisor/outbound_campaigns/files/client_supervisor_outbound_file_limits.h"

#include <array>

namespace vexo {
namespace {

using Kind = ClientSupervisorOutboundFileFailureKind;

constexpr std::array kindNames = {
    std::pair{Kind::fileTooLarge, "fileTooLarge"},
    std::pair{Kind::malformedWorkbook, "malformedWorkbook"},
    std::pair{Kind::emptyWorkbook, "emptyWorkbook"},
    std::pair{Kind::tooManyArchiveEntries, "tooManyArchiveEntries"},
    std::pair{Kind::expandedDataTooLarge, "expandedDataTooLarge"},
    std::pair{Kind::tooManyRows, "tooManyRows"},
    std::pair{Kind::tooManyColumns, "tooManyColumns"},
    std::pair{Kind::tooManyCells, "tooManyCells"},
    std::pair{Kind::tooManySharedStrings, "tooManySharedStrings"},
    std::pair{Kind::cellTooLarge, "cellTooLarge"},
};

}  // namespace

QString wireName(ClientSupervisorOutboundFileFailureKind kind) {
    for (const auto &[value, name] : kindNames) {
        if (value == kind) return QString::fromLatin1(name);
    }
    return {};
}

QString toString(ClientSupervisorOutboundFileFailureKind kind) {
    return QStringLiteral("ClientSupervisorOutboundFileFailureKind.") + wireName(kind);
}

ClientSupervisorOutboundFileException::ClientSupervisorOutboundFileException(
    ClientSupervisorOutboundFileFailureKind kind, QString message)
    : Error(std::move(message)), kind_(kind) {}

QString ClientSupervisorOutboundFileException::toString() const {
    return QStringLiteral("ClientSupervisorOutboundFileException: ") + message();
}

}  // namespace vexo
