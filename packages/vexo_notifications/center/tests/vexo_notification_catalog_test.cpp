#include "vexo_notifications/center/vexo_notification_catalog.h"

#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using Severity = VexoNotificationSeverity;
using Source = VexoNotificationSource;

QString s(const char *text) {
    return QString::fromUtf8(text);
}

struct Case {
    const char *description;
    const char *code;
    Source source;
    const char *title;
    const char *message;
    Severity severity = Severity::error;
    const char *draftMessage = "technical text";
    const char *fallbackTitle = nullptr;
    const char *operation = "";
    VexoNotificationDetails details = {};
};

VexoNotificationPresentation resolve(const Case &c) {
    std::optional<QString> fallbackTitle;
    if (c.fallbackTitle) fallbackTitle = s(c.fallbackTitle);
    return VexoNotificationCatalog::resolvePresentation(
        VexoNotificationDraft(s(c.code), s(c.draftMessage), s(c.operation), c.severity, c.source,
                              {.fallbackTitle = fallbackTitle, .details = c.details}));
}

void expectRows(std::initializer_list<Case> cases) {
    for (const Case &c : cases) {
        SCOPED_TRACE(c.description);
        const VexoNotificationPresentation shown = resolve(c);
        EXPECT_EQ(shown.title, s(c.title));
        EXPECT_EQ(shown.message, s(c.message));
    }
}

TEST(VexoNotificationCatalog, LooksTheCodeUpTrimmedAndLowerCased) {
    const Case plain{"plain", "auth.invalid_credentials", Source::grpc, "", ""};
    Case written = plain;
    written.code = "  AUTH.Invalid_Credentials ";
    EXPECT_EQ(resolve(written), resolve(plain));
    EXPECT_EQ(resolve(written).title, s("Ошибка авторизации"));
}

TEST(VexoNotificationCatalog, ReadsTheCodesThatDependOnAStatusCodeOrAnOperation) {
    expectRows({
        {"a blank-padded status code",
         "registration.rejected",
         Source::sip,
         "Учётная запись SIP не найдена",
         "Сервер телефонии не нашёл учётную запись.",
         Severity::error,
         "",
         nullptr,
         "",
         {{s("statusCode"), s(" 404 ")}}},
        {"a status code of no row",
         "registration.rejected",
         Source::sip,
         "Регистрация SIP отклонена",
         "Сервер телефонии отклонил регистрацию.",
         Severity::error,
         "",
         nullptr,
         "",
         {{s("statusCode"), s("499")}}},
        {"no status code, and not the registration rule", "registration.rejected", Source::sip,
         "Регистрация SIP отклонена", "Сервер телефонии отклонил регистрацию."},
        {"not ready while sending the status", "operator.session_not_ready", Source::grpc,
         "Статус не изменён", "Сервер не изменил статус. Проверьте регистрацию оператора.", Severity::error,
         "", nullptr, " operator.status_message.send "},
        {"not ready during another operation", "operator.session_not_ready", Source::grpc,
         "Не удалось синхронизировать статус",
         "Не удалось завершить синхронизацию статуса с сервером после всех попыток. Выполняется выход из "
         "приложения.",
         Severity::error, "", nullptr, "operator.status.sync"},
        {"a failed sync while sending the status goes on to the rules and the fallback",
         "operator.status_sync_failed", Source::grpc, "Ошибка сервера API",
         "Не удалось выполнить запрос к серверу. Откройте подробности.", Severity::error, "", nullptr,
         "operator.status_message.send"},
        {"a fixed text of its own", "signaling.recovered", Source::sip, "SIP-соединение восстановлено",
         "Связь есть", Severity::success, "  Связь есть \n"},
        {"the same, with nothing of the producer's", "signaling.recovered", Source::sip,
         "SIP-соединение восстановлено", "Телефония снова доступна.", Severity::success, " "},
    });
}

