#include "vexo_client_services/monitoring/vexo_api_monitor_calls_repository.h"

#include <algorithm>

#include "platform/text/text.h"
#include "vexo_client_services/monitoring/vexo_api_monitor_call_mapper.h"

namespace vexo {

namespace {

using ::vexo::v1alpha6::MonitorServiceListUserActiveCallsRequest;
using ::vexo::v1alpha6::MonitorServiceListUserActiveCallsResponse;

const QString listOperation = QStringLiteral("monitor.list_user_active_calls");

bool before(const ClientMonitoredCall &left, const ClientMonitoredCall &right) {
    if (left.createdAt().has_value() != right.createdAt().has_value()) return left.createdAt().has_value();
    if (left.createdAt() && *left.createdAt() != *right.createdAt())
        return *left.createdAt() < *right.createdAt();
    return left.callId() < right.callId();
}

QList<ClientMonitoredCall> callsOf(const MonitorServiceListUserActiveCallsResponse &response) {
    QList<ClientMonitoredCall> calls;
    calls.reserve(response.calls_size());
    for (const auto &call : response.calls()) calls.append(VexoApiMonitorCallMapper::decode(call));
    std::stable_sort(calls.begin(), calls.end(), before);
    return calls;
}

}  // namespace

VexoApiMonitorCallsRepository::VexoApiMonitorCallsRepository(
    async::Scheduler &scheduler, std::shared_ptr<api::ConnectCallTransport> transport,
    async::Duration requestTimeout)
    : core_(scheduler, {.transport = transport,
                        .requestTimeout = requestTimeout,
                        .timeoutReason = QStringLiteral("Monitor active calls request timed out."),
                        .closeReason = QStringLiteral("Monitor active calls repository closed."),
                        .closedFailure = VexoClientClosedFailures::monitorCalls(),
                        .retryClass = VexoClientRetryClasses::monitorCalls()}),
      monitor_(transport) {}

async::Future<VexoClientResult<QList<ClientMonitoredCall>>>
VexoApiMonitorCallsRepository::listUserActiveCalls(QString userId) {
    const QString id = text::trim(userId);
    auto request = std::make_shared<MonitorServiceListUserActiveCallsRequest>();
    request->set_user_id(id.toStdString());
    return core_.run(
        {.operation = listOperation,
         .refusedStreamRetry = true,
         .validate = [id]() -> std::optional<VexoClientFailure> {
             if (!id.isEmpty()) return std::nullopt;
             return VexoClientFailure(QStringLiteral("monitor.invalid_user_id"),
                                      QStringLiteral("The monitored user id must not be empty."),
                                      listOperation, QStringLiteral("monitor"));
         }},
        [monitor = monitor_, request](api::ConnectCallOptions options) {
            return monitor.listUserActiveCalls(*request, std::move(options));
        },
        [](const MonitorServiceListUserActiveCallsResponse &response) { return callsOf(response); });
}

}  // namespace vexo
