#include "vexo_client_services/vexo_client_closed_failure.h"

#include <iterator>
#include <vector>

#include "platform/errors/assert.h"

namespace vexo {
namespace {

using Kind = VexoClientClosedRepository;

struct ClosedRow {
    Kind kind;
    const char *code;
    const char *message;
    const char *operation;
    const char *source;
};

constexpr ClosedRow closedRows[] = {
    {Kind::directory, "directory.closed", "Directory repository is closed.", "directory.lifecycle",
     "directory"},
    {Kind::monitorCalls, "monitor.closed", "Monitor active calls repository is closed.", "monitor.lifecycle",
     "monitor"},
    {Kind::operatorProfile, "operator.closed", "Operator profile repository is closed.", "operator.lifecycle",
     "operator"},
    {Kind::operatorCallHistory, "operator.call_history_closed", "Operator call history repository is closed.",
     "operator.call_history.lifecycle", "operator"},
    {Kind::operatorFavorites, "operator.favorites_closed", "Operator favorites repository is closed.",
     "operator.favorites.lifecycle", "operator"},
    {Kind::operatorQueues, "operator.queues_closed", "Operator queues repository is closed.",
     "operator.queues.lifecycle", "operator"},
    {Kind::operatorStatistics, "operator.statistics_closed", "Operator statistics repository is closed.",
     "operator.statistics.lifecycle", "operator"},
    {Kind::operatorStatus, "operator.status_closed", "Operator status repository is closed.",
     "operator.status_lifecycle", "operator"},
    {Kind::recordingTokenProvider, "recordings.token_provider_closed",
     "Call recording token provider is closed.", "recordings.token.lifecycle", "recordings"},
    {Kind::supervisorCallLimits, "supervisor.call_limits.closed",
     "Supervisor call-limit repository is closed.", "supervisor.call_limits.lifecycle",
     "supervisor_call_limits"},
    {Kind::supervisorDepartments, "supervisor.departments.closed",
     "Supervisor departments repository is closed.", "supervisor.departments.lifecycle",
     "supervisor_departments"},
    {Kind::supervisorGroupNumbers, "supervisor.group_numbers.closed",
     "Supervisor group-number repository is closed.", "supervisor.group_numbers.lifecycle",
     "supervisor_group_numbers"},
    {Kind::supervisorInboundCampaigns, "supervisor.inbound.closed",
     "Supervisor inbound campaigns repository is closed.", "supervisor.inbound.lifecycle",
     "supervisor_inbound_campaigns"},
    {Kind::supervisorOutboundCampaigns, "supervisor.outbound.closed",
     "Supervisor outbound campaigns repository is closed.", "supervisor.outbound.lifecycle",
     "supervisor_outbound_campaigns"},
    {Kind::supervisorTasks, "supervisor.tasks.closed", "Supervisor tasks repository is closed.",
     "supervisor.tasks.lifecycle", "supervisor_tasks"},
};
static_assert(std::size(closedRows) == vexoClientClosedRepositoryCount);

}  // namespace

const VexoClientClosedFailure &VexoClientClosedFailures::of(VexoClientClosedRepository repository) {
    static const std::vector<VexoClientClosedFailure> failures = [] {
        std::vector<VexoClientClosedFailure> built;
        for (std::size_t i = 0; i < std::size(closedRows); ++i) {
            const ClosedRow &row = closedRows[i];
            VEXO_ASSERT(static_cast<std::size_t>(row.kind) == i, );
            built.push_back({QString::fromLatin1(row.code), QString::fromLatin1(row.message),
                             QString::fromLatin1(row.operation), QString::fromLatin1(row.source)});
        }
        return built;
    }();
    return failures.at(static_cast<std::size_t>(repository));
}

const VexoClientClosedFailure &VexoClientClosedFailures::directory() {
    return of(Kind::directory);
}
const VexoClientClosedFailure &VexoClientClosedFailures::monitorCalls() {
    return of(Kind::monitorCalls);
}
const VexoClientClosedFailure &VexoClientClosedFailures::operatorProfile() {
    return of(Kind::operatorProfile);
}
const VexoClientClosedFailure &VexoClientClosedFailures::operatorCallHistory() {
    return of(Kind::operatorCallHistory);
}
const VexoClientClosedFailure &VexoClientClosedFailures::operatorFavorites() {
    return of(Kind::operatorFavorites);
}
const VexoClientClosedFailure &VexoClientClosedFailures::operatorQueues() {
    return of(Kind::operatorQueues);
}
const VexoClientClosedFailure &VexoClientClosedFailures::operatorStatistics() {
    return of(Kind::operatorStatistics);
}
const VexoClientClosedFailure &VexoClientClosedFailures::operatorStatus() {
    return of(Kind::operatorStatus);
}
const VexoClientClosedFailure &VexoClientClosedFailures::recordingTokenProvider() {
    return of(Kind::recordingTokenProvider);
}
const VexoClientClosedFailure &VexoClientClosedFailures::supervisorCallLimits() {
    return of(Kind::supervisorCallLimits);
}
const VexoClientClosedFailure &VexoClientClosedFailures::supervisorDepartments() {
    return of(Kind::supervisorDepartments);
}
const VexoClientClosedFailure &VexoClientClosedFailures::supervisorGroupNumbers() {
    return of(Kind::supervisorGroupNumbers);
}
const VexoClientClosedFailure &VexoClientClosedFailures::supervisorInboundCampaigns() {
    return of(Kind::supervisorInboundCampaigns);
}
const VexoClientClosedFailure &VexoClientClosedFailures::supervisorOutboundCampaigns() {
    return of(Kind::supervisorOutboundCampaigns);
}
const VexoClientClosedFailure &VexoClientClosedFailures::supervisorTasks() {
    return of(Kind::supervisorTasks);
}

}  // namespace vexo