TEST(VexoNotificationCatalog, TriesTheRulesInOrderEachFamilyOnlyForItsSources) {
    expectRows({
        {"a credentials rule before the SIP authorisation one", "registration.auth.invalid_credentials",
         Source::sip, "Ошибка авторизации", "Неверный логин или пароль."},
        {"a server-interface timeout before the directory", "directory.x.deadlineexceeded", Source::grpc,
         "Сервер не ответил", "Сервер API не ответил вовремя. Повторите попытку."},
        {"the same code from the application", "directory.x.deadlineexceeded", Source::other,
         "Ошибка справочника", "Не удалось получить данные справочника. Повторите попытку."},
        {"the same code from telephony", "directory.x.deadlineexceeded", Source::sip, "Ошибка справочника",
         "Не удалось получить данные справочника. Повторите попытку."},
        {"unavailable only from the server interface", "presence.watch.unavailable", Source::sipMedia,
         "Ошибка медиа", "Не удалось обработать звук вызова. Откройте подробности."},
        {"a telephony timeout kind before the call rule",
         "call.start_failed",
         Source::sip,
         "Сервер телефонии не ответил",
         "Сервер телефонии не ответил вовремя. Повторите попытку.",
         Severity::error,
         "x",
         nullptr,
         "",
         {{s("kind"), s(" Timeout ")}}},
        {"the kind means nothing from the server interface",
         "call.start_failed",
         Source::grpc,
         "Ошибка телефонии",
         "Не удалось выполнить действие со звонком. Откройте подробности.",
         Severity::error,
         "x",
         nullptr,
         "",
         {{s("kind"), s("timeout")}}},
        {"a timeout in the key before registration", "registration.timeout", Source::sip,
         "Сервер телефонии не ответил", "Сервер телефонии не ответил вовремя. Повторите попытку."},
        {"the media kind from any source",
         "presence.load",
         Source::grpc,
         "Ошибка медиа",
         "Не удалось обработать звук вызова. Откройте подробности.",
         Severity::warning,
         "x",
         nullptr,
         "",
         {{s("kind"), s("media")}}},
        {"a rejected call action",
         "call.hold",
         Source::sip,
         "Действие отклонено",
         "Сервер отклонил действие со звонком.",
         Severity::error,
         "x",
         nullptr,
         "",
         {{s("kind"), s("rejected")}}},
        {"a transfer the far end refused names the far end",
         "call.transfer_rejected",
         Source::sip,
         "Перевод отклонён",
         "Другая сторона отклонила перевод вызова.",
         Severity::error,
         "REFER was rejected with 603 Decline.",
         nullptr,
         "",
         {{s("kind"), s("rejected")}}},
        {"a message from both media and SIP", "message.channel_closed", Source::sipMedia, "Ошибка медиа",
         "Не удалось обработать звук вызова. Откройте подробности."},
        {"a message from SIP", "message.channel_closed", Source::sip, "Ошибка SIP-сообщения",
         "Не удалось обработать SIP-сообщение."},
        {"a message from the server interface", "message.channel_closed", Source::grpc, "Ошибка сервера API",
         "Не удалось выполнить запрос к серверу. Откройте подробности."},
        {"settings show the producer's text", "settings.save_failed", Source::other, "Ошибка настроек",
         "Файл занят", Severity::error, " Файл занят "},
        {"and their own without one", "settings.save_failed", Source::other, "Ошибка настроек",
         "Не удалось применить настройки.", Severity::error, ""},
    });
}

TEST(VexoNotificationCatalog, FallsBackBySeverityAndSource) {
    expectRows({
        {"information with nothing given", "app.failed", Source::other, "Уведомление", "Операция завершена.",
         Severity::information, ""},
        {"a warning with its own title and text", "app.failed", Source::sip, "Обновление", "Готово",
         Severity::warning, "Готово", " Обновление "},
        {"an application error with a title", "hotkeys.register_failed", Source::other, "Горячие клавиши",
         "Сочетание уже занято", Severity::error, "Сочетание уже занято", "Горячие клавиши"},
        {"an application error without one", "hotkeys.register_failed", Source::other, "Ошибка приложения",
         "Произошла ошибка приложения. Откройте подробности."},
        {"a server-interface error hides the producer's title and text", "app.failed", Source::grpc,
         "Ошибка сервера API", "Не удалось выполнить запрос к серверу. Откройте подробности.",
         Severity::error, "socket closed", "Горячие клавиши"},
        {"a telephony error", "app.failed", Source::sip, "Ошибка телефонии",
         "Произошла ошибка телефонии. Откройте подробности."},
    });
}

TEST(VexoNotificationCatalog, ShowsTestNotificationsBeforeAnythingElse) {
    expectRows({
        {"no title", "diagnostics.notification_test_error", Source::grpc, "Тестовое уведомление", "Проверка",
         Severity::error, "Проверка"},
        {"a title and no text", "Diagnostics.Notification_Test.sip", Source::sip, "Мой заголовок",
         "Тестовое уведомление.", Severity::error, "", "Мой заголовок"},
    });
}

}  // namespace
}  // namespace vexo
