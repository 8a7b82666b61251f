#include "vexo_client_services/supervisor/vexo_api_supervisor_departments_repository.h"

#include <QSet>

#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "vexo_client_services/supervisor/supervisor_identifier.h"

namespace vexo {

namespace {

using ::vexo::v1alpha6::MonitorServiceListDepartmentsResponse;
using ::vexo::v1alpha6::OperatorStatus;
using ::vexo::v1alpha6::SupervisorServiceSetUserStatusRequest;
using ::vexo::v1alpha6::SupervisorServiceSetUserStatusResponse;

async::Duration positiveTimeout(async::Duration timeout) {
    if (timeout <= async::Duration::zero()) {
        throw ArgumentError(QStringLiteral("Must be positive."), QStringLiteral("requestTimeout"));
    }
    return timeout;
}

QStringList departmentIdsOf(const MonitorServiceListDepartmentsResponse &response) {
    QStringList ids;
    QSet<QString> seen;
    for (const std::string &raw : response.department_ids()) {
        const QString id = text::trim(QString::fromStdString(raw));
        if (id.isEmpty()) continue;
        const QString lowered = text::toLowerCase(id);
        if (seen.contains(lowered)) continue;
        seen.insert(lowered);
        ids.append(id);
    }
    return ids;
}

}  // namespace

VexoApiSupervisorDepartmentsRepository::VexoApiSupervisorDepartmentsRepository(
    async::Scheduler &scheduler, std::shared_ptr<api::ConnectCallTransport> transport,
    async::Duration requestTimeout)
    : core_(scheduler, {.transport = transport,
                        .requestTimeout = positiveTimeout(requestTimeout),
                        .timeoutReason = QStringLiteral("Supervisor department request timed out."),
                        .closeReason = QStringLiteral("Supervisor departments repository closed."),
                        .closedFailure = VexoClientClosedFailures::supervisorDepartments(),
                        .retryClass = VexoClientRetryClasses::supervisorDepartments()}),
      monitor_(transport),
      supervisor_(transport) {}

async::Future<VexoClientResult<QStringList>> VexoApiSupervisorDepartmentsRepository::loadDepartments() {
    return core_.run(
        {.operation = QStringLiteral("supervisor.departments.list"),
         .refusedStreamRetry = true,
         .closedFirst = true},
        [monitor = monitor_](api::ConnectCallOptions options) {
            return monitor.listDepartments({}, std::move(options));
        },
        &departmentIdsOf);
}

async::Future<VexoClientResult<void>> VexoApiSupervisorDepartmentsRepository::setUserStatus(
    SupervisorUserStatusCommand command) {
    const QString userId = command.userId();
    SupervisorServiceSetUserStatusRequest request;
    request.set_user_id(userId.toStdString());
    request.set_status(static_cast<OperatorStatus>(supervisorUserStatusWire(command.status())));
    if (command.comment()) request.set_comment(command.comment()->toStdString());
    for (auto entry = command.meta().cbegin(); entry != command.meta().cend(); ++entry) {
        (*request.mutable_meta())[entry.key().toStdString()] = entry.value().toStdString();
    }
    request.set_is_clear_calls(false);
    return core_.run(
        {.operation = QStringLiteral("supervisor.departments.set_user_status"),
         .refusedStreamRetry = true,
         .mutation = true,
         .closedFirst = true,
         .validate = [userId]() -> std::optional<VexoClientFailure> {
             if (isSupervisorIdentifier(userId)) return std::nullopt;
             return VexoClientFailure(
                 QStringLiteral("supervisor.departments.invalid_user_id"),
                 QStringLiteral(
                     "The operator id must contain 2 to 64 letters, digits, underscores, or hyphens."),
                 QStringLiteral("supervisor.departments.validate"), QStringLiteral("supervisor_departments"));
         }},
        [supervisor = supervisor_, request = std::move(request)](api::ConnectCallOptions options) {
            return supervisor.setUserStatus(request, std::move(options));
        },
        [](const SupervisorServiceSetUserStatusResponse &) {});
}

VexoClientResourceFactory supervisorDepartmentsRepositoryFactory() {
    return [](const VexoClientResourceArguments &arguments) -> std::shared_ptr<ClosableResource> {
        return std::make_shared<VexoApiSupervisorDepartmentsRepository>(
            arguments.scheduler, arguments.transport, arguments.timeout);
    };
}

}  // namespace vexo
