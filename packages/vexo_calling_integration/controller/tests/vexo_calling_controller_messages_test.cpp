#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling_integration/controller/vexo_calling_controller.h"
#include "vexo_calling_integration/testing/calling_controller_harness.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::CallingControllerHarness;
using testing::ReceivedMessage;

QString talk(const char *messageId = nullptr) {
    if (!messageId) return QStringLiteral(R"({"action":"talk"})");
    return QStringLiteral(R"({"action":"talk","message_id":"%1"})").arg(QString::fromLatin1(messageId));
}

QString offering(const char *agentId = "agent-7", const char *messageId = "offer-1") {
    return QStringLiteral(R"({"action":"offeringagent","message_id":"%1","body":"%2"})")
        .arg(QString::fromLatin1(messageId), QString::fromLatin1(agentId));
}

ReceivedMessage withCSeq(const char *cseq) {
    return {.headers =
                SignalingHeaders({{QStringLiteral("call-id"), QStringList{QStringLiteral("sip-msg-1")}},
                                  {QStringLiteral("cseq"), QStringList{QString::fromLatin1(cseq)}}})};
}

class VexoCallingControllerMessagesTest : public ::testing::Test {
protected:
    VexoCallingControllerMessagesTest() {
        h.startRegistered();
        h.makeController();
    }

    // The names of the integration events so far, "disposition", "talk" ...
    std::vector<std::string> events() const {
        std::vector<std::string> names;
        for (const auto &event : h.events) {
            names.push_back(std::visit(
                [](const auto &e) -> std::string {
                    using E = std::decay_t<decltype(e)>;
                    if constexpr (std::is_same_v<E, VexoCallingMessageDispositionEvent>) return "disposition";
                    if constexpr (std::is_same_v<E, VexoApplicationSipMessageReceivedEvent>)
                        return "received";
                    if constexpr (std::is_same_v<E, VexoTalkMessageEvent>) return "talk";
                    if constexpr (std::is_same_v<E, VexoSosMessageEvent>) return "sos";
                    if constexpr (std::is_same_v<E, VexoOperatorStatusCommandEvent>) return "command";
                    if constexpr (std::is_same_v<E, VexoOperatorStatusAcknowledgementEvent>) return "ack";
                    if constexpr (std::is_same_v<E, VexoCallContextChangedEvent>) return "context";
                    if constexpr (std::is_same_v<E, VexoTransferFollowUpEvent>) return "followUp";
                    return "directory";
                },
                event));
        }
        return names;
    }
    long count(const char *name) const {
        const auto names = events();
        return std::count(names.begin(), names.end(), std::string(name));
    }
    std::vector<std::string> issueCodes() const {
        std::vector<std::string> codes;
        for (const auto &issue : h.issues) codes.push_back(issue.failure.code().toStdString());
        return codes;
    }

    // An outgoing queue call that waits for the agent the platform offers it to.
    CallId queueCall(const char *destination) {
        auto starting = h.controller().startOutgoingCall(VexoOutgoingCallIntent::queue(
            QString::fromLatin1(destination), QStringLiteral("q1"), QStringLiteral("Sales")));
        h.flush();
        EXPECT_TRUE(starting.hasValue()) << CallingControllerHarness::outcome(starting);
        return starting.hasValue() ? starting.value() : CallId(QStringLiteral("none"));
    }

    // An answered outgoing call to an operator of the call centre.
    CallId operatorCall(const char *destination, const char *userId) {
        const QString id = QString::fromLatin1(userId);
        auto starting = h.controller().startOutgoingCall(VexoOutgoingCallIntent(
            QString::fromLatin1(destination),
            {.initialParty = VexoPartyReference{.kind = VexoPartyKind::user,
                                                .id = id,
                                                .displayName = QStringLiteral("Name ") + id,
                                                .agentId = id}}));
        h.flush();
        h.confirmPendingHolds();
        EXPECT_TRUE(starting.hasValue()) << CallingControllerHarness::outcome(starting);
        const CallId callId = starting.value();
        h.farEndAnswers(callId);
        return callId;
    }
    void hold(const CallId &callId) {
        auto holding = h.client->setCallHeld(callId, true);
        h.flush();
        h.confirmHold(callId, true);
        EXPECT_TRUE(holding.hasValue()) << CallingControllerHarness::outcome(holding);
    }

    CallingControllerHarness h;
};

