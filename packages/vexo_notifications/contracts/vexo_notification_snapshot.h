#pragma once

// The centre's list at one moment, newest first, as every reader sees it. An immutable value; the
// initial snapshot is empty.
//
//     VexoNotificationSnapshot snapshot{{newest, older}};
//     snapshot.unreadCount();   // the ones whose isRead is false

#include <algorithm>
#include <vector>

#include "vexo_notifications/contracts/vexo_notification.h"

namespace vexo {

class VexoNotificationSnapshot {
public:
    VexoNotificationSnapshot() = default;
    explicit VexoNotificationSnapshot(std::vector<VexoNotification> notifications)
        : notifications_(std::move(notifications)) {}

    const std::vector<VexoNotification> &notifications() const { return notifications_; }
    qsizetype unreadCount() const {
        return std::count_if(notifications_.begin(), notifications_.end(),
                             [](const VexoNotification &notification) { return !notification.isRead(); });
    }

    friend bool operator==(const VexoNotificationSnapshot &, const VexoNotificationSnapshot &) = default;

private:
    std::vector<VexoNotification> notifications_;
};

}  // namespace vexo
