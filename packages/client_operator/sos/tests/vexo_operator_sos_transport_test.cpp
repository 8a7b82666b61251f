#include "client_operator/sos/vexo_operator_sos_transport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"
#include "vexo_calling_integration/testing/calling_controller_harness.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::CallingControllerHarness;
using testing::ReceivedMessage;

class VexoOperatorSosTransportTest : public ::testing::Test {
protected:
    VexoOperatorSosTransportTest() {
        h.startRegistered();
        h.makeController();
        transport = std::make_unique<VexoOperatorSosTransport>(h.controller());
        transport->messages().listen(lifetime, [this](const OperatorSosMessage &m) { emitted.push_back(m); });
    }

    async::Future<VexoClientResult<OperatorSosMessage>> send(const char *body = "Нужна помощь") {
        return transport->send(OperatorSosDraft(QString::fromUtf8(body)), QStringLiteral("bob"),
                               QStringLiteral("alice"));
    }

    CallingControllerHarness h;
    std::unique_ptr<VexoOperatorSosTransport> transport;
    std::vector<OperatorSosMessage> emitted;
    async::Lifetime lifetime;
};

TEST_F(VexoOperatorSosTransportTest, AReceivedSosTakesTheFirstUsableValues) {
    struct Case {
        const char *name;
        QString body;
        QString sipId;
        QString from;
        QString messageId;
        QString text;
        std::optional<QString> senderId;
        DateTime sentAt;
    };
    const DateTime now = h.scheduler.now();
    const DateTime stamped = DateTime::utc(2024, 5, 6, 7, 8, 9);
    const std::vector<Case> cases{
        {"every field",
         R"({"action":"sosmessage","message_id":"env-1","id":" own-1 ","requestId":"req-1","body":" Help ",)"
         R"("senderId":" op_7 ","operatorId":"op_7","managerId":"m1","sentAt":"2024-05-06T07:08:09Z"})",
         "sip-1", "sip:op_7@pbx", "own-1", "Help", "op_7", stamped},
        {"the envelope's id, a blank body and no time",
         R"({"action":"sosmessage","message_id":"env-2","id":" ","requestId":"req-2","body":"  "})", "sip-2",
         "sip:op_8@pbx", "env-2", "SOS", "sip:op_8@pbx", now},
        {"the request id", R"({"action":"sosmessage","requestId":" req-3 "})", "sip-3", "sip:x@pbx", "req-3",
         "SOS", "sip:x@pbx", now},
        {"the MESSAGE's own id", R"({"action":"sosmessage","senderId":""})", "sip-4", "sip:y@pbx", "sip-4",
         "SOS", "sip:y@pbx", now},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        emitted.clear();
        h.receiveMessage(c.body, ReceivedMessage{.id = c.sipId, .from = c.from});
        h.flush();
        ASSERT_EQ(emitted.size(), 1u);
        const OperatorSosMessage &m = emitted[0];
        EXPECT_EQ(m.messageId(), c.messageId);
        EXPECT_EQ(m.body(), c.text);
        EXPECT_EQ(m.senderId(), c.senderId);
        EXPECT_EQ(m.sentAt(), c.sentAt);
        EXPECT_TRUE(m.incoming());
        EXPECT_FALSE(m.read());
        EXPECT_EQ(m.deliveryState(), OperatorSosDeliveryState::received);
        EXPECT_EQ(m.failureCode(), std::nullopt);
    }
}

TEST_F(VexoOperatorSosTransportTest, AReceivedSosKeepsItsCallContextAndIds) {
    h.receiveMessage(
        QStringLiteral(R"({"action":"sosmessage","id":"s1","operatorId":" op_7 ","managerId":"m1",)"
                       R"("queueId":"q1","campaignId":"c1","phone":"+7900"})"));
    h.flush();
    ASSERT_EQ(emitted.size(), 1u);
    EXPECT_EQ(emitted[0].operatorId(), QStringLiteral("op_7"));
    EXPECT_EQ(emitted[0].managerId(), QStringLiteral("m1"));
    EXPECT_EQ(emitted[0].callContext(), (OperatorSosCallContext{.phone = QStringLiteral("+7900"),
                                                                .queueId = QStringLiteral("q1"),
                                                                .campaignId = QStringLiteral("c1")}));
}

TEST_F(VexoOperatorSosTransportTest, ASendOutsideAConnectedCallCarriesNoContext) {
    const QString micros = QString::number(h.scheduler.now().microsecondsSinceEpoch());
    auto sending = send();
    // The pending copy comes first, before the send answers.
    ASSERT_FALSE(sending.isCompleted());
    h.scheduler.flushMicrotasks();
    ASSERT_EQ(emitted.size(), 1u);
    h.flush();
    ASSERT_TRUE(sending.hasValue());
    ASSERT_TRUE(sending.value().isSuccess());
    const OperatorSosMessage &pending = emitted[0];
    EXPECT_EQ(pending.deliveryState(), OperatorSosDeliveryState::pending);
    EXPECT_EQ(pending.messageId(), QStringLiteral("sos-alice-") + micros);
    EXPECT_EQ(pending.requestId(), QStringLiteral("sos-request-") + micros);
    EXPECT_EQ(pending.callContext(), OperatorSosCallContext{});
    EXPECT_FALSE(pending.incoming());
    EXPECT_TRUE(pending.read());
    EXPECT_EQ(pending.senderId(), QStringLiteral("alice"));
    const OperatorSosMessage &sent = sending.value().value();
    EXPECT_EQ(sent.messageId(), pending.messageId());
    EXPECT_EQ(sent.deliveryState(), OperatorSosDeliveryState::sent);
    EXPECT_EQ(emitted.size(), 1u);  // the sent copy is the caller's to store

    const auto messages = h.sentMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].target, QStringLiteral("bob"));
    EXPECT_FALSE(messages[0].body.contains(QStringLiteral("\"phone\""))) << messages[0].body.toStdString();
}

