#include "apps/vexo/supervisor/application_supervisor_status_coordinator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <deque>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling_integration/testing/calling_controller_harness.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::CallingControllerHarness;
using testing::ReceivedMessage;

// The server's side: every status change asked, answered at once unless held.
class FakeDepartmentsRepository final : public SupervisorDepartmentsRepository {
public:
    async::Future<VexoClientResult<QStringList>> loadDepartments() override {
        return async::Future<VexoClientResult<QStringList>>::completed(VexoClientSuccess(QStringList{}));
    }
    async::Future<VexoClientResult<void>> setUserStatus(SupervisorUserStatusCommand command) override {
        asked.push_back(command.userId());
        if (hold) {
            held.emplace_back();
            return held.back().future();
        }
        return async::Future<VexoClientResult<void>>::completed(answer);
    }
    async::Future<void> close() override { return async::Future<void>::completed(); }

    void release() {
        auto completer = std::move(held.front());
        held.pop_front();
        completer.complete(answer);
    }

    std::vector<QString> asked;
    bool hold = false;
    VexoClientResult<void> answer = VexoClientResult<void>(vexoClientSuccessWithoutValue);
    std::deque<async::Completer<VexoClientResult<void>>> held;
};

SupervisorUserStatusCommand onBreak(const char *user = "Op_7") {
    return SupervisorUserStatusCommand::create(QString::fromLatin1(user), SupervisorUserStatus::onBreak);
}

class ApplicationSupervisorStatusCoordinatorTest : public ::testing::Test {
protected:
    ApplicationSupervisorStatusCoordinatorTest() {
        h.startRegistered();
        h.makeController();
        coordinator = ApplicationSupervisorStatusCoordinator::forCallingController(
            h.controller(), QStringLiteral("  Boss  "),
            [this](const ApplicationSupervisorStatusAcknowledgement &ack) {
                acknowledged.push_back(ack.requestId);
            },
            departments);
    }

    // A change that went through both steps; its request id.
    QString changed(const char *user = "Op_7") {
        auto changing = coordinator->setUserStatus(onBreak(user));
        h.flush();
        EXPECT_TRUE(changing.hasValue() && changing.value().isSuccess()) << describe(changing);
        return coordinator->pendingRequestIds().empty() ? QString() : coordinator->pendingRequestIds().back();
    }

    void answer(const QString &requestId, const char *managerId, const char *operatorId,
                const char *from = "sip:op_7@pbx.example") {
        h.receiveMessage(
            QStringLiteral(R"({"action":"AnsweredChangeStatus","message_id":"ack-%1","body":"COMPLETED",)"
                           R"("managerId":"%2","operatorId":"%3","requestId":"%4"})")
                .arg(++answers)
                .arg(QString::fromUtf8(managerId), QString::fromUtf8(operatorId), requestId),
            ReceivedMessage{.from = QString::fromUtf8(from)});
    }

    static std::string describe(const async::Future<VexoClientResult<void>> &future) {
        if (!future.isCompleted()) return "pending";
        if (future.hasError()) return "error";
        return future.value().isSuccess() ? "success" : future.value().failure().toString().toStdString();
    }
    static QString codeOf(const async::Future<VexoClientResult<void>> &future) {
        return future.hasValue() && future.value().isFailure() ? future.value().failure().code() : QString();
    }
    static bool backendAppliedOf(const VexoClientFailure &failure) {
        const value::Value *applied = failure.details().find(QStringLiteral("backendApplied"));
        return applied != nullptr && applied->asBool();
    }

    CallingControllerHarness h;
    FakeDepartmentsRepository departments;
    std::vector<QString> acknowledged;
    std::unique_ptr<ApplicationSupervisorStatusCoordinator> coordinator;
    int answers = 0;
};

TEST_F(ApplicationSupervisorStatusCoordinatorTest, ABlankManagerIsRefused) {
    try {
        ApplicationSupervisorStatusCoordinator refused(h.controller().integrationEvents(),
                                                       QStringLiteral("  "), h.client->messages(), nullptr,
                                                       departments);
        FAIL() << "accepted";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.name(), QStringLiteral("managerId"));
        EXPECT_EQ(error.message(), QStringLiteral("Must not be empty."));
    }
}

TEST_F(ApplicationSupervisorStatusCoordinatorTest,
       AChangeGoesToTheServerThenToTheOperatorAndItsAnswerIsMatchedOnce) {
    const QString requestId = changed();
    EXPECT_EQ(departments.asked, (std::vector<QString>{"Op_7"}));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(requestId).hasMatch())
        << requestId.toStdString();
    const auto sent = h.sentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, QStringLiteral("op_7"));
    EXPECT_TRUE(sent[0].body.contains(requestId)) << sent[0].body.toStdString();
    EXPECT_TRUE(sent[0].body.contains(QStringLiteral("Boss"))) << sent[0].body.toStdString();
    EXPECT_FALSE(coordinator->isBusy());

    answer(requestId, "Boss", "op_7");
    EXPECT_EQ(acknowledged, (std::vector<QString>{requestId}));
    EXPECT_TRUE(coordinator->pendingRequestIds().empty());
    answer(requestId, "Boss", "op_7");  // the same answer again
    EXPECT_EQ(acknowledged.size(), 1u);
}

