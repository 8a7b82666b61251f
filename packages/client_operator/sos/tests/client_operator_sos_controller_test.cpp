#include "client_operator/sos/client_operator_sos_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client_operator/sos/memory_operator_sos_chat_store.h"
#include "client_operator/sos/vexo_operator_sos_transport.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling_integration/testing/calling_controller_harness.h"

namespace vexo {
namespace {

using testing::CallingControllerHarness;

class ClientOperatorSosControllerTest : public ::testing::Test {
protected:
    ClientOperatorSosControllerTest() {
        h.startRegistered();
        h.makeController();
    }

    ClientOperatorSosController &make(const QString &recipientId = QStringLiteral("bob")) {
        controller = std::make_unique<ClientOperatorSosController>(
            recipientId, [this](const VexoClientFailure &f) { failures.push_back(f.code()); },
            QStringLiteral("alice"), store, std::make_unique<VexoOperatorSosTransport>(h.controller()));
        controller->changes().listen(
            lifetime, [this](const std::monostate &) { sendingSeen.push_back(controller->sending()); });
        h.flush();
        sendingSeen.clear();  // the store's replayed chat
        return *controller;
    }

    CallingControllerHarness h;
    MemoryOperatorSosChatStore store;
    std::unique_ptr<ClientOperatorSosController> controller;
    std::vector<QString> failures;
    std::vector<bool> sendingSeen;
    async::Lifetime lifetime;
};

TEST_F(ClientOperatorSosControllerTest, ASentMessageReplacesItsPendingCopy) {
    auto &sos = make();
    h.holdNextMessage();
    auto sending = sos.send(QStringLiteral(" Нужна помощь "));
    h.flush();
    EXPECT_FALSE(sos.canSend());
    ASSERT_EQ(sos.snapshot().messages().size(), 1);
    EXPECT_EQ(sos.snapshot().messages()[0].deliveryState(), OperatorSosDeliveryState::pending);
    h.answerHeldMessage();
    h.flush();
    ASSERT_TRUE(sending.hasValue());
    EXPECT_TRUE(sending.value());
    ASSERT_EQ(sos.snapshot().messages().size(), 1);
    EXPECT_EQ(sos.snapshot().messages()[0].deliveryState(), OperatorSosDeliveryState::sent);
    EXPECT_EQ(sos.snapshot().messages()[0].body(), QStringLiteral("Нужна помощь"));
    EXPECT_TRUE(sos.canSend());
    EXPECT_TRUE(failures.empty());
    ASSERT_FALSE(sendingSeen.empty());
    EXPECT_TRUE(sendingSeen.front());
    EXPECT_FALSE(sendingSeen.back());
}

TEST_F(ClientOperatorSosControllerTest, AFailedSendLeavesTheFailedCopyAndReportsOnce) {
    auto &sos = make();
    h.failNextMessage(CallingFailure(QStringLiteral("message.transaction_failed"),
                                     CallingFailureKind::transport, QStringLiteral("No answer.")));
    auto sending = sos.send(QStringLiteral("help"));
    h.flush();
    ASSERT_TRUE(sending.hasValue());
    EXPECT_FALSE(sending.value());
    EXPECT_EQ(failures, (std::vector<QString>{"message.transaction_failed"}));
    ASSERT_EQ(sos.snapshot().messages().size(), 1);
    EXPECT_EQ(sos.snapshot().messages()[0].deliveryState(), OperatorSosDeliveryState::failed);
    EXPECT_EQ(sos.snapshot().messages()[0].failureCode(), QStringLiteral("message.transaction_failed"));
    EXPECT_TRUE(sos.canSend());
}

TEST_F(ClientOperatorSosControllerTest, NothingIsSentWithoutAManagerOrText) {
    for (const QString &recipient : {QString(), QStringLiteral("  ")}) {
        auto &sos = make(recipient);
        EXPECT_FALSE(sos.canSend());
        auto sending = sos.send(QStringLiteral("help"));
        h.flush();
        ASSERT_TRUE(sending.hasValue());
        EXPECT_FALSE(sending.value());
    }
    auto &sos = make();
    auto blank = sos.send(QStringLiteral("   "));
    h.flush();
    ASSERT_TRUE(blank.hasValue());
    EXPECT_FALSE(blank.value());
    EXPECT_TRUE(h.sentMessages().empty());
    EXPECT_TRUE(store.snapshot().messages().isEmpty());
}

TEST_F(ClientOperatorSosControllerTest, ReceivedMessagesAreStoredAndReadThroughTheController) {
    auto &sos = make();
    h.receiveMessage(QStringLiteral(R"({"action":"sosmessage","id":"r1","operatorId":"op_7"})"));
    h.receiveMessage(QStringLiteral(R"({"action":"sosmessage","id":"r2","operatorId":"op_8"})"));
    h.flush();
    EXPECT_EQ(sos.snapshot().unreadCount(), 2);
    sos.markRead(QStringLiteral("r1"));
    EXPECT_EQ(sos.snapshot().unreadCount(), 1);
    sos.removeMessage(QStringLiteral("r2"));
    EXPECT_EQ(sos.snapshot().messages().size(), 1);
    sos.clear();
    EXPECT_TRUE(sos.snapshot().messages().isEmpty());
}

TEST_F(ClientOperatorSosControllerTest, AfterDisposeTheStoreLivesOnButHearsNothingMore) {
    auto &sos = make();
    h.receiveMessage(QStringLiteral(R"({"action":"sosmessage","id":"r1"})"));
    h.flush();
    h.holdNextMessage();
    auto sending = sos.send(QStringLiteral("help"));
    h.flush();
    const auto notified = sendingSeen.size();
    sos.dispose();
    h.receiveMessage(QStringLiteral(R"({"action":"sosmessage","id":"r2"})"));
    h.answerHeldMessage();
    h.flush();
    ASSERT_TRUE(sending.hasValue());
    EXPECT_FALSE(sending.value());
    EXPECT_EQ(sendingSeen.size(), notified);
    EXPECT_FALSE(store.isClosed());
    ASSERT_EQ(store.snapshot().messages().size(), 2);  // r1 and the pending copy
    store.upsert(OperatorSosMessage({.messageId = QStringLiteral("later"), .incoming = true}));
    EXPECT_EQ(store.snapshot().messages().size(), 3);
}

}  // namespace
}  // namespace vexo
