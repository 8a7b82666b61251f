#include "vexo_client_contracts/supervisor/supervisor_user_status.h"

#include <cstddef>

#include "platform/errors/errors.h"
#include "platform/text/text.h"

namespace vexo {

int supervisorUserStatusWire(SupervisorUserStatus status) {
    return supervisorUserStatusWireNumbers[static_cast<std::size_t>(status)];
}

SupervisorUserStatusCommand::SupervisorUserStatusCommand(QString userId, SupervisorUserStatus status)
    : userId_(std::move(userId)), status_(status) {}

SupervisorUserStatusCommand SupervisorUserStatusCommand::create(const QString &userId,
                                                                SupervisorUserStatus status) {
    QString trimmed = text::trim(userId);
    if (trimmed.isEmpty())
        throw ArgumentError(QStringLiteral("Must not be empty."), QStringLiteral("userId"));
    return SupervisorUserStatusCommand(std::move(trimmed), status);
}

VexoClientFailure supervisorStatusChangeFailure(const QString &codeWord, const QString &message,
                                                bool backendApplied, std::optional<QString> requestId) {
    return VexoClientFailure(
        QStringLiteral("supervisor.status_") + codeWord, message,
        QStringLiteral("supervisor.departments.change_user_status"), QStringLiteral("supervisor_departments"),
        {.correlationId = std::move(requestId),
         .details = value::ValueMap({{QStringLiteral("backendApplied"), backendApplied}})});
}

}  // namespace vexo