TEST_F(ApplicationSupervisorStatusCoordinatorTest, RefusalsComeInTheirOrder) {
    departments.hold = true;
    auto first = coordinator->setUserStatus(onBreak());
    h.flush();
    auto second = coordinator->setUserStatus(onBreak("op_8"));
    h.flush();
    EXPECT_EQ(codeOf(second), QStringLiteral("supervisor.status_busy"));
    EXPECT_EQ(second.value().failure().message(), QStringLiteral("Дождитесь завершения смены статуса."));
    EXPECT_EQ(departments.asked.size(), 1u);
    departments.release();
    h.flush();
    EXPECT_EQ(describe(first), "success");

    coordinator->close().ignore();
    auto closed = coordinator->setUserStatus(onBreak());
    EXPECT_EQ(codeOf(closed), QStringLiteral("supervisor.status_closed"));
    EXPECT_EQ(closed.value().failure().message(), QStringLiteral("Смена статуса уже недоступна."));

    h.disposeController();
    FakeDepartmentsRepository other;
    CallingControllerHarness unregistered;
    unregistered.makeController();
    auto offline = ApplicationSupervisorStatusCoordinator::forCallingController(
        unregistered.controller(), QStringLiteral("boss"), nullptr, other);
    auto refused = offline->setUserStatus(onBreak());
    EXPECT_EQ(codeOf(refused), QStringLiteral("supervisor.status_transport_unavailable"));
    EXPECT_EQ(refused.value().failure().operation(),
              QStringLiteral("supervisor.departments.change_user_status"));
    EXPECT_EQ(refused.value().failure().source(), QStringLiteral("supervisor_departments"));
    EXPECT_FALSE(backendAppliedOf(refused.value().failure()));
    EXPECT_TRUE(other.asked.empty());
}

TEST_F(ApplicationSupervisorStatusCoordinatorTest,
       ThirtyTwoWaitingChangesFillTheWindowUntilOneIsAnsweredOrExpires) {
    std::vector<QString> ids;
    for (int i = 0; i < 32; ++i) {
        ids.push_back(changed());
        h.scheduler.advance(100ms);
    }
    auto full = coordinator->setUserStatus(onBreak());
    EXPECT_EQ(codeOf(full), QStringLiteral("supervisor.status_pending_limit"));
    EXPECT_EQ(full.value().failure().message(),
              QStringLiteral("Слишком много запросов ожидают ответа операторов."));

    answer(ids[5], "boss", "op_7");
    (void)changed();
    EXPECT_EQ(codeOf(coordinator->setUserStatus(onBreak())),
              QStringLiteral("supervisor.status_pending_limit"));

    // The first one expires 30 s after it was sent; nobody is told.
    h.scheduler.advance(30s - 3250ms);
    EXPECT_EQ(coordinator->pendingRequestIds().size(), 32u);
    h.scheduler.advance(100ms);
    EXPECT_EQ(coordinator->pendingRequestIds().size(), 31u);
    EXPECT_EQ(coordinator->pendingRequestIds().front(), ids[1]);
    (void)changed();
    EXPECT_EQ(acknowledged.size(), 1u);
    answer(ids[0], "boss", "op_7");  // too late
    EXPECT_EQ(acknowledged.size(), 1u);
}

TEST_F(ApplicationSupervisorStatusCoordinatorTest, AnAnswerIsMatchedByManagerAndOperator) {
    struct Case {
        const char *name;
        const char *managerId;
        const char *operatorId;
        const char *from;
        bool accepted;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"the manager in other case and blanks", "  bOSS ", " OP_7 ", "sip:someone@pbx", true},
             {"another manager", "chief", "op_7", "sip:op_7@pbx", false},
             {"another operator", "boss", "op_8", "sip:op_7@pbx", false},
             {"the manager as operator from the operator", "boss", "Boss", "sip:op_7@any.host", true},
             {"the manager as operator from sips", "boss", "boss", "sips:OP_7@pbx:5061", true},
             {"the manager as operator from someone else", "boss", "boss", "sip:op_8@pbx", false},
             {"the manager as operator from a tel address", "boss", "boss", "tel:op_7@pbx", false},
         }) {
        SCOPED_TRACE(c.name);
        acknowledged.clear();
        const QString requestId = changed();
        answer(requestId, c.managerId, c.operatorId, c.from);
        EXPECT_EQ(acknowledged.size(), c.accepted ? 1u : 0u);
        coordinator->close().ignore();
        h.flush();
        coordinator = ApplicationSupervisorStatusCoordinator::forCallingController(
            h.controller(), QStringLiteral("boss"),
            [this](const ApplicationSupervisorStatusAcknowledgement &ack) {
                acknowledged.push_back(ack.requestId);
            },
            departments);
    }
}

