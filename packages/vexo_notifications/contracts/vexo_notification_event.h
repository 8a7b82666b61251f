#pragma once

// One change of the centre's list. added, aggregated and the read of a single notification carry
// that notification; cleared and the read of all notifications carry none.
//
//     VexoNotificationEvent{VexoNotificationEventType::added, notification}
//     VexoNotificationEvent{VexoNotificationEventType::cleared}

#include <optional>

#include "vexo_notifications/contracts/vexo_notification.h"
#include "vexo_notifications/contracts/vexo_notification_enums.h"

namespace vexo {

struct VexoNotificationEvent {
    VexoNotificationEventType type;
    std::optional<VexoNotification> notification = {};

    friend bool operator==(const VexoNotificationEvent &, const VexoNotificationEvent &) = default;
};

}  // namespace vexo
