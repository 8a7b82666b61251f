// Application messages between the calling controller (over the runtime calling client and its SIP
// engine worker at a local Kamailio) and SIPp: status commands received, and the supervisor's
// command and the operator's acknowledgement sent and answered as SIPp is told.
#include <gtest/gtest.h>

#include "testing/sipp/sipp_process.h"
#include "vexo_calling/application/testing/end_to_end_harness.h"
#include "vexo_calling_integration/controller/vexo_calling_controller.h"
#include "vexo_calling_integration/messages/vexo_supervisor_status_message.h"
#include "vexo_calling_integration/testing/fake_vexo_calling_directory.h"

namespace vexo::e2e {
namespace {

using namespace std::chrono_literals;
using vexo::testing::FakeVexoCallingDirectory;
using vexo::testing::SippProcess;

template <class T>
CallingFailure failureOf(const async::Future<T> &future) {
    try {
        std::rethrow_exception(future.error().exception);
    } catch (const CallingException &exception) {
        return exception.failure();
    } catch (...) {
    }
    return CallingFailure(QString(), CallingFailureKind::internal, QString());
}

class ControllerMessagesWithSipp : public EndToEndTest {
protected:
    void listen(VexoCallingController &controller) {
        controller.integrationEvents().listen(
            lifetime_, [this](const VexoCallingIntegrationEvent &event) { events_.push_back(event); });
    }
    void TearDown() override {
        lifetime_.end();
        EndToEndTest::TearDown();
    }
    template <class E>
    std::vector<E> eventsOf() const {
        std::vector<E> found;
        for (const auto &event : events_)
            if (const auto *e = std::get_if<E>(&event)) found.push_back(*e);
        return found;
    }