TEST_F(VexoCallingControllerMessagesTest, TheSameMessageIdIsHeardOnce) {
    h.receiveMessage(talk("m-1"));
    h.receiveMessage(talk(" m-1 "));
    EXPECT_EQ(events(), (std::vector<std::string>{"talk", "disposition"}));
}

TEST_F(VexoCallingControllerMessagesTest, WithoutAMessageIdTheCSeqTellsMessagesApart) {
    h.receiveMessage(talk(), withCSeq("1 MESSAGE"));
    h.receiveMessage(talk(), withCSeq("2 MESSAGE"));
    h.receiveMessage(talk(), withCSeq(" 2 MESSAGE "));
    EXPECT_EQ(events(), (std::vector<std::string>{"talk", "talk", "disposition"}));
}

TEST_F(VexoCallingControllerMessagesTest, TheOldestKeyIsForgottenAfter256Others) {
    for (int i = 0; i <= 256; ++i)
        h.receiveMessage(talk(QStringLiteral("m-%1").arg(i).toLatin1().constData()));
    h.receiveMessage(talk("m-0"));
    EXPECT_EQ(count("talk"), 258);
    EXPECT_EQ(count("disposition"), 0);
    // The newest 256 are still known.
    h.receiveMessage(talk("m-256"));
    EXPECT_EQ(count("disposition"), 1);
}

TEST_F(VexoCallingControllerMessagesTest, AnUnreadableBodyIsSetAsideAndReported) {
    h.receiveMessage(QStringLiteral("[1]"));
    h.receiveMessage(QStringLiteral(R"({"action":"somethingelse"})"));
    EXPECT_EQ(events(), (std::vector<std::string>{"disposition", "disposition"}));
    ASSERT_EQ(issueCodes(), (std::vector<std::string>{"integration.message_invalid"}));
    EXPECT_EQ(h.issues[0].source, VexoCallingIssueSource::integration);
    EXPECT_EQ(h.issues[0].failure.kind(), CallingFailureKind::internal);
    EXPECT_TRUE(h.issues[0].failure.recoverable());
    EXPECT_EQ(h.issues[0].failure.details().value(QStringLiteral("error")), QStringLiteral("[1]"));
}

TEST_F(VexoCallingControllerMessagesTest, AStreamFailureIsReportedAndMessagesStillArrive) {
    h.failMessageStream();
    h.receiveMessage(talk("m-1"));
    EXPECT_EQ(issueCodes(), (std::vector<std::string>{"integration.message_stream_failed"}));
    EXPECT_EQ(h.issues[0].failure.message(), QStringLiteral("The VEXO application message stream failed."));
    EXPECT_EQ(events(), (std::vector<std::string>{"talk"}));
}

TEST_F(VexoCallingControllerMessagesTest, AnOfferBeforeItsCallIsAppliedWhenTheCallAppears) {
    h.receiveMessage(offering());
    EXPECT_EQ(events(), (std::vector<std::string>{"received", "disposition"}));

    h.directory.users.push_back(
        {.userId = QStringLiteral("agent-7"), .displayName = QStringLiteral("Agent Seven")});
    const CallId callId = queueCall("700");
    h.flush();

    EXPECT_EQ(count("context"), 1);
    const auto *card = h.card(callId);
    ASSERT_NE(card, nullptr);
    EXPECT_NE(card->statusLabel, QStringLiteral("ожидание данных участника"));
    EXPECT_EQ(card->title, QStringLiteral("Agent Seven"));
    const VexoCallContext context = h.controller().callContexts().at(callId);
    EXPECT_FALSE(context.awaitingRemoteParty());
    EXPECT_EQ(context.connectedParty()->agentId, QStringLiteral("agent-7"));
    // Applied once: the calls changing again find nothing waiting.
    h.farEndAnswers(callId);
    EXPECT_EQ(count("context"), 1);
}

TEST_F(VexoCallingControllerMessagesTest, AnUnappliedOfferLeavesAfter30Seconds) {
    h.receiveMessage(offering());
    h.scheduler.advance(30s);
    (void)h.incomingCall(QStringLiteral("c1"));
    EXPECT_EQ(count("disposition"), 2);
    (void)queueCall("700");
    h.flush();
    EXPECT_EQ(count("context"), 0);
}

TEST_F(VexoCallingControllerMessagesTest, AnOfferStillWaitsJustBefore30Seconds) {
    h.receiveMessage(offering());
    h.scheduler.advance(29s);
    (void)queueCall("700");
    h.flush();
    EXPECT_EQ(count("context"), 1);
}

