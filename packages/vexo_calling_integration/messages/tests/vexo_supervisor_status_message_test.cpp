#include "vexo_calling_integration/messages/vexo_supervisor_status_message.h"

#include <gtest/gtest.h>

#include <deque>

#include "platform/async/fake_scheduler.h"

namespace vexo {
namespace {

CallingFailure failureOf(const std::function<void()> &step) {
    try {
        step();
    } catch (const CallingException &exception) {
        return exception.failure();
    }
    ADD_FAILURE() << "no CallingException";
    return CallingFailure(QString(), CallingFailureKind::internal, QString());
}

template <class T>
CallingFailure failureOf(const async::Future<T> &future) {
    EXPECT_TRUE(future.isCompleted() && future.hasError());
    return failureOf([&] {
        if (future.hasError()) std::rethrow_exception(future.error().exception);
    });
}

// A channel whose receipts the test gives, in the order the MESSAGEs were sent.
class HeldChannel final : public CallingMessageChannel {
public:
    async::Stream<IncomingCallingMessage> incomingMessages() const override { return incoming_.stream(); }
    CallingMessageChannelAvailability availability() const override { return availability_; }
    async::Future<CallingMessageReceipt> send(CallingMessageRequest request) override {
        sent.push_back(request);
        waiting_.emplace_back();
        return waiting_.back().future();
    }

    void answer(int statusCode) {
        waiting_.front().complete(CallingMessageReceipt{.id = QStringLiteral("m"),
                                                        .request = sent.at(sent.size() - waiting_.size()),
                                                        .completedAt = {},
                                                        .statusCode = statusCode});
        waiting_.pop_front();
    }
    void fail(CallingFailure failure) {
        waiting_.front().completeError(
            async::AsyncError{std::make_exception_ptr(CallingException(std::move(failure))), {}});
        waiting_.pop_front();
    }