    FakeVexoCallingDirectory directory_;
    SippProcess sipp_;
    std::vector<VexoCallingIntegrationEvent> events_;
    async::Lifetime lifetime_;
};

TEST_P(ControllerMessagesWithSipp, AStatusCommandFromSippIsHeardAndAcknowledgedToItsManager) {
    Party &alice = party("alice");
    VexoCallingController controller(alice.client(), directory_);
    listen(controller);
    sipp_.registerAt(kamailio());
    sipp_.start({.scenario = "message_sender.xml",
                 .remote = SippProcess::addressOf(kamailio()),
                 .service = "alice",
                 .keys = {{"body", R"({"action":"UpdateStatus","state":"on break","managerId":"sipp",)"
                                   R"("operatorId":"alice","requestId":"r-1"})"},
                          {"content_type", "application/json"}},
                 .pause = 300ms});
    ASSERT_TRUE(runUntil([&] { return !eventsOf<VexoOperatorStatusCommandEvent>().empty(); }))
        << sipp_.report().toStdString();
    const auto command = eventsOf<VexoOperatorStatusCommandEvent>().front();
    EXPECT_EQ(command.message.requestedStatus(), VexoRequestedOperatorStatus::onBreak);
    ASSERT_EQ(sipp_.waitForExit(20s), 0) << sipp_.report().toStdString();

    sipp_.start({.scenario = "message_receiver.xml"});
    auto acknowledging = controller.sendStatusAcknowledgement(command.message, QStringLiteral("alice"));
    ASSERT_TRUE(alice.waitFor(acknowledging)) << alice.report();
    EXPECT_TRUE(acknowledging.hasValue()) << outcome(acknowledging);
    ASSERT_EQ(sipp_.waitForExit(20s), 0) << sipp_.report().toStdString();
    const QString log = sipp_.traceLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Content-Type: application/json; charset=utf-8 body:")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(R"("action":"AnsweredChangeStatus")"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(R"("body":"COMPLETED")"))) << log.toStdString();

    auto disposing = controller.dispose();
    EXPECT_TRUE(runUntil([&] { return disposing.isCompleted(); }));
}

TEST_P(ControllerMessagesWithSipp, AnOfferThatArrivesBeforeItsInviteIsAppliedWhenTheCallAppears) {
    directory_.users = {{.userId = "agent-9", .displayName = "Agent Nine"}};
    Party &alice = party("alice");
    VexoCallingController controller(alice.client(), directory_);
    listen(controller);
    sipp_.registerAt(kamailio());
    sipp_.start(
        {.scenario = "message_sender.xml",
         .remote = SippProcess::addressOf(kamailio()),
         .service = "alice",
         .keys = {{"body", R"({"action":"OfferingAgent","interaction_id":"int-42","body":"agent-9"})"},
                  {"content_type", "application/json"}}});
    ASSERT_TRUE(runUntil([&] { return !eventsOf<VexoCallingMessageDispositionEvent>().empty(); }))
        << sipp_.report().toStdString();
    EXPECT_EQ(eventsOf<VexoApplicationSipMessageReceivedEvent>().size(), 1u);
    ASSERT_EQ(sipp_.waitForExit(20s), 0) << sipp_.report().toStdString();

    sipp_.start({.scenario = "uac_queue_headers.xml",
                 .remote = SippProcess::addressOf(kamailio()),
                 .service = "alice",
                 .keys = {{"queue", "q1"},
                          {"campaign_id", "camp-7"},
                          {"interaction_id", "int-42"},
                          {"remote_party_id", "<sip:caller-1@pbx>;party=calling"},
                          {"answer_after", "1"}},
                 .pause = 500ms});
    ASSERT_TRUE(runUntil([&] { return !eventsOf<VexoCallContextChangedEvent>().empty(); })) << alice.report();
    const VexoCallingViewState state = controller.viewState();
    ASSERT_FALSE(state.calls.empty());
    const VexoCallContext context = controller.callContexts().at(state.calls.front().callId);
    ASSERT_TRUE(context.connectedParty());
    EXPECT_EQ(context.connectedParty()->agentId, QStringLiteral("agent-9"));
    EXPECT_EQ(context.displayInfo().displayName, QStringLiteral("Agent Nine"));
    EXPECT_EQ(state.calls.front().title, QStringLiteral("Agent Nine"));
    // Matched once: no later event of the call sets it aside again.
    // The caller asked for an answer after a second; it hangs up after its pause.
    ASSERT_TRUE(runUntil([&] { return controller.viewState().calls.empty(); }, 20s)) << alice.report();
    EXPECT_EQ(eventsOf<VexoCallingMessageDispositionEvent>().size(), 1u);
    ASSERT_EQ(sipp_.waitForExit(30s), 0) << sipp_.report().toStdString();

    auto disposing = controller.dispose();
    EXPECT_TRUE(runUntil([&] { return disposing.isCompleted(); }));
}

TEST_P(ControllerMessagesWithSipp, ASupervisorCommandAnswered202IsRejected) {
    Party &alice = party("alice");
    sipp_.registerAt(kamailio());
    sipp_.start({.scenario = "message_receiver_accepted.xml"});
    VexoSupervisorStatusMessageSender sender(alice.client().messages());
    auto sending = sender.send(VexoSupervisorStatusMessageCommand::create(
        QStringLiteral("alice"), QStringLiteral(" SIPP "), QStringLiteral("r-2"),
        VexoSupervisorStatusMessageStatus::available));
    ASSERT_TRUE(alice.waitFor(sending)) << alice.report();
    ASSERT_TRUE(sending.hasError()) << alice.report();
    const CallingFailure failure = failureOf(sending);
    EXPECT_EQ(failure.code(), QStringLiteral("supervisor.status_message_rejected"));
    EXPECT_TRUE(failure.message().endsWith(QStringLiteral("status 202."))) << failure.message().toStdString();
    EXPECT_EQ(failure.details().value(QStringLiteral("statusCode")), QStringLiteral("202"));
    EXPECT_FALSE(sender.isBusy());
    ASSERT_EQ(sipp_.waitForExit(20s), 0) << sipp_.report().toStdString();
    const QString log = sipp_.traceLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Content-Type: application/json body:"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(R"("operatorId":"sipp")"))) << log.toStdString();
}

TEST_P(ControllerMessagesWithSipp, ASupervisorCommandTheFarEndLeavesUnansweredTimesOutAtTheProxy) {
    Party &alice = party("alice");
    sipp_.registerAt(kamailio());
    sipp_.start({.scenario = "message_receiver_silent.xml", .timeout = 60s});
    VexoSupervisorStatusMessageSender sender(alice.client().messages());
    auto sending = sender.send(VexoSupervisorStatusMessageCommand::create(
        QStringLiteral("alice"), QStringLiteral("sipp"), QStringLiteral("r-3"),
        VexoSupervisorStatusMessageStatus::onBreak));
    // Kamailio gives up on the silent far end after its 30 s and answers 408 itself.
    ASSERT_TRUE(alice.waitFor(sending, 45s)) << alice.report();
    ASSERT_TRUE(sending.hasError()) << alice.report();
    const CallingFailure failure = failureOf(sending);
    EXPECT_EQ(failure.code(), QStringLiteral("supervisor.status_message_timeout"))
        << failure.message().toStdString();
    EXPECT_EQ(failure.kind(), CallingFailureKind::timeout);
    EXPECT_EQ(failure.details().value(QStringLiteral("causeCode")), QStringLiteral("message.timeout"));
    EXPECT_EQ(failure.details().value(QStringLiteral("statusCode")), QStringLiteral("408"))
        << "the proxy's answer, before the client's own transaction ran out";
    EXPECT_FALSE(sender.isBusy());
    ASSERT_EQ(sipp_.waitForExit(20s), 0) << sipp_.report().toStdString();
}

TEST_P(ControllerMessagesWithSipp, AnSosFromSippIsHeardAndOneIsSentBack) {
    Party &alice = party("alice");
    VexoCallingController controller(alice.client(), directory_);
    listen(controller);
    sipp_.registerAt(kamailio());
    sipp_.start(
        {.scenario = "message_sender.xml",
         .remote = SippProcess::addressOf(kamailio()),
         .service = "alice",
         .keys = {{"body", R"({"action":"SosMessage","version":1,"message_id":"sos-1","body":"help"})"},
                  {"content_type", "application/json; charset=utf-8"}}});
    ASSERT_TRUE(runUntil([&] { return !eventsOf<VexoSosMessageEvent>().empty(); }))
        << sipp_.report().toStdString();
    const auto sos = eventsOf<VexoSosMessageEvent>().front();
    EXPECT_EQ(sos.message.body, QStringLiteral("help"));
    EXPECT_TRUE(sos.received.sender().value().contains(QStringLiteral("sipp")))
        << sos.received.sender().value().toStdString();
    ASSERT_EQ(sipp_.waitForExit(20s), 0) << sipp_.report().toStdString();

    sipp_.start({.scenario = "message_receiver.xml"});
    auto sending = controller.sendSosMessage({.body = QStringLiteral("need a hand"),
                                              .messageId = QStringLiteral("sos-2"),
                                              .operatorId = QStringLiteral("alice"),
                                              .recipientId = QStringLiteral("sipp"),
                                              .requestId = QStringLiteral("sos-request-2"),
                                              .sentAt = DateTime::utc(2024, 1, 2, 10, 0, 0)});
    ASSERT_TRUE(alice.waitFor(sending)) << alice.report();
    EXPECT_TRUE(sending.hasValue()) << outcome(sending);
    ASSERT_EQ(sipp_.waitForExit(20s), 0) << sipp_.report().toStdString();
    const QString log = sipp_.traceLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Content-Type: application/json; charset=utf-8 body:")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(R"("action":"SosMessage","version":1,"message_id":"sos-2")")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(R"("managerId":"sipp")"))) << log.toStdString();

    auto disposing = controller.dispose();
    EXPECT_TRUE(runUntil([&] { return disposing.isCompleted(); }));
}

INSTANTIATE_TEST_SUITE_P(Ws, ControllerMessagesWithSipp, ::testing::Values("ws"));

}  // namespace
}  // namespace vexo::e2e