TEST_F(VexoOperatorSosTransportTest, ASendDuringAConnectedCallCarriesItsContext) {
    const CallId ringing = h.incomingCall(QStringLiteral("ringing"), {.queueId = QStringLiteral("q-ring")});
    (void)ringing;
    (void)h.activeIncomingCall(QStringLiteral("c1"),
                               {.queueId = QStringLiteral("q1"), .campaignId = QStringLiteral("camp-1")});
    auto sending = send();
    h.flush();
    ASSERT_TRUE(sending.hasValue());
    ASSERT_EQ(emitted.size(), 1u);
    const OperatorSosCallContext &context = emitted[0].callContext();
    EXPECT_EQ(context.queueId, QStringLiteral("q1"));
    EXPECT_EQ(context.campaignId, QStringLiteral("camp-1"));
    ASSERT_TRUE(context.phone.has_value());
    EXPECT_FALSE(context.phone->trimmed().isEmpty());
    const auto messages = h.sentMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.back().body.contains(QStringLiteral(R"("queueId":"q1")")))
        << messages.back().body.toStdString();
}

TEST_F(VexoOperatorSosTransportTest, AFailedSendShowsTheFailedCopyAndAnswersTheCallingFailure) {
    h.failNextMessage(CallingFailure(QStringLiteral("message.transaction_failed"),
                                     CallingFailureKind::transport, QStringLiteral("No answer."), true,
                                     TextMap{{"statusCode", "408"}}));
    auto sending = send();
    h.flush();
    ASSERT_EQ(emitted.size(), 2u);
    EXPECT_EQ(emitted[1].deliveryState(), OperatorSosDeliveryState::failed);
    EXPECT_EQ(emitted[1].failureCode(), QStringLiteral("message.transaction_failed"));
    EXPECT_EQ(emitted[1].messageId(), emitted[0].messageId());
    ASSERT_TRUE(sending.hasValue());
    ASSERT_TRUE(sending.value().isFailure());
    const VexoClientFailure &failure = sending.value().failure();
    EXPECT_EQ(failure.code(), QStringLiteral("message.transaction_failed"));
    EXPECT_EQ(failure.message(), QStringLiteral("Не удалось отправить SOS-сообщение."));
    EXPECT_EQ(failure.operation(), QStringLiteral("operator.sos.send"));
    EXPECT_EQ(failure.source(), QStringLiteral("sip"));
    EXPECT_EQ(failure.retryability(), VexoClientFailureRetryability::safe);
    ASSERT_NE(failure.details().find(QStringLiteral("statusCode")), nullptr);
    EXPECT_EQ(failure.details().find(QStringLiteral("statusCode"))->asString(), QStringLiteral("408"));
    EXPECT_TRUE(failure.cause() != nullptr);
}

TEST_F(VexoOperatorSosTransportTest, AnotherErrorIsTheGenericSendFailure) {
    // A blank operator id is refused by the controller with an argument error, not a calling one.
    auto sending =
        transport->send(OperatorSosDraft(QStringLiteral("x")), QStringLiteral("bob"), QStringLiteral(" "));
    h.flush();
    ASSERT_TRUE(sending.hasValue());
    ASSERT_TRUE(sending.value().isFailure());
    EXPECT_EQ(sending.value().failure().code(), QStringLiteral("operator.sos.send_failed"));
    ASSERT_EQ(emitted.size(), 2u);
    EXPECT_EQ(emitted[1].failureCode(), QStringLiteral("operator.sos.send_failed"));
}

TEST_F(VexoOperatorSosTransportTest, AnSosAfterCloseIsIgnored) {
    auto closing = transport->close();
    h.flush();
    EXPECT_TRUE(closing.isCompleted());
    h.receiveMessage(QStringLiteral(R"({"action":"sosmessage","id":"late"})"));
    h.flush();
    EXPECT_TRUE(emitted.empty());
}

TEST_F(VexoOperatorSosTransportTest, AClosedTransportStillCompletesARunningSend) {
    for (const bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds);
        transport = std::make_unique<VexoOperatorSosTransport>(h.controller());
        emitted.clear();
        transport->messages().listen(lifetime, [this](const OperatorSosMessage &m) { emitted.push_back(m); });
        h.holdNextMessage();
        auto sending = send();
        h.flush();
        ASSERT_EQ(emitted.size(), 1u);
        transport->close().ignore();
        if (succeeds) {
            h.answerHeldMessage();
        } else {
            h.failHeldMessage(CallingFailure(QStringLiteral("message.transaction_failed"),
                                             CallingFailureKind::transport, QStringLiteral("No answer.")));
        }
        h.flush();
        ASSERT_TRUE(sending.hasValue());
        EXPECT_EQ(sending.value().isSuccess(), succeeds);
        EXPECT_EQ(emitted.size(), 1u);
    }
}

}  // namespace
}  // namespace vexo
