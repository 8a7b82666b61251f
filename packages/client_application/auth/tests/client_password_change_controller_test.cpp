#include "client_application/auth/client_password_change_controller.h"

#include <gtest/gtest.h>

#include <deque>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

QString s(const char *text) {
    return QString::fromUtf8(text);
}

// Answers each change with the next scripted completer, and notes what it was asked.
class ScriptedGateway : public ClientPasswordChangeGateway {
public:
    async::Future<void> changePassword(QString currentPassword, QString newPassword) override {
        requests.emplace_back(std::move(currentPassword), std::move(newPassword));
        return pending.emplace_back().future();
    }

    std::vector<std::pair<QString, QString>> requests;
    std::deque<async::Completer<void>> pending;
};

class ClientPasswordChangeControllerTest : public ::testing::Test {
protected:
    std::optional<bool> change(const char *current, const char *next, const char *confirmation) {
        auto result = controller.changePassword(s(current), s(next), s(confirmation));
        scheduler.flushMicrotasks();
        return result.isCompleted() ? std::optional(result.value()) : std::nullopt;
    }
    QString failureMessage() const {
        return controller.failure() ? controller.failure()->message() : QString();
    }

    async::FakeScheduler scheduler;
    ScriptedGateway gateway;
    ClientPasswordChangeController controller{gateway};
};

TEST_F(ClientPasswordChangeControllerTest, TheFormIsCheckedRuleByRuleBeforeAnyRequest) {
    struct Case {
        const char *current;
        const char *next;
        const char *confirmation;
        const char *message;
    };
    for (const auto &[current, next, confirmation, message] : {
             Case{"", "", "", "Введите текущий пароль."},
             Case{"", "new-password", "new-password", "Введите текущий пароль."},
             Case{"old", "", "", "Новые пароли не совпадают или не заполнены."},
             Case{"old", "new-password", "new-password ", "Новые пароли не совпадают или не заполнены."},
             Case{"old", "1234567", "1234567", "Новый пароль должен содержать не менее 8 символов."},
             Case{"old", "\U0001F600\U0001F600\U0001F600", "\U0001F600\U0001F600\U0001F600",
                  "Новый пароль должен содержать не менее 8 символов."},
             Case{"same-password", "same-password", "same-password",
                  "Новый пароль должен отличаться от текущего."},
         }) {
        SCOPED_TRACE(message);
        EXPECT_EQ(change(current, next, confirmation), false);
        ASSERT_TRUE(controller.failure());
        EXPECT_EQ(controller.failure()->code(), s("password.validation_failed"));
        EXPECT_EQ(controller.failure()->operation(), s("password.validate"));
        EXPECT_EQ(controller.failure()->source(), ClientFailureSource::password);
        EXPECT_EQ(failureMessage(), s(message));
    }
    EXPECT_TRUE(gateway.requests.empty());
}

TEST_F(ClientPasswordChangeControllerTest, EightCodePointsOutsideTheBasicPlaneAreLongEnough) {
    const char *next = "\U0001F600\U0001F601\U0001F602\U0001F603\U0001F604\U0001F605\U0001F606\U0001F607";
    ASSERT_EQ(s(next).size(), 16);
    EXPECT_EQ(change(" old ", next, next), std::nullopt);
    ASSERT_EQ(gateway.requests.size(), 1u);
    EXPECT_EQ(gateway.requests.front(), std::pair(s(" old "), s(next)));
}

TEST_F(ClientPasswordChangeControllerTest, ASuccessClearsTheFailureAndTellsEachChange) {
    std::vector<ClientPasswordChangeState> told;
    auto subscription =
        controller.states().listen([&](const ClientPasswordChangeState &state) { told.push_back(state); });
    change("", "", "");
    auto result = controller.changePassword(s("old-password"), s("new-password"), s("new-password"));
    scheduler.flushMicrotasks();
    EXPECT_TRUE(controller.busy());
    EXPECT_FALSE(controller.failure());

    gateway.pending.front().complete();
    scheduler.flushMicrotasks();
    ASSERT_TRUE(result.isCompleted());
    EXPECT_TRUE(result.value());
    EXPECT_FALSE(controller.busy());
    ASSERT_EQ(told.size(), 4u);  // the first state, the refusal, busy, done
    EXPECT_TRUE(told[1].failure);
    EXPECT_TRUE(told[2].busy);
    EXPECT_EQ(told[3], ClientPasswordChangeState{});
}

TEST_F(ClientPasswordChangeControllerTest, ASecondRequestWhileOneRunsIsRefusedAndLeavesTheState) {
    change("old-password", "new-password", "new-password");
    EXPECT_EQ(change("", "", ""), false);
    EXPECT_TRUE(controller.busy());
    EXPECT_FALSE(controller.failure());
    EXPECT_EQ(gateway.requests.size(), 1u);
}

TEST_F(ClientPasswordChangeControllerTest, AFailureKeepsTheGatewaysCodeOrBecomesTheGeneralOne) {
    auto refused = controller.changePassword(s("old-password"), s("new-password"), s("new-password"));
    gateway.pending.back().completeError(ClientPasswordChangeException(
        s("password.unauthenticated"),
        s("Сервер отклонил смену пароля. Проверьте текущий пароль и права доступа.")));
    scheduler.flushMicrotasks();
    EXPECT_FALSE(refused.value());
    ASSERT_TRUE(controller.failure());
    EXPECT_EQ(controller.failure()->code(), s("password.unauthenticated"));
    EXPECT_EQ(controller.failure()->operation(), s("password.change"));
    EXPECT_EQ(failureMessage(), s("Сервер отклонил смену пароля. Проверьте текущий пароль и права доступа."));
    EXPECT_FALSE(controller.busy());

    auto broken = controller.changePassword(s("old-password"), s("new-password"), s("new-password"));
    gateway.pending.back().completeError(StateError(s("transport gone")));
    scheduler.flushMicrotasks();
    EXPECT_FALSE(broken.value());
    EXPECT_EQ(controller.failure()->code(), s("password.change_failed"));
    EXPECT_EQ(failureMessage(), s("Не удалось изменить пароль."));
}

TEST_F(ClientPasswordChangeControllerTest, AChangeEndingAfterDisposeGivesFalseAndTellsNobody) {
    auto result = controller.changePassword(s("old-password"), s("new-password"), s("new-password"));
    scheduler.flushMicrotasks();
    int told = 0;
    auto subscription = controller.states().listen([&](const ClientPasswordChangeState &) { ++told; });
    scheduler.flushMicrotasks();
    told = 0;
    controller.dispose();
    gateway.pending.front().complete();
    scheduler.flushMicrotasks();
    EXPECT_FALSE(result.value());
    EXPECT_EQ(told, 0);
    EXPECT_EQ(change("old-password", "new-password", "new-password"), false);
}

}  // namespace
}  // namespace vexo
