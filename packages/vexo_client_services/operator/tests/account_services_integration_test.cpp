// The password repository and the recording-token provider against the node Connect test server
// (h2c): what reaches the server, the failures the user sees, and that no password or token
// value shows up in a log line or a failure's text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QMutex>
#include <QStringList>

#include "testing/support/qt_printers.h"
#include "vexo_client_services/operator/vexo_api_call_recording_access_token_provider.h"
#include "vexo_client_services/operator/vexo_api_password_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;
using Retry = VexoClientFailureRetryability;

const QString setPassword = QStringLiteral("/vexo.v1alpha6.OperatorService/SetPassword");
const QString generateToken = QStringLiteral("/vexo.v1alpha6.AudioService/GenerateToken");
const QString oldPassword = QStringLiteral("Old-Secret-Pw-7731");
const QString newPassword = QStringLiteral("New-Secret-Pw-9924");
const char tokenValue[] = "tok-Secret-5518";

// Every Qt log line written while it lives.
class CapturedLog {
public:
    CapturedLog() { previous_ = qInstallMessageHandler(&CapturedLog::handle); }
    ~CapturedLog() { qInstallMessageHandler(previous_); }
    static QStringList lines() {
        QMutexLocker lock(&mutex_);
        return lines_;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &text) {
        QMutexLocker lock(&mutex_);
        lines_.append(text);
    }
    static inline QMutex mutex_;
    static inline QStringList lines_;
    QtMessageHandler previous_ = nullptr;
};

// Everything a failure shows: its text form, its cause's and its details'.
QString textsOf(const VexoClientFailure &failure) {
    QString out = failure.toString() + failure.causeText().value_or(QString());
    for (const auto &[key, value] : failure.details()) out += key + value.debugText();
    return out;
}

class AccountServicesIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ApiTestBench::startServer(); }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    template <class T>
    VexoClientResult<T> result(async::Future<VexoClientResult<T>> future) {
        auto settled = bench.wait(std::move(future));
        EXPECT_TRUE(settled.hasValue());
        return settled.value();
    }

    CapturedLog log;
    ApiTestBench bench;
    VexoApiPasswordRepository passwords{bench.scheduler(), bench.transport()};
    VexoApiCallRecordingAccessTokenProvider tokens{bench.scheduler(), bench.transport(), 15s};
};

TEST_F(AccountServicesIntegration, ThePasswordChecksAnswerWithoutACallAndAnAcceptedOneIsSent) {
    const QString sevenOutsideTheBmp = QString::fromUtf8("😀😀😀😀😀😀😀");
    struct Case {
        const char *name;
        QString oldPassword;
        QString newPassword;
        const char *code;  // "" when the change is sent
        const char *message;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"an empty old password", QString(), newPassword, "password.invalid_argument",
              "Проверьте текущий и новый пароль."},
             {"an empty new password", oldPassword, QString(), "password.invalid_argument",
              "Проверьте текущий и новый пароль."},
             {"seven characters outside the BMP", oldPassword, sevenOutsideTheBmp, "password.too_short",
              "Новый пароль должен содержать не менее 8 символов."},
             {"unchanged", oldPassword, oldPassword, "password.unchanged",
              "Новый пароль должен отличаться от текущего."},
         }) {
        SCOPED_TRACE(c.name);
        const auto refused = result(passwords.changePassword(c.oldPassword, c.newPassword));
        ASSERT_TRUE(refused.isFailure());
        EXPECT_EQ(refused.failure().code(), QString::fromLatin1(c.code));
        EXPECT_EQ(refused.failure().message(), QString::fromUtf8(c.message));
        EXPECT_EQ(refused.failure().operation(), "account.change_password");
        EXPECT_EQ(refused.failure().source(), "account");
        EXPECT_EQ(refused.failure().retryability(), Retry::never);
    }
    EXPECT_EQ(bench.requests(setPassword).size(), 0u);

    const QString eightOutsideTheBmp = sevenOutsideTheBmp + QString::fromUtf8("😀");
    ASSERT_TRUE(result(passwords.changePassword(oldPassword, eightOutsideTheBmp)).isSuccess());
    EXPECT_EQ(bench.requests(setPassword).size(), 1u);
}

