#include "vexo_client_contracts/operator/operator_queues.h"

#include <algorithm>

#include "platform/errors/errors.h"
#include "platform/text/text.h"

namespace vexo {

OperatorQueueAssignment::OperatorQueueAssignment(OperatorQueueAssignmentFields fields)
    : fields_(std::move(fields)) {
    fields_.queueId = text::trim(fields_.queueId);
    if (fields_.queueId.isEmpty()) {
        throw ArgumentError(QStringLiteral("Must not be empty."), QStringLiteral("queueId"));
    }
}

OperatorQueueAssignment OperatorQueueAssignment::withActive(bool active) const {
    OperatorQueueAssignmentFields fields = fields_;
    fields.active = active;
    return OperatorQueueAssignment(std::move(fields));
}

OperatorQueuesSnapshot::OperatorQueuesSnapshot() : data_(std::make_shared<const Data>()) {}

OperatorQueuesSnapshot::OperatorQueuesSnapshot(QList<OperatorQueueAssignment> assignments) {
    auto data = std::make_shared<Data>();
    // Stable, so case-twins keep the order they came in and the later one wins the look-up.
    std::stable_sort(assignments.begin(), assignments.end(),
                     [](const OperatorQueueAssignment &left, const OperatorQueueAssignment &right) {
                         return text::compareCodeUnits(text::toLowerCase(left.queueId()),
                                                       text::toLowerCase(right.queueId())) < 0;
                     });
    data->assignments = std::move(assignments);
    for (qsizetype i = 0; i < data->assignments.size(); ++i) {
        data->index.insert(text::toLowerCase(data->assignments[i].queueId()), i);
    }
    data_ = std::move(data);
}

std::optional<OperatorQueueAssignment> OperatorQueuesSnapshot::byId(const QString &lowerCasedId) const {
    const auto found = data_->index.constFind(lowerCasedId);
    if (found == data_->index.constEnd()) return std::nullopt;
    return data_->assignments[*found];
}

}  // namespace vexo