TEST_F(ApplicationSupervisorStatusCoordinatorTest, TheUserPartOfAFromAddress) {
    struct Case {
        const char *address;
        std::optional<QString> user;
    };
    for (const Case &c : std::initializer_list<Case>{
             {" sip:op_7@pbx ", QStringLiteral("op_7")},
             {"SIPS:Op-7@pbx;transport=ws", QStringLiteral("op-7")},
             {"op_7@pbx", QStringLiteral("op_7")},
             {"op_7", QStringLiteral("op_7")},
             {"sip:o@pbx", std::nullopt},
             {"sip:op.7@pbx", std::nullopt},
             {"sip:op_7", std::nullopt},
             {"sip:a@b@c", std::nullopt},
             {"@pbx", std::nullopt},
             {"http://op_7@pbx", std::nullopt},
             {"sip:op_7:secret@pbx", std::nullopt},
         }) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(supervisorStatusUserPartOf(QString::fromLatin1(c.address)), c.user);
    }
}

TEST_F(ApplicationSupervisorStatusCoordinatorTest,
       AFailedMessageAfterTheServerStepSaysTheServerHoldsTheChange) {
    h.failNextMessage(CallingFailure(QStringLiteral("message.transaction_failed"),
                                     CallingFailureKind::transport, QStringLiteral("No answer.")));
    auto changing = coordinator->setUserStatus(onBreak());
    h.flush();
    ASSERT_TRUE(changing.hasValue() && changing.value().isFailure()) << describe(changing);
    const VexoClientFailure &failure = changing.value().failure();
    EXPECT_TRUE(failure.code().startsWith(QStringLiteral("supervisor.status_message_")))
        << failure.code().toStdString();
    EXPECT_EQ(failure.message(),
              QStringLiteral("Статус изменён на сервере, но не удалось отправить сообщение оператору."));
    EXPECT_TRUE(backendAppliedOf(failure));
    ASSERT_TRUE(failure.correlationId().has_value());
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(*failure.correlationId()).hasMatch());
    EXPECT_TRUE(failure.cause() != nullptr);
    EXPECT_TRUE(coordinator->pendingRequestIds().empty());
    EXPECT_FALSE(coordinator->isBusy());
}

TEST_F(ApplicationSupervisorStatusCoordinatorTest, AServerFailureIsReturnedAsItIs) {
    departments.answer = VexoClientFailureResult(VexoClientFailure(
        QStringLiteral("supervisor.departments.denied"), QStringLiteral("Denied."),
        QStringLiteral("supervisor.departments.set_user_status"), QStringLiteral("supervisor_departments")));
    auto changing = coordinator->setUserStatus(onBreak());
    h.flush();
    EXPECT_EQ(codeOf(changing), QStringLiteral("supervisor.departments.denied"));
    EXPECT_TRUE(h.sentMessages().empty());
    EXPECT_TRUE(coordinator->pendingRequestIds().empty());
}

TEST_F(ApplicationSupervisorStatusCoordinatorTest, AClosingDuringAStepEndsThatChangeWithItsClosedFailure) {
    struct Case {
        const char *name;
        bool duringServer;
        const char *message;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"server", true, "Сессия закрыта после изменения статуса на сервере."},
             {"message", false, "Сессия закрыта после отправки смены статуса."},
         }) {
        SCOPED_TRACE(c.name);
        coordinator = ApplicationSupervisorStatusCoordinator::forCallingController(
            h.controller(), QStringLiteral("boss"), nullptr, departments);
        departments.hold = c.duringServer;
        if (!c.duringServer) h.holdNextMessage();
        auto changing = coordinator->setUserStatus(onBreak());
        h.flush();
        ASSERT_FALSE(changing.isCompleted());
        auto closing = coordinator->close();
        if (c.duringServer) {
            departments.release();
        } else {
            h.answerHeldMessage();
        }
        h.flush();
        EXPECT_TRUE(closing.isCompleted());
        ASSERT_TRUE(changing.hasValue() && changing.value().isFailure()) << describe(changing);
        const VexoClientFailure &failure = changing.value().failure();
        EXPECT_EQ(failure.code(), QStringLiteral("supervisor.status_closed"));
        EXPECT_EQ(failure.message(), QString::fromUtf8(c.message));
        EXPECT_TRUE(backendAppliedOf(failure));
        EXPECT_TRUE(failure.correlationId().has_value());
        EXPECT_TRUE(coordinator->pendingRequestIds().empty());
    }
}

TEST_F(ApplicationSupervisorStatusCoordinatorTest, ARequestIdThatIsStillWaitingIsNotUsedAgain) {
    auto fixed = std::make_unique<ApplicationSupervisorStatusCoordinator>(
        h.controller().integrationEvents(), QStringLiteral("boss"), h.client->messages(), nullptr,
        departments, [] { return QStringLiteral("same"); });
    auto first = fixed->setUserStatus(onBreak());
    h.flush();
    auto second = fixed->setUserStatus(onBreak());
    h.flush();
    EXPECT_EQ(describe(first), "success");
    EXPECT_EQ(codeOf(second), QStringLiteral("supervisor.status_duplicate_request"));
    EXPECT_EQ(departments.asked.size(), 1u);
}

}  // namespace
}  // namespace vexo
