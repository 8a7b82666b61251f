#include "apps/vexo/presentation/operator_hotkey_ports.h"

#include "vexo_notifications/contracts/vexo_notification_details.h"

namespace vexo {

using namespace Qt::Literals::StringLiterals;

OperatorHotkeyHostToken nextOperatorHotkeyHostToken() {
    static OperatorHotkeyHostToken last = 0;
    return ++last;
}

VexoNotificationDraft operatorHotkeyRegistrationUnavailableDraft(OperatorHotkeyPlatform platform) {
    return VexoNotificationDraft(
        u"operator.hotkeys.registration_unavailable"_s,
        u"Глобальные горячие клавиши недоступны. Управление клавишами внутри активного окна остаётся доступным."_s,
        u"operator.hotkeys.registration"_s, VexoNotificationSeverity::warning, VexoNotificationSource::other,
        {.fallbackTitle = u"Горячие клавиши"_s,
         .aggregationKey = u"operator.hotkeys.registration_unavailable"_s,
         .details = {{u"platform"_s, wireName(platform)}}});
}

}  // namespace vexo