    CallingMessageChannelAvailability availability_ = CallingMessageChannelAvailability::ready;
    std::vector<CallingMessageRequest> sent;

private:
    async::StreamController<IncomingCallingMessage> incoming_{async::Delivery::asynchronous};
    std::deque<async::Completer<CallingMessageReceipt>> waiting_;
};

VexoSupervisorStatusMessageCommand command(const QString &operatorId = QStringLiteral("op7")) {
    return VexoSupervisorStatusMessageCommand::create(QStringLiteral("manager-1"), operatorId,
                                                      QStringLiteral("request-1"),
                                                      VexoSupervisorStatusMessageStatus::onBreak);
}

TEST(VexoSupervisorStatusMessageCommand, WritesTheOperatorTrimmedAndLowerCased) {
    const auto built = VexoSupervisorStatusMessageCommand::create(
        QStringLiteral(" manager-1 "), QStringLiteral(" Op7 "), QStringLiteral(" r-1 "),
        VexoSupervisorStatusMessageStatus::notDisturb);
    EXPECT_EQ(built.operatorId(), QStringLiteral("op7"));
    EXPECT_EQ(built.body().toStdString(),
              R"({"action":"UpdateStatus","state":"not disturb","managerId":"manager-1",)"
              R"("operatorId":"op7","requestId":"r-1"})");
}

TEST(VexoSupervisorStatusMessageCommand, ChecksEachIdInTurn) {
    struct Row {
        QString managerId, operatorId, requestId, code, text, field, actual;
    };
    const QString longest(256, u'r');
    EXPECT_EQ(VexoSupervisorStatusMessageCommand::create(QStringLiteral("m"), QStringLiteral("o"), longest,
                                                         VexoSupervisorStatusMessageStatus::available)
                  .requestId(),
              longest);
    const std::vector<Row> rows = {
        {QString(), QStringLiteral(" "), QString(),
         QStringLiteral("supervisor.status_message_invalid_payload"),
         QStringLiteral("operatorId must not be empty."), QStringLiteral("operatorId"), QString()},
        {QStringLiteral(" "), QStringLiteral("o"), QString(),
         QStringLiteral("supervisor.status_message_invalid_payload"),
         QStringLiteral("managerId must not be empty."), QStringLiteral("managerId"), QString()},
        {QStringLiteral("m"), QStringLiteral("o"), QString(257, u'r'),
         QStringLiteral("supervisor.status_message_payload_too_large"),
         QStringLiteral("requestId must not exceed 256 UTF-8 bytes."), QStringLiteral("requestId"),
         QStringLiteral("257")},
        // Bytes, not characters: 129 Cyrillic letters are 258 bytes.
        {QString(129, QChar(0x0436)), QStringLiteral("o"), QStringLiteral("r"),
         QStringLiteral("supervisor.status_message_payload_too_large"),
         QStringLiteral("managerId must not exceed 256 UTF-8 bytes."), QStringLiteral("managerId"),
         QStringLiteral("258")},
    };
    for (const Row &row : rows) {
        const auto failure = failureOf([&] {
            (void)VexoSupervisorStatusMessageCommand::create(row.managerId, row.operatorId, row.requestId,
                                                             VexoSupervisorStatusMessageStatus::blocked);
        });
        EXPECT_EQ(failure.code(), row.code) << row.text.toStdString();
        EXPECT_EQ(failure.message(), row.text);
        EXPECT_EQ(failure.kind(), CallingFailureKind::invalidState);
        EXPECT_EQ(failure.details().value(QStringLiteral("field")), row.field);
        if (!row.actual.isEmpty()) {
            EXPECT_EQ(failure.details().value(QStringLiteral("maximumBytes")), QStringLiteral("256"));
            EXPECT_EQ(failure.details().value(QStringLiteral("actualBytes")), row.actual);
        }
    }
}

TEST(VexoSupervisorStatusMessageCommand, StateTextsReadBackAsTheirStatus) {
    for (const auto status :
         {VexoSupervisorStatusMessageStatus::available, VexoSupervisorStatusMessageStatus::onBreak,
          VexoSupervisorStatusMessageStatus::notDisturb, VexoSupervisorStatusMessageStatus::blocked,
          VexoSupervisorStatusMessageStatus::offline}) {
        const VexoOperatorStatusMessage message{.state = stateTextOf(status)};
        EXPECT_EQ(message.requestedStatus(), requestedStatusOf(status)) << stateTextOf(status).toStdString();
    }
}

class SupervisorSenderTest : public ::testing::Test {
protected:
    async::FakeScheduler scheduler;
    HeldChannel channel;
    VexoSupervisorStatusMessageSender sender{channel};
};

TEST_F(SupervisorSenderTest, SendsOneAtATimeToTheOperator) {
    auto first = sender.send(command(QStringLiteral(" Op7 ")));
    auto second = sender.send(command());
    scheduler.runUntilIdle();

    ASSERT_EQ(channel.sent.size(), 1u);
    EXPECT_EQ(channel.sent[0].recipient(), CallingMessageAddress(QStringLiteral("op7")));
    EXPECT_EQ(channel.sent[0].contentType(), QStringLiteral("application/json"));
    EXPECT_TRUE(channel.sent[0].headers().isEmpty());
    EXPECT_EQ(failureOf(second).code(), QStringLiteral("supervisor.status_message_busy"));
    EXPECT_FALSE(first.isCompleted());

    channel.fail(CallingFailure(QStringLiteral("message.transaction_failed"), CallingFailureKind::transport,
                                QStringLiteral("gone")));
    scheduler.runUntilIdle();
    EXPECT_EQ(failureOf(first).code(), QStringLiteral("supervisor.status_message_transport_failed"));

    auto third = sender.send(command());
    scheduler.runUntilIdle();
    channel.answer(200);
    scheduler.runUntilIdle();
    EXPECT_TRUE(third.isCompleted() && !third.hasError());
    EXPECT_FALSE(sender.isBusy());
}

TEST_F(SupervisorSenderTest, AcceptsOnlyAFinal200) {
    auto sending = sender.send(command());
    scheduler.runUntilIdle();
    channel.answer(202);
    scheduler.runUntilIdle();

    const auto failure = failureOf(sending);
    EXPECT_EQ(failure.code(), QStringLiteral("supervisor.status_message_rejected"));
    EXPECT_EQ(failure.kind(), CallingFailureKind::rejected);
    EXPECT_EQ(failure.message(),
              QStringLiteral("Supervisor status MESSAGE returned unexpected successful status 202."));
    EXPECT_EQ(failure.details().value(QStringLiteral("statusCode")), QStringLiteral("202"));
    EXPECT_FALSE(sender.isBusy());
}

TEST_F(SupervisorSenderTest, WithoutRegistrationNothingIsSent) {
    channel.availability_ = CallingMessageChannelAvailability::unavailable;
    auto sending = sender.send(command());
    scheduler.runUntilIdle();

    const auto failure = failureOf(sending);
    EXPECT_EQ(failure.code(), QStringLiteral("supervisor.status_message_transport_failed"));
    EXPECT_EQ(failure.kind(), CallingFailureKind::registration);
    EXPECT_EQ(failure.message(), QStringLiteral("SIP registration is required to change operator status."));
    EXPECT_TRUE(channel.sent.empty());
    EXPECT_FALSE(sender.isBusy());
}

TEST(SupervisorSenderLifetime, ASenderGoneBeforeItsReceiptLeavesTheSendToFail) {
    async::FakeScheduler scheduler;
    HeldChannel channel;
    auto sender = std::make_unique<VexoSupervisorStatusMessageSender>(channel);
    auto sending = sender->send(command());
    scheduler.runUntilIdle();
    sender.reset();
    channel.answer(500);
    scheduler.runUntilIdle();
    EXPECT_EQ(failureOf(sending).code(), QStringLiteral("supervisor.status_message_rejected"));
}

TEST(SupervisorStatusMessageFailure, MapsByKind) {
    struct Row {
        CallingFailureKind kind;
        const char *code;
    };
    for (const Row &row : std::vector<Row>{
             {CallingFailureKind::authentication, "supervisor.status_message_authorization_rejected"},
             {CallingFailureKind::timeout, "supervisor.status_message_timeout"},
             {CallingFailureKind::rejected, "supervisor.status_message_rejected"},
             {CallingFailureKind::protocol, "supervisor.status_message_transport_failed"},
         }) {
        TextMap details;
        details.insert(QStringLiteral("statusCode"), QStringLiteral("408"));
        const auto mapped = supervisorStatusMessageFailure(CallingFailure(
            QStringLiteral("message.transaction_failed"), row.kind, QStringLiteral("cause"), true, details));
        EXPECT_EQ(mapped.code(), QString::fromLatin1(row.code));
        EXPECT_EQ(mapped.kind(), row.kind);
        EXPECT_EQ(mapped.message(), QStringLiteral("cause"));
        EXPECT_TRUE(mapped.recoverable());
        EXPECT_EQ(mapped.details().value(QStringLiteral("kind")), wireName(row.kind));
        EXPECT_EQ(mapped.details().value(QStringLiteral("causeCode")),
                  QStringLiteral("message.transaction_failed"));
        EXPECT_EQ(mapped.details().value(QStringLiteral("statusCode")), QStringLiteral("408"));
    }
    const CallingFailure own(QStringLiteral("supervisor.status_message_busy"),
                             CallingFailureKind::invalidState, QStringLiteral("busy"));
    EXPECT_EQ(supervisorStatusMessageFailure(own), own);
}

}  // namespace
}  // namespace vexo
