#include "vexo_calling_diagnostics/views/vexo_calling_notification_tester_texts.h"

namespace vexo {

QString permissionWord(VexoLocalNotificationPermissionStatus permission) {
    switch (permission) {
        case VexoLocalNotificationPermissionStatus::unsupported:
            return QStringLiteral("не поддерживается");
        case VexoLocalNotificationPermissionStatus::notDetermined:
            return QStringLiteral("не запрошено");
        case VexoLocalNotificationPermissionStatus::denied:
            return QStringLiteral("запрещено");
        case VexoLocalNotificationPermissionStatus::granted:
            return QStringLiteral("разрешено");
        case VexoLocalNotificationPermissionStatus::notRequired:
            return QStringLiteral("не требуется");
    }
    return QStringLiteral("не поддерживается");
}

QString visibilityWord(VexoAppVisibility visibility) {
    switch (visibility) {
        case VexoAppVisibility::foreground:
            return QStringLiteral("активно");
        case VexoAppVisibility::background:
            return QStringLiteral("в фоне");
        case VexoAppVisibility::minimized:
            return QStringLiteral("свёрнуто");
        case VexoAppVisibility::unknown:
            return QStringLiteral("не определено");
    }
    return QStringLiteral("не определено");
}

QString describeLocalNotificationDelivery(const VexoLocalNotificationDelivery &delivery,
                                          VexoAppVisibility visibility) {
    switch (delivery.status) {
        case VexoLocalNotificationDeliveryStatus::delivered:
            return QStringLiteral("Системное уведомление передано ОС · окно: ") + visibilityWord(visibility);
        case VexoLocalNotificationDeliveryStatus::suppressedForeground:
            return QStringLiteral("Не отправлено в ОС: окно приложения активно.");
        case VexoLocalNotificationDeliveryStatus::unsupported:
            return QStringLiteral("Системные уведомления на этой платформе не поддерживаются.");
        case VexoLocalNotificationDeliveryStatus::permissionDenied:
            return QStringLiteral("ОС не разрешила показывать уведомления.");
        case VexoLocalNotificationDeliveryStatus::failed:
            break;
    }
    QString text = QStringLiteral("Ошибка системной доставки");
    if (delivery.message) text += QStringLiteral(": ") + *delivery.message;
    return text;
}

}  // namespace vexo