TEST_F(VexoCallingControllerMessagesTest, The65thWaitingMessagePushesOutTheOldest) {
    for (int i = 1; i <= 65; ++i)
        h.receiveMessage(offering("agent-7", QStringLiteral("offer-%1").arg(i).toLatin1().constData()));
    // 65 not matched, and the first pushed out.
    EXPECT_EQ(count("disposition"), 66);
}

TEST_F(VexoCallingControllerMessagesTest, AMessageMatchingTwoCallsIsReportedOnce) {
    h.farEndAnswers(queueCall("700"));
    auto starting = h.controller().startOutgoingCall(
        VexoOutgoingCallIntent::queue(QStringLiteral("701"), QStringLiteral("q1"), QStringLiteral("Sales")));
    h.flush();
    h.confirmPendingHolds();
    ASSERT_TRUE(starting.hasValue()) << CallingControllerHarness::outcome(starting);
    h.receiveMessage(offering());
    EXPECT_EQ(count("disposition"), 1);
    (void)h.incomingCall(QStringLiteral("c3"));
    h.scheduler.advance(1s);
    EXPECT_EQ(count("disposition"), 1);
    EXPECT_EQ(count("context"), 0);
}

TEST_F(VexoCallingControllerMessagesTest, TransferDataWithoutAUserMakesAnExternalPartyNamedAfterThePhone) {
    const CallId callId = h.activeIncomingCall(QStringLiteral("c1"));
    h.receiveMessage(QStringLiteral(R"({"action":"attendedtransfercalldata","related_call_id":"c1",)"
                                    R"("from_id":"op2","phone":" +7900 ","queue_id":"q5"})"));
    const VexoCallContext context = h.controller().callContexts().at(callId);
    ASSERT_TRUE(context.connectedParty());
    EXPECT_EQ(context.connectedParty()->kind, VexoPartyKind::external);
    EXPECT_EQ(context.connectedParty()->displayName, QStringLiteral("+7900"));
    EXPECT_EQ(context.queueId(), QStringLiteral("q5"));
    EXPECT_EQ(context.displayInfo().transferredById, QStringLiteral("op2"));
    EXPECT_EQ(context.displayInfo().transferredByName, QStringLiteral("op2"));
    EXPECT_EQ(context.displayInfo().source, QStringLiteral("attended-transfer-message"));
    EXPECT_EQ(h.card(callId)->title, QStringLiteral("+7900"));
}

TEST_F(VexoCallingControllerMessagesTest, AFailedMessageBlocksNeitherItsApplicationNorTheNext) {
    const CallId callId = h.activeIncomingCall(QStringLiteral("c1"));
    h.directory.failWith(std::make_exception_ptr(StateError(QStringLiteral("directory down"))));
    h.receiveMessage(QStringLiteral(R"({"action":"attendedtransfercalldata","related_call_id":"c1",)"
                                    R"("from_id":"op2","toId":"u9","userName":"Nine"})"));
    h.receiveMessage(talk("m-2"));
    EXPECT_EQ(h.controller().callContexts().at(callId).connectedParty()->displayName, QStringLiteral("Nine"));
    EXPECT_EQ(count("talk"), 1);
    EXPECT_THAT(issueCodes(), ::testing::Contains("integration.directory_resolution_failed"));
}

TEST_F(VexoCallingControllerMessagesTest, ATransferTellsBothOperatorsAndAFailedSendDoesNotStopTheNext) {
    const CallId primary = operatorCall("2001", "u1");
    hold(primary);
    (void)operatorCall("2002", "u2");
    h.failNextMessage(CallingFailure(QStringLiteral("message.transaction_failed"),
                                     CallingFailureKind::transport, QStringLiteral("No answer.")));

    auto transferring = h.controller().transferHeldAndActiveCalls();
    h.flush();

    EXPECT_TRUE(transferring.hasValue()) << CallingControllerHarness::outcome(transferring);
    const auto sent = h.sentMessages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].target, QStringLiteral("u2"));
    EXPECT_EQ(sent[1].target, QStringLiteral("u1"));
    EXPECT_EQ(sent[1].contentType, QStringLiteral("application/json; charset=utf-8"));
    EXPECT_TRUE(sent[1].body.contains(QStringLiteral(R"("toId":"u2")"))) << sent[1].body.toStdString();
    ASSERT_EQ(issueCodes(), (std::vector<std::string>{"integration.transfer_follow_up_failed"}));
    EXPECT_EQ(h.issues[0].callId, primary);
    EXPECT_EQ(h.issues[0].failure.message(),
              QStringLiteral("The call was transferred, but participant data was not sent."));
    EXPECT_EQ(events().back(), "followUp");
}

