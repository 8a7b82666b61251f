#include "vexo_client_services/reports/vexo_api_supervisor_call_history_repository.h"

#include "vexo_api/connect/connect_exception.h"

namespace vexo {

VexoApiSupervisorCallHistoryRepository::VexoApiSupervisorCallHistoryRepository(
    const std::shared_ptr<api::ConnectCallTransport> &, const QUrl &) {}

async::Future<void> VexoApiSupervisorCallHistoryRepository::close() {
    return closing_.run([this] {
        cancellation_.cancel(api::ConnectException(
            api::ConnectCode::canceled, QStringLiteral("Supervisor call history repository closed.")));
    });
}

}  // namespace vexo
