#include "vexo_client_services/vexo_client_closed_failure.h"

namespace vexo {

const VexoClientClosedFailure &VexoClientClosedFailures::directory() {
    static const VexoClientClosedFailure value{
        QStringLiteral("directory.closed"), QStringLiteral("Directory repository is closed."),
        QStringLiteral("directory.lifecycle"), QStringLiteral("directory")};
    return value;
}

const VexoClientClosedFailure &VexoClientClosedFailures::monitorCalls() {
    static const VexoClientClosedFailure value{
        QStringLiteral("monitor.closed"), QStringLiteral("Monitor active calls repository is closed."),
        QStringLiteral("monitor.lifecycle"), QStringLiteral("monitor")};
    return value;
}

const VexoClientClosedFailure &VexoClientClosedFailures::operatorProfile() {
    static const VexoClientClosedFailure value{
        QStringLiteral("operator.closed"), QStringLiteral("Operator profile repository is closed."),
        QStringLiteral("operator.lifecycle"), QStringLiteral("operator")};
    return value;
}

const VexoClientClosedFailure &VexoClientClosedFailures::operatorCallHistory() {
    static const VexoClientClosedFailure value{QStringLiteral("operator.call_history_closed"),
                                               QStringLiteral("Operator call history repository is closed."),
                                               QStringLiteral("operator.call_history.lifecycle"),
                                               QStringLiteral("operator")};
    return value;
}

const VexoClientClosedFailure &VexoClientClosedFailures::operatorFavorites() {
    static const VexoClientClosedFailure value{QStringLiteral("operator.favorites_closed"),
                                               QStringLiteral("Operator favorites repository is closed."),
                                               QStringLiteral("operator.favorites.lifecycle"),
                                               QStringLiteral("operator")};
    return value;
}

const VexoClientClosedFailure &VexoClientClosedFailures::operatorQueues() {
    static const VexoClientClosedFailure value{
        QStringLiteral("operator.queues_closed"), QStringLiteral("Operator queues repository is closed."),
        QStringLiteral("operator.queues.lifecycle"), QStringLiteral("operator")};
    return value;
}

const VexoClientClosedFailure &VexoClientClosedFailures::operatorStatistics() {
    static const VexoClientClosedFailure value{QStringLiteral("operator.statistics_closed"),
                                               QStringLiteral("Operator statistics repository is closed."),
                                               QStringLiteral("operator.statistics.lifecycle"),
                                               QStringLiteral("operator")};
    return value;
}

const VexoClientClosedFailure &VexoClientClosedFailures::operatorStatus() {
    static const VexoClientClosedFailure value{
        QStringLiteral("operator.status_closed"), QStringLiteral("Operator status repository is closed."),
        QStringLiteral("operator.status_lifecycle"), QStringLiteral("operator")};
    return value;
}

const VexoClientClosedFailure &VexoClientClosedFailures::recordingTokenProvider() {
    static const VexoClientClosedFailure value{QStringLiteral("recordings.token_provider_closed"),
                                               QStringLiteral("Call recording token provider is closed."),
                                               QStringLiteral("recordings.token.lifecycle"),
                                               QStringLiteral("recordings")};
    return value;
}

const VexoClientClosedFailure &VexoClientClosedFailures::supervisorCallLimits() {
    static const VexoClientClosedFailure value{QStringLiteral("supervisor.call_limits.closed"),
                                               QStringLiteral("Supervisor call-limit repository is closed."),
                                               QStringLiteral("supervisor.call_limits.lifecycle"),
                                               QStringLiteral("supervisor_call_limits")};
    return value;
}

const VexoClientClosedFailure &VexoClientClosedFailures::supervisorDepartments() {
    static const VexoClientClosedFailure value{QStringLiteral("supervisor.departments.closed"),
                                               QStringLiteral("Supervisor departments repository is closed."),
                                               QStringLiteral("supervisor.departments.lifecycle"),
                                               QStringLiteral("supervisor_departments")};
    return value;
}

const VexoClientClosedFailure &VexoClientClosedFailures::supervisorGroupNumbers() {
    static const VexoClientClosedFailure value{
        QStringLiteral("supervisor.group_numbers.closed"),
        QStringLiteral("Supervisor group-number repository is closed."),
        QStringLiteral("supervisor.group_numbers.lifecycle"), QStringLiteral("supervisor_group_numbers")};
    return value;
}

const VexoClientClosedFailure &VexoClientClosedFailures::supervisorInboundCampaigns() {
    static const VexoClientClosedFailure value{
        QStringLiteral("supervisor.inbound.closed"),
        QStringLiteral("Supervisor inbound campaigns repository is closed."),
        QStringLiteral("supervisor.inbound.lifecycle"), QStringLiteral("supervisor_inbound_campaigns")};
    return value;
}

const VexoClientClosedFailure &VexoClientClosedFailures::supervisorOutboundCampaigns() {
    static const VexoClientClosedFailure value{
        QStringLiteral("supervisor.outbound.closed"),
        QStringLiteral("Supervisor outbound campaigns repository is closed."),
        QStringLiteral("supervisor.outbound.lifecycle"), QStringLiteral("supervisor_outbound_campaigns")};
    return value;
}

const VexoClientClosedFailure &VexoClientClosedFailures::supervisorTasks() {
    static const VexoClientClosedFailure value{
        QStringLiteral("supervisor.tasks.closed"), QStringLiteral("Supervisor tasks repository is closed."),
        QStringLiteral("supervisor.tasks.lifecycle"), QStringLiteral("supervisor_tasks")};
    return value;
}

}  // namespace vexo