TEST_F(VexoCallingControllerMessagesTest, ATransferBetweenTwoNumbersSendsNothingAndIsStillTold) {
    const CallId primary = h.activeOutgoingCall(QStringLiteral("2001"));
    hold(primary);
    (void)h.activeOutgoingCall(QStringLiteral("2002"));

    auto transferring = h.controller().transferHeldAndActiveCalls();
    h.flush();

    EXPECT_TRUE(transferring.hasValue()) << CallingControllerHarness::outcome(transferring);
    EXPECT_TRUE(h.sentMessages().empty());
    EXPECT_EQ(count("followUp"), 1);
}

TEST_F(VexoCallingControllerMessagesTest, AStatusCommandWithoutRequestIdCannotBeAcknowledged) {
    h.receiveMessage(QStringLiteral(R"({"action":"updatestatus","state":"on break","managerId":"m1"})"));
    ASSERT_EQ(events(), (std::vector<std::string>{"command"}));
    const auto &command = std::get<VexoOperatorStatusCommandEvent>(h.events[0]).message;

    auto acknowledging = h.controller().sendStatusAcknowledgement(command, QStringLiteral("op7"));
    h.flush();
    EXPECT_EQ(CallingControllerHarness::failureOf(acknowledging).code(),
              QStringLiteral("integration.status_ack_missing_correlation"));
    EXPECT_TRUE(h.sentMessages().empty());
}

TEST_F(VexoCallingControllerMessagesTest, AStatusCommandIsAcknowledgedToItsManager) {
    h.receiveMessage(QStringLiteral(R"({"action":"updatestatus","interaction_id":"i-1","state":"on break",)"
                                    R"("managerId":" m1 ","requestId":"r-1"})"));
    const auto &command = std::get<VexoOperatorStatusCommandEvent>(h.events.at(0)).message;
    auto acknowledging = h.controller().sendStatusAcknowledgement(command, QStringLiteral("op7"));
    h.flush();
    EXPECT_TRUE(acknowledging.hasValue()) << CallingControllerHarness::outcome(acknowledging);
    const auto sent = h.sentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, QStringLiteral("m1"));
    EXPECT_EQ(sent[0].contentType, QStringLiteral("application/json; charset=utf-8"));
    EXPECT_EQ(
        sent[0].body.toStdString(),
        QStringLiteral(R"({"action":"AnsweredChangeStatus","version":1,"message_id":"status-ack-%1",)"
                       R"("interaction_id":"i-1","body":"COMPLETED","state":"on break","managerId":"m1",)"
                       R"("operatorId":"op7","requestId":"r-1"})")
            .arg(h.scheduler.now().microsecondsSinceEpoch())
            .toStdString());
}

TEST_F(VexoCallingControllerMessagesTest, AnSosWithoutACallNamesNoCall) {
    auto sending = h.controller().sendSosMessage({.body = QStringLiteral(" help "),
                                                  .messageId = QStringLiteral("sos-1"),
                                                  .operatorId = QStringLiteral("op7"),
                                                  .recipientId = QStringLiteral("m1"),
                                                  .requestId = QStringLiteral("sos-request-1"),
                                                  .sentAt = DateTime::utc(2024, 1, 2, 10, 0, 0)});
    h.flush();
    EXPECT_TRUE(sending.hasValue()) << CallingControllerHarness::outcome(sending);
    const auto sent = h.sentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, QStringLiteral("m1"));
    for (const char *key : {"interaction_id", "related_call_id", "callId", "phone"})
        EXPECT_FALSE(sent[0].body.contains(QString::fromLatin1(key)))
            << key << " in " << sent[0].body.toStdString();
    EXPECT_TRUE(sent[0].body.contains(QStringLiteral(R"("body":"help")")));
}

TEST_F(VexoCallingControllerMessagesTest, AnSosNamesTheFirstBlankField) {
    auto sending = h.controller().sendSosMessage({.body = QStringLiteral(" "),
                                                  .messageId = QString(),
                                                  .operatorId = QStringLiteral("op7"),
                                                  .recipientId = QStringLiteral("m1"),
                                                  .requestId = QStringLiteral("r")});
    h.flush();
    ASSERT_TRUE(sending.hasError());
    try {
        std::rethrow_exception(sending.error().exception);
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.name(), QStringLiteral("body"));
        EXPECT_EQ(error.message(), QStringLiteral("Must not be empty."));
    }
}

}  // namespace
}  // namespace vexo
