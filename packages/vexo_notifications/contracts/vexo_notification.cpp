#include "vexo_notifications/contracts/vexo_notification.h"

#include <utility>

namespace vexo {

VexoNotification VexoNotification::copyWith(bool isRead, VexoNotificationChanges changes) const {
    VexoNotificationFields fields = fields_;
    fields.isRead = isRead;
    if (changes.lastOccurredAt) fields.lastOccurredAt = *changes.lastOccurredAt;
    if (changes.occurrenceCount) fields.occurrenceCount = *changes.occurrenceCount;
    if (changes.correlationId) fields.correlationId = std::move(changes.correlationId);
    return VexoNotification(std::move(fields));
}

}  // namespace vexo
