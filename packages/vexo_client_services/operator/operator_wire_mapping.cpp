#include "vexo_client_services/operator/operator_wire_mapping.h"

#include "platform/text/text.h"
#include "vexo_api/proto/wire_entries.h"
#include "vexo_api/proto/wire_time.h"

namespace vexo {

namespace {

QStringList texts(const google::protobuf::RepeatedPtrField<std::string> &values) {
    QStringList out;
    out.reserve(values.size());
    for (const std::string &value : values) out.append(QString::fromStdString(value));
    return out;
}

}  // namespace

OperatorStatusSnapshot operatorStatusFromGetStatus(
    const ::vexo::v1alpha6::OperatorServiceGetStatusResponse &response) {
    std::optional<DateTime> since;
    if (response.has_changed()) since = api::timestampToDateTime(response.changed()).toUtc();
    QString comment = text::trim(QString::fromStdString(response.comment()));
    return OperatorStatusSnapshot({
        .status = operatorWorkStatusFromWire(static_cast<int>(response.status())),
        .since = since,
        .comment = comment.isEmpty() ? std::nullopt : std::optional<QString>(std::move(comment)),
    });
}

QList<OperatorQueueAssignment> operatorQueueAssignmentsFromListQueues(
    const ::vexo::v1alpha6::OperatorServiceListQueuesResponse &response) {
    QList<OperatorQueueAssignment> assignments;
    assignments.reserve(response.queues_size());
    for (const auto &[key, queue] : api::readEntries(response.queues())) {
        assignments.append(OperatorQueueAssignment({
            .queueId = QString::fromStdString(key),
            .managed = queue.managed(),
            .active = queue.active(),
            .planCompleted = queue.plan_completed(),
            .postProcessing = api::presentDuration(queue.has_post_processing(), queue.post_processing()),
            .inboundIds = texts(queue.inbound_ids()),
            .outboundIds = texts(queue.outbound_ids()),
        }));
    }
    return assignments;
}

OperatorQueuePostProcessingPolicy operatorPostProcessingPolicyFromListQueues(
    const ::vexo::v1alpha6::OperatorServiceListQueuesResponse &response) {
    QList<OperatorQueuePostProcessingPolicy::Entry> entries;
    for (const auto &[key, queue] : api::readEntries(response.queues())) {
        if (!queue.has_post_processing()) continue;
        entries.append({QString::fromStdString(key), api::protoDurationToDuration(queue.post_processing())});
    }
    return OperatorQueuePostProcessingPolicy(entries);
}

}  // namespace vexo
