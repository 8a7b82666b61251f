#include "vexo_notifications/center/vexo_notification_catalog.h"

#include <optional>
#include <string_view>

#include "platform/text/text.h"

namespace vexo {
namespace {

using Source = VexoNotificationSource;
using Severity = VexoNotificationSeverity;

// What the catalog reads of a draft, normalised once.
struct Inputs {
    QString key;  // the code, trimmed and lower-cased
    QString kind;
    std::optional<QString> statusCode;
    QString message;  // trimmed
    QString fallbackTitle;
    QString operation;
    Source source;
    Severity severity;
};

// A message the catalog fixes, or the producer's own text with the catalog's as a stand-in for an
// empty one.
enum class Text { fixed, draftOr };

struct Shown {
    std::u16string_view title;
    std::u16string_view message;
    Text text = Text::fixed;
};

QString toQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString shownMessage(const Inputs &in, const Shown &shown) {
    const bool passThrough = shown.text == Text::draftOr && !in.message.isEmpty();
    return passThrough ? in.message : toQString(shown.message);
}

VexoNotificationPresentation present(const Inputs &in, const Shown &shown) {
    return {toQString(shown.title), shownMessage(in, shown)};
}

// The status-change codes read differently when the status message itself was being sent.
constexpr std::u16string_view statusMessageSend = u"operator.status_message.send";
enum class Operation { any, statusMessageSend, other };

struct ExactCode {
    std::u16string_view code;
    Shown shown;
    Operation when = Operation::any;
};

constexpr Shown statusSyncPending{
    u"Статус ожидает синхронизации",
    u"Выбранный статус сохранён. После следующего подтверждения SIP-регистрации приложение проверит "
    u"статус на сервере и при необходимости повторит установку."};
constexpr Shown statusSyncFailed{
    u"Не удалось синхронизировать статус",
    u"Не удалось завершить синхронизацию статуса с сервером после всех попыток. Выполняется выход из "
    u"приложения."};
constexpr Shown callNotFound{u"Вызов не найден", u"Вызов уже завершён или больше недоступен."};
constexpr Shown registrationRequired{u"Телефония не зарегистрирована",
                                     u"Дождитесь регистрации SIP и повторите действие."};

constexpr ExactCode exactCodes[] = {
    {u"auth.invalid_input", {u"Не заполнены данные", u"Введите логин и пароль."}},
    {u"auth.invalid_credentials", {u"Ошибка авторизации", u"Неверный логин или пароль."}},
    {u"auth.access_denied", {u"Доступ ограничен", u"Для этой учётной записи нет доступных разделов."}},
    {u"auth.initialize_failed", {u"Ошибка авторизации", u"Не удалось восстановить авторизацию."}},
    {u"auth.sign_in_failed", {u"Ошибка авторизации", u"Не удалось выполнить вход. Повторите попытку."}},
    {u"auth.sign_out_failed", {u"Ошибка завершения сеанса", u"Не удалось завершить текущий сеанс."}},
    {u"settings.configuration_invalid",
     {u"Ошибка настроек", u"Файл настроек подключения имеет неверный формат."}},
    {u"settings.configuration_load_failed",
     {u"Ошибка настроек", u"Не удалось загрузить настройки подключения. Проверьте адрес и сеть."}},
    {u"settings.configuration_fallback",
     {u"Использована сохранённая конфигурация", u"Текущий источник настроек недоступен.", Text::draftOr}},
    {u"session.initialize_failed",
     {u"Ошибка рабочей сессии", u"Не удалось запустить рабочую сессию. Повторите вход."}},
    {u"session.inactivity_logout",
     {u"Сеанс завершён автоматически", u"Выполнен выход из-за длительного отсутствия активности.",
      Text::draftOr}},
    {u"session.inactivity_close",
     {u"Приложение закрыто автоматически", u"Приложение закрыто из-за длительного отсутствия активности.",
      Text::draftOr}},
    {u"signaling.recovery_started",
     {u"SIP-соединение потеряно", u"Телефония временно недоступна. Выполняется восстановление.",
      Text::draftOr}},
    {u"signaling.recovered", {u"SIP-соединение восстановлено", u"Телефония снова доступна.", Text::draftOr}},
    {u"signaling.recovery_exhausted",
     {u"Не удалось восстановить телефонию", u"Лимит попыток восстановления исчерпан. Сеанс будет завершён.",
      Text::draftOr}},
    {u"monitor.presence_recovered",
     {u"Мониторинг доступности восстановлен", u"Статусы пользователей снова обновляются.", Text::draftOr}},
    {u"monitor.presence_recovery_started",
     {u"Связь с сервером API потеряна",
      u"Статусы пользователей временно не обновляются. Выполняется восстановление.", Text::draftOr}},
    {u"monitor.presence_recovery_exhausted",
     {u"Мониторинг доступности приостановлен",
      u"Лимит попыток восстановления исчерпан. Значения могут устареть.", Text::draftOr}},
    {u"operator.status_sync_pending", statusSyncPending},
    {u"operator.status_waiting_for_sip", statusSyncPending},
    {u"operator.status_sync_failed", statusSyncFailed, Operation::other},
    {u"operator.session_not_ready", statusSyncFailed, Operation::other},
    {u"operator.status_message_accepted", {u"Статус установлен", u"Сервер принял новый статус оператора."}},
    {u"operator.status_message_invalid_payload",
     {u"Статус не отправлен", u"Сервер не принял формат данных статуса."}},
    {u"operator.status_message_verification_failed",
     {u"Статус отклонён", u"Проверка запроса на смену статуса не пройдена."}},
    {u"operator.status_message_authorization_rejected",
     {u"Ошибка авторизации SIP", u"Не удалось авторизовать смену статуса оператора."}},
    {u"operator.status_message_registration_identity_mismatch",
     {u"Учётные данные SIP не совпадают",
      u"Регистрационные данные не совпадают с заголовками SIP-сообщения."}},
    {u"operator.session_not_ready",
     {u"Статус не изменён", u"Сервер не изменил статус. Проверьте регистрацию оператора."},
     Operation::statusMessageSend},
    {u"operator.status_message_server_failed",
     {u"Статус не сохранён", u"Сервер не смог сохранить новый статус в базе данных."}},
    {u"operator.status_message_timeout",
     {u"Сервер не ответил", u"Сервер не ответил на запрос смены статуса вовремя."}},
    {u"operator.status_message_transport_failed",
     {u"Статус не отправлен", u"Нет готовой SIP-регистрации или соединение было потеряно."}},
    {u"operator.status_message_busy",
     {u"Смена статуса уже выполняется", u"Дождитесь завершения текущего запроса."}},
    {u"operator.status_message_rejected",
     {u"Статус отклонён", u"Сервер телефонии отклонил запрос смены статуса."}},
    {u"call.remote_hold_controlled_by_remote",
     {u"Удалённое удержание",
      u"Удержание установлено другой стороной. Снять его можно только с той стороны."}},
    {u"calling.controls_restricted_after_signaling_loss",
     {u"Управление вызовом ограничено",
      u"Во время вызова потеряна SIP-сигнализация. До восстановления доступно только завершение вызова."}},
    {u"call.transfer_rejected", {u"Перевод отклонён", u"Другая сторона отклонила перевод вызова."}},
    {u"call.not_found", callNotFound},
    {u"call.incoming_not_found", callNotFound},
    {u"call.invalid_dtmf", {u"Некорректный DTMF", u"Допустимы цифры 0-9, символы *, # и буквы A-D."}},
    {u"call.invalid_target", {u"Некорректный номер", u"Проверьте номер или SIP-адрес и повторите вызов."}},
    {u"call.dtmf_failed", {u"DTMF не отправлен", u"Сервер телефонии не принял тональный сигнал."}},
    {u"runtime.invalid_command",
     {u"Команда телефонии отклонена", u"Проверьте введённые данные и повторите действие."}},
    {u"runtime.invalid_state",
     {u"Ошибка телефонии", u"Не удалось запустить модуль телефонии. Повторите вход."}},
    {u"runtime.not_running", {u"Телефония не запущена", u"Модуль телефонии ещё не запущен."}},
    {u"registration.required", registrationRequired},
    {u"call.registration_required", registrationRequired},
};

constexpr std::u16string_view registrationRejected = u"registration.rejected";

struct StatusCodeRow {
    std::u16string_view statusCode;
    Shown shown;
};

constexpr StatusCodeRow registrationRejections[] = {
    {u"403", {u"Регистрация SIP запрещена", u"Сервер телефонии запретил регистрацию."}},
    {u"404", {u"Учётная запись SIP не найдена", u"Сервер телефонии не нашёл учётную запись."}},
    {u"423", {u"Регистрация SIP отклонена", u"Сервер телефонии отклонил срок регистрации."}},
    {u"503", {u"Телефония временно недоступна", u"Сервер телефонии временно недоступен."}},
};
constexpr Shown registrationRejectedOtherwise{u"Регистрация SIP отклонена",
                                              u"Сервер телефонии отклонил регистрацию."};

bool endsWith(const Inputs &in, std::u16string_view suffix) {
    return in.key.endsWith(QStringView(suffix));
}
bool startsWith(const Inputs &in, std::u16string_view prefix) {
    return in.key.startsWith(QStringView(prefix));
}
bool contains(const Inputs &in, std::u16string_view part) {
    return in.key.contains(QStringView(part));
}
bool kindIs(const Inputs &in, std::u16string_view kind) {
    return QStringView(in.kind) == QStringView(kind);
}
bool fromGrpc(const Inputs &in) {
    return in.source == Source::grpc;
}
// The server-interface suffixes mean something else on telephony codes, and the telephony kinds
// something else on the server interface's: each family of rules holds for its own sources only.
bool fromSip(const Inputs &in) {
    return in.source == Source::sip || in.source == Source::sipMedia;
}

struct Rule {
    bool (*matches)(const Inputs &);
    Shown shown;
};

// In this order: the first that matches decides.
constexpr Rule rules[] = {
    {[](const Inputs &in) {
         return endsWith(in, u".unauthenticated") || contains(in, u"invalid_credentials") ||
                contains(in, u"bad_authorization");
     },
     {u"Ошибка авторизации", u"Неверный логин или пароль."}},
    {[](const Inputs &in) {
         return fromGrpc(in) && (endsWith(in, u".unavailable") || contains(in, u"api.connection"));
     },
     {u"Ошибка подключения к API",
      u"Не удалось подключиться к серверу API. Проверьте сеть и адрес сервера."}},
    {[](const Inputs &in) {
         return fromGrpc(in) && (endsWith(in, u".deadlineexceeded") || endsWith(in, u".timeout"));
     },
     {u"Сервер не ответил", u"Сервер API не ответил вовремя. Повторите попытку."}},
    {[](const Inputs &in) { return fromGrpc(in) && endsWith(in, u".permissiondenied"); },
     {u"Доступ запрещён", u"Сервер API запретил доступ к запрошенным данным."}},
    {[](const Inputs &in) { return fromGrpc(in) && endsWith(in, u".resourceexhausted"); },
     {u"Сервер перегружен", u"Сервер API временно перегружен. Повторите попытку позже."}},
    {[](const Inputs &in) {
         return fromGrpc(in) && (endsWith(in, u".internal") || endsWith(in, u".unknown"));
     },
     {u"Ошибка сервера API", u"Сервер API вернул внутреннюю ошибку."}},
    {[](const Inputs &in) {
         return fromSip(in) && (kindIs(in, u"authentication") || startsWith(in, u"registration.auth") ||
                                contains(in, u"authorization_rejected"));
     },
     {u"Ошибка авторизации SIP", u"Сервер телефонии отклонил учётные данные SIP."}},
    {[](const Inputs &in) {
         return fromSip(in) &&
                (kindIs(in, u"transport") || startsWith(in, u"signaling.") || startsWith(in, u"transport."));
     },
     {u"Ошибка SIP-подключения",
      u"Не удалось подключиться к серверу телефонии. Проверьте сеть и адрес SIP-сервера."}},
    {[](const Inputs &in) {
         return fromSip(in) &&
                (kindIs(in, u"timeout") || contains(in, u"timeout") || contains(in, u"timed_out"));
     },
     {u"Сервер телефонии не ответил", u"Сервер телефонии не ответил вовремя. Повторите попытку."}},
    {[](const Inputs &in) {
         return fromSip(in) &&
                (kindIs(in, u"registration") || kindIs(in, u"protocol") || startsWith(in, u"registration."));
     },
     {u"Ошибка SIP-регистрации", u"Не удалось завершить регистрацию в телефонии."}},
    {[](const Inputs &in) {
         return in.source == Source::media || in.source == Source::sipMedia || kindIs(in, u"media");
     },
     {u"Ошибка медиа", u"Не удалось обработать звук вызова. Откройте подробности."}},
    {[](const Inputs &in) { return startsWith(in, u"call.") && kindIs(in, u"rejected"); },
     {u"Действие отклонено", u"Сервер отклонил действие со звонком."}},
    {[](const Inputs &in) { return startsWith(in, u"call."); },
     {u"Ошибка телефонии", u"Не удалось выполнить действие со звонком. Откройте подробности."}},
    {[](const Inputs &in) { return startsWith(in, u"settings."); },
     {u"Ошибка настроек", u"Не удалось применить настройки.", Text::draftOr}},
    {[](const Inputs &in) { return startsWith(in, u"password."); },
     {u"Ошибка смены пароля", u"Не удалось изменить пароль.", Text::draftOr}},
    {[](const Inputs &in) { return startsWith(in, u"directory."); },
     {u"Ошибка справочника", u"Не удалось получить данные справочника. Повторите попытку."}},
    {[](const Inputs &in) { return startsWith(in, u"integration."); },
     {u"Ошибка интеграции телефонии", u"Не удалось обработать данные телефонии."}},
    {[](const Inputs &in) { return startsWith(in, u"manager_agent."); },
     {u"Ошибка Manager Agent", u"Не удалось выполнить команду Manager Agent.", Text::draftOr}},
    // A sipMedia draft has already matched the media rule.
    {[](const Inputs &in) { return startsWith(in, u"message.") && in.source == Source::sip; },
     {u"Ошибка SIP-сообщения", u"Не удалось обработать SIP-сообщение."}},
};

std::optional<VexoNotificationPresentation> testNotification(const Inputs &in) {
    if (!startsWith(in, u"diagnostics.notification_test")) return std::nullopt;
    return VexoNotificationPresentation{
        in.fallbackTitle.isEmpty() ? QStringLiteral("Тестовое уведомление") : in.fallbackTitle,
        in.message.isEmpty() ? QStringLiteral("Тестовое уведомление.") : in.message};
}

std::optional<VexoNotificationPresentation> exactCode(const Inputs &in) {
    if (QStringView(in.key) == QStringView(registrationRejected)) {
        for (const StatusCodeRow &row : registrationRejections) {
            if (in.statusCode && QStringView(*in.statusCode) == QStringView(row.statusCode))
                return present(in, row.shown);
        }
        return present(in, registrationRejectedOtherwise);
    }
    const bool sendingStatus = QStringView(in.operation) == QStringView(statusMessageSend);
    for (const ExactCode &row : exactCodes) {
        if (QStringView(in.key) != QStringView(row.code)) continue;
        if (row.when == Operation::statusMessageSend && !sendingStatus) continue;
        if (row.when == Operation::other && sendingStatus) continue;
        return present(in, row.shown);
    }
    return std::nullopt;
}

std::optional<VexoNotificationPresentation> byRule(const Inputs &in) {
    for (const Rule &rule : rules) {
        if (rule.matches(in)) return present(in, rule.shown);
    }
    return std::nullopt;
}

VexoNotificationPresentation fallback(const Inputs &in) {
    if (in.severity != Severity::error) {
        return {in.fallbackTitle.isEmpty() ? fallbackTitle(in.severity) : in.fallbackTitle,
                shownMessage(in, {{}, u"Операция завершена.", Text::draftOr})};
    }
    switch (in.source) {
        case Source::sip:
            return present(in, {u"Ошибка телефонии", u"Произошла ошибка телефонии. Откройте подробности."});
        case Source::grpc:
            return present(
                in, {u"Ошибка сервера API", u"Не удалось выполнить запрос к серверу. Откройте подробности."});
        case Source::media:
        case Source::sipMedia:
            return present(in, {u"Ошибка медиа", u"Не удалось обработать звук. Откройте подробности."});
        case Source::other:
            break;
    }
    if (in.fallbackTitle.isEmpty())
        return present(in, {u"Ошибка приложения", u"Произошла ошибка приложения. Откройте подробности."});
    return {in.fallbackTitle, shownMessage(in, {{}, u"Операцию не удалось выполнить.", Text::draftOr})};
}

std::optional<QString> trimmedDetail(const VexoNotificationDraft &draft, const QString &key) {
    std::optional<QString> value = draft.details().value(key);
    if (value) value = text::trim(*value);
    return value;
}

}  // namespace

VexoNotificationPresentation VexoNotificationCatalog::resolvePresentation(
    const VexoNotificationDraft &draft) {
    const Inputs in{
        .key = text::toLowerCase(text::trim(draft.code())),
        .kind = text::toLowerCase(trimmedDetail(draft, QStringLiteral("kind")).value_or(QString())),
        .statusCode = trimmedDetail(draft, QStringLiteral("statusCode")),
        .message = text::trim(draft.message()),
        .fallbackTitle = text::trim(draft.fallbackTitle().value_or(QString())),
        .operation = text::trim(draft.operation()),
        .source = draft.source(),
        .severity = draft.severity(),
    };
    if (auto shown = testNotification(in)) return *std::move(shown);
    if (auto shown = exactCode(in)) return *std::move(shown);
    if (auto shown = byRule(in)) return *std::move(shown);
    return fallback(in);
}

}  // namespace vexo
