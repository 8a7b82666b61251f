#include "vexo_operator_hotkeys/application/operator_hotkey_configuration_state.h"

#include "platform/async/scheduler.h"

namespace vexo {

using namespace Qt::StringLiterals;

QString wireName(OperatorHotkeyConfigurationFailureKind kind) {
    switch (kind) {
        case OperatorHotkeyConfigurationFailureKind::read:
            return u"read"_s;
        case OperatorHotkeyConfigurationFailureKind::create:
            return u"create"_s;
        case OperatorHotkeyConfigurationFailureKind::validation:
            return u"validation"_s;
    }
    return {};
}

OperatorHotkeyConfigurationFailure::OperatorHotkeyConfigurationFailure(
    OperatorHotkeyConfigurationFailureKind kind, QString file, std::exception_ptr cause, QString stackTrace)
    : kind_(kind),
      file_(std::move(file)),
      cause_(std::move(cause)),
      causeText_(cause_ ? async::errorText(cause_) : QString()),
      stackTrace_(cause_ && !async::stackTraceOf(cause_).isEmpty() ? async::stackTraceOf(cause_)
                                                                   : std::move(stackTrace)) {}

VexoNotificationDraft OperatorHotkeyConfigurationFailure::toNotificationDraft() const {
    QString message;
    switch (kind_) {
        case OperatorHotkeyConfigurationFailureKind::read:
            message = u"Не удалось прочитать файл горячих клавиш. Управление с клавиатуры отключено."_s;
            break;
        case OperatorHotkeyConfigurationFailureKind::create:
            message =
                u"Не удалось создать файл горячих клавиш с настройками по умолчанию. Управление с клавиатуры отключено."_s;
            break;
        case OperatorHotkeyConfigurationFailureKind::validation:
            message =
                u"Файл горячих клавиш содержит ошибку. Управление с клавиатуры отключено; исправьте файл и "
                u"перезапустите приложение."_s;
            break;
    }
    const QString stage = wireName(kind_);
    return VexoNotificationDraft(
        u"operator.hotkeys.configuration_"_s + stage, message, u"operator.hotkeys.configuration."_s + stage,
        VexoNotificationSeverity::error, VexoNotificationSource::other,
        {.fallbackTitle = u"Горячие клавиши"_s,
         .aggregationKey = u"operator.hotkeys.configuration"_s,
         .stackTrace = stackTrace_,
         .details = {{u"stage"_s, stage}, {u"file"_s, file_}, {u"cause"_s, causeText_}}});
}

}  // namespace vexo
