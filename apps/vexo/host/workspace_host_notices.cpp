#include "apps/vexo/host/workspace_host_notices.h"

#include <chrono>

namespace vexo {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qsizetype maxAnswerLength = 160;

}  // namespace

QString formatInactivityDuration(Duration duration) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    if (seconds < 60) return QString::number(seconds) + u" сек."_s;
    const auto minutes = seconds / 60;
    if (minutes < 60) return QString::number(minutes) + u" мин."_s;
    const auto hours = seconds / 3600;
    if (minutes == 60 * hours) return QString::number(hours) + u" ч."_s;
    return QString::number(hours) + u" ч. "_s + QString::number(minutes - 60 * hours) + u" мин."_s;
}

VexoNotificationDraft inactivityNoticeDraft(bool closeApp, Duration idleTimeout) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(idleTimeout).count();
    const QString ending =
        closeApp ? u" и было закрыто автоматически."_s : u", поэтому выполнен автоматический выход."_s;
    return VexoNotificationDraft(
        closeApp ? u"session.inactivity_close"_s : u"session.inactivity_logout"_s,
        u"Приложение не использовалось "_s + formatInactivityDuration(idleTimeout) + ending,
        u"session.inactivity"_s, VexoNotificationSeverity::information, VexoNotificationSource::other,
        {.details = {{u"action"_s, closeApp ? u"closeApp"_s : u"logout"_s},
                     {u"timeout_seconds"_s, QString::number(seconds)}}});
}

QString acknowledgementOperatorLabel(const QString &userId, const std::optional<QString> &fullName) {
    const QString name = fullName ? fullName->trimmed() : QString();
    if (name.isEmpty()) return u"«"_s + userId + u"»"_s;
    return u"«"_s + name + u"» ["_s + userId + u"]"_s;
}

QString acknowledgementAnswerText(const QString &answer) {
    const QString trimmed = answer.trimmed();
    if (trimmed.isEmpty()) return u"ответ без результата"_s;
    if (trimmed.size() > maxAnswerLength) return trimmed.left(maxAnswerLength) + u"…"_s;
    return trimmed;
}

VexoNotificationDraft acknowledgementNoticeDraft(const QString &label, const QString &answer,
                                                 const QString &requestId) {
    return VexoNotificationDraft(u"supervisor.status_change_acknowledged"_s,
                                 u"Оператор "_s + label + u" ответил на смену статуса: "_s +
                                     acknowledgementAnswerText(answer) + u"."_s,
                                 u"supervisor.departments.change_user_status"_s,
                                 VexoNotificationSeverity::information, VexoNotificationSource::sip,
                                 {.fallbackTitle = u"Ответ оператора"_s,
                                  .correlationId = requestId,
                                  .aggregationKey = u"supervisor.status_change_acknowledged:"_s + requestId});
}

VexoNotificationDraft updateCallsActiveDraft() {
    return VexoNotificationDraft(u"application.update_calls_active"_s,
                                 u"Обновление или откат доступны после завершения всех звонков."_s,
                                 u"application.update.install"_s, VexoNotificationSeverity::warning,
                                 VexoNotificationSource::other, {.fallbackTitle = u"Завершите звонки"_s});
}

QString mandatoryOperatorStatusLogoutReason(const QString &ownerName, const QString &failureCode) {
    return u"mandatory operator status "_s + ownerName + u" failed ("_s + failureCode + u")"_s;
}

}  // namespace vexo
