#include "vexo_client_services/supervisor/vexo_api_supervisor_group_numbers_repository.h"

#include "platform/text/text.h"
#include "vexo_api/proto/wire_entries.h"
#include "vexo_client_services/repository_error_mapping.h"
#include "vexo_client_services/supervisor/supervisor_agent_wire_mapping.h"
#include "vexo_client_services/supervisor/supervisor_identifier.h"

namespace vexo {

namespace {

using ::vexo::v1alpha6::GroupServiceListAgentsRequest;
using ::vexo::v1alpha6::GroupServiceListAgentsResponse;
using ::vexo::v1alpha6::GroupServiceListGroupsResponse;

const QString source = QStringLiteral("supervisor_group_numbers");
const QString listAgentsOperation = QStringLiteral("supervisor.group_numbers.list_agents");

// The answer for another queue is a failure of its own, thrown from the mapping and handed on
// as it is; every other error goes through the class's mapping.
std::function<VexoClientFailure(const std::exception_ptr &)> passingOwnFailures(QString operation) {
    return [operation = std::move(operation)](const std::exception_ptr &error) {
        try {
            std::rethrow_exception(error);
        } catch (const VexoClientFailure &failure) {
            return failure;
        } catch (...) {
        }
        return mapRepositoryError(error, operation, VexoClientRetryClasses::supervisorGroupNumbers());
    };
}

SupervisorGroupNumberSummary summaryOf(const std::string &queueId,
                                       const ::vexo::v1alpha6::GroupStatistics &group) {
    return SupervisorGroupNumberSummary({.queueId = QString::fromStdString(queueId),
                                         .extension = QString::fromStdString(group.extension()),
                                         .agentsTotal = group.agents_total(),
                                         .agentsPaused = group.agents_paused(),
                                         .agentsActive = group.agents_active(),
                                         .agentsPlanCompleted = group.agents_plan_completed(),
                                         .callsReceived = group.calls_received(),
                                         .callsLost = group.calls_lost(),
                                         .callsSuccessful = group.calls_successful(),
                                         .callsTransferred = group.calls_accepted_transfer()});
}

}  // namespace

VexoApiSupervisorGroupNumbersRepository::VexoApiSupervisorGroupNumbersRepository(
    async::Scheduler &scheduler, std::shared_ptr<api::ConnectCallTransport> transport,
    async::Duration requestTimeout)
    : core_(scheduler, {.transport = transport,
                        .requestTimeout = requestTimeout,
                        .timeoutReason = QStringLiteral("Supervisor group-number request timed out."),
                        .closeReason = QStringLiteral("Supervisor group-number repository closed."),
                        .closedFailure = VexoClientClosedFailures::supervisorGroupNumbers(),
                        .retryClass = VexoClientRetryClasses::supervisorGroupNumbers()}),
      groups_(transport),
      clock_([&scheduler] { return scheduler.now(); }) {}

async::Future<VexoClientResult<SupervisorGroupNumbersSnapshot>>
VexoApiSupervisorGroupNumbersRepository::loadGroupNumbers() {
    return core_.run(
        {.operation = QStringLiteral("supervisor.group_numbers.list_groups"), .refusedStreamRetry = true},
        [groups = groups_](api::ConnectCallOptions options) {
            return groups.listGroups({}, std::move(options));
        },
        [clock = clock_](const GroupServiceListGroupsResponse &response) {
            QList<SupervisorGroupNumberSummary> summaries;
            for (const auto &[queueId, group] : api::readEntries(response.queues())) {
                summaries.append(summaryOf(queueId, group));
            }
            return SupervisorGroupNumbersSnapshot(std::move(summaries), clock());
        });
}

async::Future<VexoClientResult<SupervisorGroupNumberAgentsSnapshot>>
VexoApiSupervisorGroupNumbersRepository::loadAgents(QString queueId) {
    const QString requested = text::trim(queueId);
    GroupServiceListAgentsRequest request;
    request.set_queue_id(requested.toStdString());
    return core_.run(
        {.operation = listAgentsOperation,
         .refusedStreamRetry = true,
         .validate = [requested]() -> std::optional<VexoClientFailure> {
             if (isSupervisorIdentifier(requested)) return std::nullopt;
             return VexoClientFailure(
                 QStringLiteral("supervisor.group_numbers.invalid_queue_id"),
                 QStringLiteral(
                     "The group-number queue id must contain 2 to 64 letters, digits, underscores, "
                     "or hyphens."),
                 QStringLiteral("supervisor.group_numbers.validate"), source);
         },
         .mapError = passingOwnFailures(listAgentsOperation)},
        [groups = groups_, request = std::move(request)](api::ConnectCallOptions options) {
            return groups.listAgents(request, std::move(options));
        },
        [clock = clock_, requested](const GroupServiceListAgentsResponse &response) {
            const QString answered = text::trim(QString::fromStdString(response.queue_id()));
            if (!answered.isEmpty() && answered != requested) {
                throw VexoClientFailure(
                    QStringLiteral("supervisor.group_numbers.queue_identity_mismatch"),
                    QStringLiteral("The server returned agents for another group-number queue."),
                    listAgentsOperation, source,
                    {.details = value::ValueMap({{QStringLiteral("requested_queue_id"), requested},
                                                 {QStringLiteral("actual_queue_id"), answered}})});
            }
            QList<SupervisorCampaignAgent> agents;
            for (const auto &[userId, statistics] : api::readEntries(response.agents())) {
                agents.append(supervisorCampaignAgentFromWire(userId, statistics));
            }
            return SupervisorGroupNumberAgentsSnapshot(answered.isEmpty() ? requested : answered,
                                                       response.active(), std::move(agents), clock());
        });
}

VexoClientResourceFactory supervisorGroupNumbersRepositoryFactory() {
    return [](const VexoClientResourceArguments &arguments) -> std::shared_ptr<ClosableResource> {
        return std::make_shared<VexoApiSupervisorGroupNumbersRepository>(
            arguments.scheduler, arguments.transport, arguments.timeout);
    };
}

}  // namespace vexo
