#include "client_application/auth/client_auth_failure_presentation.h"

#include <gtest/gtest.h>

#include "client_application/auth/basic_client_authentication_exception.h"
#include "client_application/settings_storage/client_configuration_document_loader.h"
#include "client_application/workspace/application_access_policy.h"
#include "platform/errors/errors.h"
#include "vexo_calling/contracts/calling_failure.h"

namespace vexo {
namespace {

const QString signInFailed = QStringLiteral("auth.sign_in_failed");
const QString fallback = QStringLiteral("Не удалось выполнить вход.");

TEST(AuthFailurePresentation, ReadsEachKindOfSignInError) {
    struct Case {
        const char *name;
        std::exception_ptr error;
        const char *message;
        bool details;
    };
    const auto unavailable = std::make_exception_ptr(BasicClientAuthenticationException(
        VexoClientFailure(QStringLiteral("operator.unavailable"), QStringLiteral("connection reset"),
                          QStringLiteral("operator.get_info"), QStringLiteral("operator"))));
    for (const Case &c : std::initializer_list<Case>{
             {"argument", std::make_exception_ptr(ArgumentError(QStringLiteral("Login and password must not be empty."))),
              "Введите логин и пароль.", false},
             {"credentials words",
              std::make_exception_ptr(BasicClientAuthenticationException(VexoClientFailure(
                  QStringLiteral("operator.rejected"), QStringLiteral("Invalid credentials given"),
                  QStringLiteral("operator.get_info"), QStringLiteral("operator")))),
              "Неверный логин или пароль.", false},
             {"no workspace", std::make_exception_ptr(ApplicationAccessDeniedException()),
              "Для этой учётной записи нет доступных разделов.", false},
             {"format", std::make_exception_ptr(FormatError(QStringLiteral("Unexpected character"))),
              "Файл настроек подключения имеет неверный формат.", true},
             {"load by type", std::make_exception_ptr(ClientConfigurationLoadException(QStringLiteral("Host not found"))),
              "Не удалось загрузить настройки подключения. Проверьте адрес и сеть.", true},
             {"load by text", std::make_exception_ptr(StateError(QStringLiteral("Connection refused by peer"))),
              "Не удалось загрузить настройки подключения. Проверьте адрес и сеть.", true},
             {"other", std::make_exception_ptr(StateError(QStringLiteral("boom"))),
              "Не удалось выполнить вход. Повторите попытку.", true},
         }) {
        SCOPED_TRACE(c.name);
        const auto shown = resolveApplicationAuthFailurePresentation(signInFailed, c.error, fallback);
        EXPECT_EQ(shown.message, QString::fromUtf8(c.message));
        EXPECT_EQ(shown.details.has_value(), c.details);
    }
    const auto shown = resolveApplicationAuthFailurePresentation(signInFailed, unavailable, fallback);
    ASSERT_TRUE(shown.details.has_value());
    const QStringList lines = shown.details->split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(0), QStringLiteral("Код: operator.unavailable"));
    EXPECT_EQ(lines.value(1), QStringLiteral("Источник: API"));
}

TEST(AuthFailurePresentation, DescribesACallingFailureLineByLineWithSecretsRedacted) {
    const auto error = std::make_exception_ptr(CallingException(CallingFailure(
        QStringLiteral("sip.registration_failed"), CallingFailureKind::registration,
        QStringLiteral("Registration refused"), true,
        TextMap{{QStringLiteral("statusCode"), QStringLiteral("403")}, {QStringLiteral("password"), QStringLiteral("p")}})));
    const auto built = buildAuthFailureDraft(signInFailed, error, fallback);
    EXPECT_TRUE(built.showDetails);
    EXPECT_EQ(describeNotificationDraft(built.draft, error),
              QStringLiteral("Код: sip.registration_failed\nИсточник: SIP\nОперация: sip.registration\n"
                             "SIP-статус: 403\nКатегория: registration\nМожно повторить: да\n"
                             "Причина: Registration refused\npassword: <redacted>"));
}

}  // namespace
}  // namespace vexo
