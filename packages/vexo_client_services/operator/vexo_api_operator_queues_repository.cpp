#include "vexo_client_services/operator/vexo_api_operator_queues_repository.h"

#include "platform/text/text.h"
#include "vexo_client_services/operator/operator_wire_mapping.h"

namespace vexo {

namespace {

using ::vexo::v1alpha6::OperatorServiceListQueuesResponse;
using ::vexo::v1alpha6::OperatorServiceSetQueueActivityRequest;
using ::vexo::v1alpha6::OperatorServiceSetQueueActivityResponse;

const QString setActivityOperation = QStringLiteral("operator.queues.set_activity");

VexoClientFailureResult ownFailure(const char *code, const char *message) {
    return VexoClientFailureResult(VexoClientFailure(QString::fromLatin1(code), QString::fromLatin1(message),
                                                     setActivityOperation, QStringLiteral("operator")));
}

// The snapshot with every assignment of the changed one's id (in lower case) replaced by it.
OperatorQueuesSnapshot withChanged(const OperatorQueuesSnapshot &snapshot,
                                   const OperatorQueueAssignment &changed) {
    const QString id = text::toLowerCase(changed.queueId());
    QList<OperatorQueueAssignment> assignments;
    assignments.reserve(snapshot.assignments().size());
    for (const OperatorQueueAssignment &assignment : snapshot.assignments()) {
        assignments.append(text::toLowerCase(assignment.queueId()) == id ? changed : assignment);
    }
    return OperatorQueuesSnapshot(std::move(assignments));
}

}  // namespace

void VexoApiOperatorQueuesRepository::State::publish(const VexoRepositoryCore &core,
                                                     OperatorQueuesSnapshot snapshot) {
    current = std::move(snapshot);
    if (!core.isClosed()) snapshots.add(current);
}

VexoApiOperatorQueuesRepository::VexoApiOperatorQueuesRepository(
    async::Scheduler &scheduler, std::shared_ptr<api::ConnectCallTransport> transport,
    async::Duration requestTimeout)
    : core_(std::make_shared<VexoRepositoryCore>(
          scheduler,
          VexoRepositoryConfig{.transport = transport,
                               .requestTimeout = requestTimeout,
                               .timeoutReason = QStringLiteral("Operator queues request timed out."),
                               .closeReason = QStringLiteral("Operator queues repository closed."),
                               .closedFailure = VexoClientClosedFailures::operatorQueues(),
                               .retryClass = VexoClientRetryClasses::operatorReads()})),
      state_(std::make_shared<State>()),
      operators_(transport) {}

async::Future<VexoClientResult<OperatorQueuesSnapshot>> VexoApiOperatorQueuesRepository::load() {
    return core_->run(
        {.operation = QStringLiteral("operator.queues.list")},
        [operators = operators_](api::ConnectCallOptions options) {
            return operators.listQueues({}, std::move(options));
        },
        [core = core_, state = state_](const OperatorServiceListQueuesResponse &response) {
            OperatorQueuesSnapshot snapshot(operatorQueueAssignmentsFromListQueues(response));
            state->publish(*core, snapshot);
            return snapshot;
        });
}

async::Future<VexoClientResult<OperatorQueueAssignment>> VexoApiOperatorQueuesRepository::setQueueActive(
    QString queueId, bool active) {
    return state_->mutations.run([core = core_, state = state_, operators = operators_,
                                  queueId = std::move(queueId),
                                  active] { return activate(core, state, operators, queueId, active); });
}

async::Future<VexoClientResult<OperatorQueueAssignment>> VexoApiOperatorQueuesRepository::activate(
    std::shared_ptr<VexoRepositoryCore> core, std::shared_ptr<State> state,
    api::OperatorServiceClient operators, QString queueId, bool active) {
    if (core->isClosed()) co_return VexoClientFailureResult(core->closedFailure());
    const QString id = text::trim(queueId);
    const std::optional<OperatorQueueAssignment> found =
        id.isEmpty() ? std::nullopt : state->current.byId(text::toLowerCase(id));
    if (!found) co_return ownFailure("operator.queue_not_found", "The assigned queue does not exist.");
    if (!found->managed()) {
        co_return ownFailure("operator.queue_not_managed",
                             "Queue activity cannot be changed by this operator.");
    }
    if (found->active() == active) co_return VexoClientSuccess<OperatorQueueAssignment>(*found);

    auto request = std::make_shared<OperatorServiceSetQueueActivityRequest>();
    request->set_queue_id(found->queueId().toStdString());
    request->set_active(active);
    // Built outside the await: the call holds the request, the frame only the future.
    async::Future<VexoClientResult<OperatorQueueAssignment>> sent = core->run(
        {.operation = setActivityOperation, .recheckClosedAfterResponse = false},
        [operators, request](api::ConnectCallOptions options) {
            return operators.setQueueActivity(*request, std::move(options));
        },
        [core, state, changed = found->withActive(active)](const OperatorServiceSetQueueActivityResponse &) {
            // On the snapshot current now: a load may have finished while the call ran.
            state->publish(*core, withChanged(state->current, changed));
            return changed;
        });
    VexoClientResult<OperatorQueueAssignment> result = co_await std::move(sent);
    co_return result;
}

async::Future<void> VexoApiOperatorQueuesRepository::close() {
    return core_->close([state = state_] { return drain(state); });
}

async::Future<void> VexoApiOperatorQueuesRepository::drain(std::shared_ptr<State> state) {
    co_await state->mutations.idle();
    co_await state->snapshots.close();
}

}  // namespace vexo
