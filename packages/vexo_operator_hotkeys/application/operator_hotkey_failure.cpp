#include "vexo_operator_hotkeys/application/operator_hotkey_failure.h"

namespace vexo {

using namespace Qt::StringLiterals;

QString wireName(OperatorHotkeyFailureStage stage) {
    switch (stage) {
        case OperatorHotkeyFailureStage::registration:
            return u"registration"_s;
        case OperatorHotkeyFailureStage::command:
            return u"command"_s;
        case OperatorHotkeyFailureStage::stop:
            return u"stop"_s;
    }
    return {};
}

OperatorHotkeyFailure::OperatorHotkeyFailure(OperatorHotkeyFailureStage stage,
                                             std::optional<OperatorHotkeyDecisionKind> decision,
                                             async::AsyncError cause)
    : stage_(stage),
      decision_(decision),
      cause_(std::move(cause)),
      causeText_(cause_.exception ? async::errorText(cause_.exception) : QString()) {}

VexoNotificationDraft OperatorHotkeyFailure::toNotificationDraft() const {
    QString message;
    switch (stage_) {
        case OperatorHotkeyFailureStage::registration:
            message =
                u"Не удалось включить глобальные горячие клавиши. Управление клавишами внутри активного окна "
                u"остаётся "
                u"доступным."_s;
            break;
        case OperatorHotkeyFailureStage::command:
            message = u"Не удалось выполнить команду управления вызовом с клавиатуры."_s;
            break;
        case OperatorHotkeyFailureStage::stop:
            message = u"Не удалось корректно отключить глобальные горячие клавиши."_s;
            break;
    }
    const QString stage = wireName(stage_);
    const QString code = u"operator.hotkeys."_s + stage;
    VexoNotificationDetails details{{u"stage"_s, stage}};
    if (decision_) details = details.with(u"decision"_s, wireName(*decision_));
    details = details.with(u"cause"_s, causeText_);
    return VexoNotificationDraft(code, message, code,
                                 stage_ == OperatorHotkeyFailureStage::command
                                     ? VexoNotificationSeverity::error
                                     : VexoNotificationSeverity::warning,
                                 VexoNotificationSource::other,
                                 {.fallbackTitle = u"Горячие клавиши"_s,
                                  .aggregationKey = code,
                                  .stackTrace = cause_.stackTrace,
                                  .details = std::move(details)});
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
