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

VexoNotificationDraft configurationFallbackDraft(qint64 revision, const std::optional<QString> &error,
                                                 const std::optional<QString> &stackTrace) {
    VexoNotificationDetails details;
    if (error) details.set(u"error"_s, *error);
    return VexoNotificationDraft(
        u"settings.configuration_fallback"_s,
        u"Текущий источник настроек недоступен. Применён последний успешный снимок revision "_s +
            QString::number(revision) + u"."_s,
        u"settings.resolve"_s, VexoNotificationSeverity::warning, VexoNotificationSource::other,
        {.fallbackTitle = u"Использована сохранённая конфигурация"_s,
         .stackTrace = stackTrace,
         .details = std::move(details)});
}

VexoNotificationDraft updateCallsActiveDraft() {
    return VexoNotificationDraft(u"application.update_calls_active"_s,
                                 u"Обновление или откат доступны после завершения всех звонков."_s,
                                 u"application.update.install"_s, VexoNotificationSeverity::warning,
                                 VexoNotificationSource::other, {.fallbackTitle = u"Завершите звонки"_s});
}

std::optional<VexoNotificationDraft> presenceRecoveryNoticeDraft(qint64 generation,
                                                                 const PresenceRecoveryEvent &event) {
    const QString key = QString::number(generation) + u"-"_s + QString::number(event.episode());
    const QString attempt = QString::number(event.attempt());
    const QString durationSeconds = QString::number(
        std::chrono::duration_cast<std::chrono::seconds>(event.at().difference(event.recoveryStartedAt()))
            .count());
    const QString operation = u"monitor.watch_presences"_s;
    switch (event.type()) {
        case PresenceRecoveryEventType::attempt:
            return std::nullopt;
        case PresenceRecoveryEventType::started: {
            VexoNotificationDetails details{{u"attempt"_s, attempt},
                                            {u"limit"_s, QString::number(event.maxAttempts())}};
            if (event.nextDelay())
                details.set(
                    u"next_delay_ms"_s,
                    QString::number(
                        std::chrono::duration_cast<std::chrono::milliseconds>(*event.nextDelay()).count()));
            if (const auto &failure = event.failure()) {
                details.set(u"failure_code"_s, failure->code());
                details.set(u"failure_message"_s, failure->message());
            }
            return VexoNotificationDraft(
                u"monitor.presence_recovery_started"_s,
                u"Потеряна связь с сервером API. Статусы пользователей временно не обновляются; "
                u"выполняется восстановление."_s,
                operation, VexoNotificationSeverity::warning, VexoNotificationSource::grpc,
                {.correlationId = u"presence-"_s + key,
                 .aggregationKey = u"presence-recovery-started-"_s + key,
                 .details = details});
        }
        case PresenceRecoveryEventType::recovered:
            return VexoNotificationDraft(
                u"monitor.presence_recovered"_s,
                u"Статусы пользователей снова обновляются после "_s + attempt + u" попыток."_s, operation,
                VexoNotificationSeverity::success, VexoNotificationSource::grpc,
                {.correlationId = u"presence-"_s + key,
                 .aggregationKey = u"presence-recovered-"_s + key,
                 .details = {{u"attempt"_s, attempt}, {u"duration_seconds"_s, durationSeconds}}});
        case PresenceRecoveryEventType::exhausted:
            return VexoNotificationDraft(u"monitor.presence_recovery_exhausted"_s,
                                         u"После "_s + attempt +
                                             u" попыток восстановление остановлено. Без мониторинга "
                                             u"доступности работа невозможна, поэтому "
                                             u"запрошено завершение рабочей сессии. Если есть текущие "
                                             u"вызовы, выход выполнится после их "
                                             u"завершения."_s,
                                         operation, VexoNotificationSeverity::warning,
                                         VexoNotificationSource::grpc,
                                         {.correlationId = u"presence-"_s + key,
                                          .aggregationKey = u"presence-exhausted-"_s + key,
                                          .details = {{u"attempt"_s, attempt},
                                                      {u"limit"_s, QString::number(event.maxAttempts())},
                                                      {u"duration_seconds"_s, durationSeconds}}});
    }
    return std::nullopt;
}

VexoNotificationDraft operatorStatusSyncPendingDraft(const VexoClientFailure &failure) {
    return VexoNotificationDraft(
        u"operator.status_sync_pending"_s,
        u"Выбранный статус сохранён. После следующего подтверждения SIP-регистрации "
        u"приложение проверит статус на сервере и при необходимости повторит установку."_s,
        failure.operation(), VexoNotificationSeverity::information, VexoNotificationSource::grpc,
        {.correlationId = failure.correlationId(),
         .aggregationKey = u"operator.status_sync_pending"_s,
         .details = {{u"source"_s, failure.source()},
                     {u"original_code"_s, failure.code()},
                     {u"retryability"_s, clientEnumName(failure.retryability())}}});
}

QString mandatoryOperatorStatusLogoutReason(const QString &ownerName, const QString &failureCode) {
    return u"mandatory operator status "_s + ownerName + u" failed ("_s + failureCode + u")"_s;
}

}  // namespace vexo