TEST_F(AccountServicesIntegration, ARefusedOrUnreachablePasswordChangeGivesItsRussianMessageAndNothingElse) {
    bench.setSteps(
        setPassword,
        Json::array(
            {{{"error", {{"code", "permission_denied"}, {"message", "bad " + oldPassword.toStdString()}}}},
             {{"error", {{"code", "unavailable"}, {"message", "down"}}}}}));
    const auto denied = result(passwords.changePassword(oldPassword, newPassword));
    ASSERT_TRUE(denied.isFailure());
    EXPECT_EQ(denied.failure().code(), "password.permission_denied");
    EXPECT_EQ(denied.failure().message(),
              QString::fromUtf8("Сервер отклонил смену пароля. Проверьте текущий пароль и права доступа."));
    EXPECT_EQ(denied.failure().cause(), nullptr);
    EXPECT_TRUE(denied.failure().details().empty());
    const auto unreachable = result(passwords.changePassword(oldPassword, newPassword));
    EXPECT_EQ(unreachable.failure().code(), "password.unavailable");
    EXPECT_EQ(unreachable.failure().message(),
              QString::fromUtf8("Не удалось получить подтверждение смены пароля. Проверьте соединение."));
    EXPECT_FALSE(passwords.isPending());
    for (const QString &text : {textsOf(denied.failure()), textsOf(unreachable.failure())}) {
        EXPECT_FALSE(text.contains(oldPassword) || text.contains(newPassword)) << text.toStdString();
    }
}

TEST_F(AccountServicesIntegration, AnUnusableTokenAnswerIsInvalidAndAFailedCallIsAGenerationFailure) {
    bench.setSteps(generateToken,
                   Json::array({
                       {{"response", {{"token", "   "}, {"expires", "2099-01-01T00:00:00Z"}}}},
                       {{"response", {{"token", tokenValue}}}},
                       {{"response", {{"token", tokenValue}, {"expires", "2020-01-01T00:00:00Z"}}}},
                       {{"error", {{"code", "not_found"}, {"message", "No audio service."}}}},
                       {{"response", {{"token", tokenValue}, {"expires", "2099-01-01T00:00:00Z"}}}},
                   }));
    for (const char *name : {"a blank token", "no expiry", "already expired"}) {
        SCOPED_TRACE(name);
        const auto invalid = result(tokens.accessToken());
        ASSERT_TRUE(invalid.isFailure());
        EXPECT_EQ(invalid.failure().code(), "recordings.invalid_token_response");
        EXPECT_EQ(invalid.failure().message(), "AudioService returned an invalid recording access token.");
        EXPECT_EQ(invalid.failure().operation(), "recordings.token.generate");
        EXPECT_EQ(invalid.failure().retryability(), Retry::never);
    }
    const auto failed = result(tokens.accessToken());
    ASSERT_TRUE(failed.isFailure());
    EXPECT_EQ(failed.failure().code(), "recordings.token_generation_failed");
    EXPECT_EQ(failed.failure().retryability(), Retry::safe);
    EXPECT_NE(failed.failure().cause(), nullptr);

    const auto token = result(tokens.accessToken());
    ASSERT_TRUE(token.isSuccess());
    EXPECT_EQ(token.value().value(), tokenValue);
    EXPECT_EQ(token.value().expiresAt(), DateTime::utc(2099));
    EXPECT_EQ(result(tokens.accessToken()).value().value(), tokenValue);  // cached
    EXPECT_EQ(bench.requests(generateToken).size(), 5u);
    EXPECT_FALSE(token.value().toString().contains(QString::fromLatin1(tokenValue)));
}

TEST_F(AccountServicesIntegration, NoLogLineCarriesAPasswordOrATokenValue) {
    bench.setSteps(setPassword, Json::array({{{"error", {{"code", "internal"}, {"message", "boom"}}}}}));
    bench.setSteps(
        generateToken,
        Json::array({{{"response", {{"token", tokenValue}, {"expires", "2099-01-01T00:00:00Z"}}}}}));
    const auto failed = result(passwords.changePassword(oldPassword, newPassword));
    EXPECT_EQ(failed.failure().code(), "password.internal");
    EXPECT_EQ(failed.failure().message(), QString::fromUtf8("Не удалось изменить пароль."));
    ASSERT_TRUE(result(passwords.changePassword(oldPassword, newPassword)).isSuccess());
    ASSERT_TRUE(result(tokens.accessToken()).isSuccess());
    EXPECT_TRUE(bench.wait(tokens.close()).hasValue());
    EXPECT_TRUE(bench.wait(passwords.close()).hasValue());
    const QString all = CapturedLog::lines().join(QLatin1Char('\n')) + textsOf(failed.failure());
    EXPECT_FALSE(all.contains(oldPassword));
    EXPECT_FALSE(all.contains(newPassword));
    EXPECT_FALSE(all.contains(QString::fromLatin1(tokenValue)));
}

}  // namespace
}  // namespace vexo
