#include "vexo_client_contracts/supervisor/supervisor_group_numbers.h"

#include <algorithm>

#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "vexo_client_contracts/canonical_id.h"
#include "vexo_client_contracts/supervisor/supervisor_sorted_ids.h"

namespace vexo {

namespace {

QString requireText(const QString &text, const char *field) {
    QString trimmed = text::trim(text);
    if (trimmed.isEmpty())
        throw ArgumentError(QStringLiteral("Must not be empty."), QString::fromLatin1(field));
    return trimmed;
}

}  // namespace

qint64 supervisorAgentsAbsent(qint64 total, qint64 active, qint64 paused) {
    return std::clamp(total - active - paused, qint64{0}, std::max(total, qint64{0}));
}

SupervisorGroupNumberSummary::SupervisorGroupNumberSummary(SupervisorGroupNumberSummaryFields fields)
    : fields_(std::move(fields)) {
    fields_.queueId = requireText(fields_.queueId, "queueId");
    fields_.extension = text::trim(fields_.extension);
}

SupervisorGroupNumbersSnapshot::SupervisorGroupNumbersSnapshot(QList<SupervisorGroupNumberSummary> groups,
                                                               DateTime fetchedAt) {
    auto data = std::make_shared<Data>(
        Data{sortedByCanonicalId(
                 std::move(groups), [](const SupervisorGroupNumberSummary &group) { return group.queueId(); },
                 QStringLiteral("groups"), QStringLiteral("Duplicate queue id.")),
             {},
             fetchedAt.toUtc()});
    for (const SupervisorGroupNumberSummary &group : data->groups) {
        data->byQueueId.insert(canonicalId(group.queueId()), group);
    }
    data_ = std::move(data);
}

std::optional<SupervisorGroupNumberSummary> SupervisorGroupNumbersSnapshot::byQueueId(
    const QString &queueId) const {
    const auto found = data_->byQueueId.constFind(canonicalId(queueId));
    if (found == data_->byQueueId.constEnd()) return std::nullopt;
    return *found;
}

SupervisorGroupNumberAgentsSnapshot::SupervisorGroupNumberAgentsSnapshot(
    const QString &queueId, bool active, QList<SupervisorCampaignAgent> agents, DateTime fetchedAt)
    : data_(std::make_shared<const Data>(
          Data{requireText(queueId, "queueId"), active,
               sortedByCanonicalId(
                   std::move(agents), [](const SupervisorCampaignAgent &agent) { return agent.userId(); },
                   QStringLiteral("agents"), QStringLiteral("Duplicate user id.")),
               fetchedAt.toUtc()})) {}

VexoClientFailure groupNumbersQueueIdentityMismatchFailure(const QString &actualQueueId,
                                                           const QString &expectedQueueId) {
    return VexoClientFailure(
        QStringLiteral("supervisor.group_numbers.queue_identity_mismatch"),
        QStringLiteral("The server returned agents for another group-number queue."),
        QStringLiteral("supervisor.group_numbers.list_agents"), QStringLiteral("supervisor_group_numbers"),
        {.details = value::ValueMap({{QStringLiteral("expected_queue_id"), expectedQueueId},
                                     {QStringLiteral("actual_queue_id"), actualQueueId}})});
}

}  // namespace vexo
