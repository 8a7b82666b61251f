#pragma once

// The status words and lines the notification tester shows about the desktop side: the permission
// and window visibility words, and what became of a desktop test.
//
//     status = describeLocalNotificationDelivery(delivery, visibility);
//     // "Системное уведомление передано ОС · окно: в фоне"

#include <QString>

#include "vexo_notifications/local/vexo_local_notification_enums.h"
#include "vexo_notifications/local/vexo_local_notification_request.h"

namespace vexo {

QString permissionWord(VexoLocalNotificationPermissionStatus permission);
QString visibilityWord(VexoAppVisibility visibility);
QString describeLocalNotificationDelivery(const VexoLocalNotificationDelivery &delivery,
                                          VexoAppVisibility visibility);

}  // namespace vexo
