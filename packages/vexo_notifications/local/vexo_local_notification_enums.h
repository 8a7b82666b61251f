#pragma once

// The enumerations of desktop notifications. Each travels by its name only ("incomingCall",
// "suppressedForeground"); nothing relies on the order of the event types.
//
//     wireName(VexoLocalNotificationCategory::incomingCall);       // "incomingCall"
//     parseVexoAppVisibility(u"background"_s);                      // VexoAppVisibility::background

#include <QString>

namespace vexo {

enum class VexoLocalNotificationCategory { information, warning, error, incomingCall, missedCall };

enum class VexoLocalNotificationPermissionStatus { unsupported, notDetermined, denied, granted, notRequired };

enum class VexoLocalNotificationDeliveryStatus {
    delivered,
    suppressedForeground,
    unsupported,
    permissionDenied,
    failed
};

enum class VexoAppVisibility { foreground, background, minimized, unknown };

enum class VexoLocalNotificationEventType { activated, action, dismissed };

QString wireName(VexoLocalNotificationCategory value);
QString wireName(VexoLocalNotificationPermissionStatus value);
QString wireName(VexoLocalNotificationDeliveryStatus value);
QString wireName(VexoAppVisibility value);
QString wireName(VexoLocalNotificationEventType value);

// ArgumentError "No enum value with that name" for a name that is none of the values.
VexoLocalNotificationCategory parseVexoLocalNotificationCategory(const QString &name);
VexoLocalNotificationPermissionStatus parseVexoLocalNotificationPermissionStatus(const QString &name);
VexoLocalNotificationDeliveryStatus parseVexoLocalNotificationDeliveryStatus(const QString &name);
VexoAppVisibility parseVexoAppVisibility(const QString &name);
VexoLocalNotificationEventType parseVexoLocalNotificationEventType(const QString &name);

}  // namespace vexo
