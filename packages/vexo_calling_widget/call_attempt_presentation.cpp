#include "vexo_calling_widget/call_attempt_presentation.h"

namespace vexo {

VexoCallAttemptPresentation callAttemptPresentation(std::optional<int> responseCode,
                                                    const std::optional<QString> &responseReason) {
    if (responseCode) {
        switch (*responseCode) {
            case 404:
                return {QStringLiteral("Номер не зарегистрирован")};
            case 480:
                return {QStringLiteral("Пользователь сейчас недоступен (не в сети)")};
            case 486:
                return {QStringLiteral("Пользователь занят")};
            case 603:
                return {QStringLiteral("Вызов отклонён")};
            default:
                break;
        }
    }
    const QString phrase = responseReason ? responseReason->trimmed() : QString();
    if (responseCode) {
        if (!phrase.isEmpty()) return {QString::number(*responseCode) + QLatin1Char(' ') + phrase};
        return {QStringLiteral("SIP ") + QString::number(*responseCode)};
    }
    if (!phrase.isEmpty()) return {phrase};
    return {QStringLiteral("Не удалось дозвониться")};
}

}  // namespace vexo
