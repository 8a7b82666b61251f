// The calling controller over the runtime calling client as the application runs it: its SIP
// engine worker at a local Kamailio, SIPp as the far end, and a media engine that writes SDP real
// peers accept.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "testing/sipp/sipp_process.h"
#include "vexo_calling/application/testing/end_to_end_harness.h"
#include "vexo_calling_integration/controller/vexo_calling_controller.h"
#include "vexo_calling_integration/testing/fake_vexo_calling_directory.h"

namespace vexo::e2e {
namespace {

using namespace std::chrono_literals;
using vexo::testing::FakeVexoCallingDirectory;
using vexo::testing::SippProcess;

// One controller over a party's client, with the states each of its cards went through.
class ControllerOf {
public:
    ControllerOf(Party &party, FakeVexoCallingDirectory &directory) : controller_(party.client(), directory) {
        controller_.viewStates().listen(lifetime_, [this](const VexoCallingViewState &state) {
            for (const auto *cards : {&state.calls, &state.endedCalls}) {
                for (const VexoCallCardSnapshot &card : *cards) {
                    QStringList &seen = states_[card.callId];
                    const QString name = wireName(card.state);
                    if (seen.isEmpty() || seen.last() != name) seen.append(name);
                }
            }
        });
        controller_.issues().listen(
            lifetime_, [this](const VexoCallingIssue &issue) { issues_.append(issue.failure.code()); });
    }
    ~ControllerOf() {
        auto disposing = controller_.dispose();
        EXPECT_TRUE(runUntil([&] { return disposing.isCompleted(); })) << "controller dispose";
    }

    VexoCallingController &operator*() { return controller_; }
    VexoCallingController *operator->() { return &controller_; }

    const VexoCallCardSnapshot *card(const CallId &callId) const {
        const VexoCallingViewState &state = controller_.viewState();
        for (const auto *cards : {&state.calls, &state.endedCalls}) {
            for (const VexoCallCardSnapshot &card : *cards) {
                if (card.callId == callId) return &card;
            }
        }
        return nullptr;
    }
    std::optional<CallState> stateOf(const CallId &callId) const {
        const auto *found = card(callId);
        return found ? std::optional(found->state) : std::nullopt;
    }
    QStringList states(const CallId &callId) const { return states_.value(callId); }
    const QStringList &issues() const { return issues_; }
    std::optional<CallId> firstCall() const {
        const VexoCallingViewState &state = controller_.viewState();
        if (!state.calls.empty()) return state.calls.front().callId;
        if (!state.endedCalls.empty()) return state.endedCalls.front().callId;
        return std::nullopt;
    }

private:
    VexoCallingController controller_;
    QHash<CallId, QStringList> states_;
    QStringList issues_;
    async::Lifetime lifetime_;
};

class CallingControllerWithSipp : public EndToEndTest {
protected:
    // The configuration names the WebSocket subprotocol itself, as a deployment may.
    Party &partyWithSubprotocol(const QString &user) {
        CallingConfiguration::Fields fields = configurationFor(user).fields();
        fields.webSocketHeaders = TextMap{{QStringLiteral("Sec-WebSocket-Protocol"), QStringLiteral("sip")}};
        parties_.push_back(std::make_unique<Party>(user));
        Party &made = *parties_.back();
        EXPECT_TRUE(made.start(CallingConfiguration(fields))) << made.report();
        return made;
    }
    void TearDown() override {
        parties_.clear();
        EndToEndTest::TearDown();
    }

    FakeVexoCallingDirectory directory_;
    SippProcess sipp_;
    std::vector<std::unique_ptr<Party>> parties_;
};

TEST_P(CallingControllerWithSipp,
       AQueueCallerAskingForAnAnswerAfterTwoSecondsIsAnsweredThenWithItsHeadersOnTheCard) {
    directory_.queues = {{.queueId = "q1", .name = "Support"}};
    Party &alice = partyWithSubprotocol("alice");
    ControllerOf controller(alice, directory_);
    sipp_.registerAt(kamailio());
    sipp_.start({.scenario = "uac_queue_headers.xml",
                 .remote = SippProcess::addressOf(kamailio()),
                 .service = "alice",
                 .keys = {{"queue", "q1"},
                          {"campaign_id", "camp-7"},
                          {"interaction_id", "int-42"},
                          {"remote_party_id", "<sip:agent-9@pbx>;party=calling"},
                          {"answer_after", "2"}},
                 .pause = 500ms});
    std::optional<CallId> callId;
    ASSERT_TRUE(runUntil([&] { return (callId = controller.firstCall()).has_value(); })) << alice.report();
    QElapsedTimer ringing;
    ringing.start();
    ASSERT_TRUE(runUntil([&] { return controller.stateOf(*callId) != CallState::incoming; }, 10s))
        << alice.report();
    const auto waited = ringing.elapsed();
    EXPECT_GE(waited, 1500) << waited;
    EXPECT_LE(waited, 4000) << waited;
    ASSERT_TRUE(runUntil([&] { return controller.stateOf(*callId) == CallState::active; })) << alice.report();

    const auto *card = controller.card(*callId);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->purpose, VexoCallPurpose::queue);
    EXPECT_EQ(card->displayInfo.queueId, QStringLiteral("q1"));
    EXPECT_EQ(card->displayInfo.queueName, QStringLiteral("Support"));
    EXPECT_EQ(card->displayInfo.campaignId, QStringLiteral("camp-7"));
    const VexoCallContext context = controller->callContexts().at(*callId);
    EXPECT_EQ(context.interactionId(), QStringLiteral("int-42"));
    EXPECT_EQ(context.campaignId(), QStringLiteral("camp-7"));
    EXPECT_EQ(controller->viewState().selectedCallId, callId);

    ASSERT_TRUE(runUntil([&] { return controller.stateOf(*callId) == CallState::terminated; }, 20s))
        << alice.report();
    ASSERT_EQ(sipp_.waitForExit(20s), 0) << sipp_.report().toStdString();
    EXPECT_TRUE(controller.issues().isEmpty()) << controller.issues().join(", ").toStdString();
}

TEST_P(CallingControllerWithSipp, ABusyFarEndLeavesAFailedCardWithItsResponse) {
    Party &alice = party("alice");
    ControllerOf controller(alice, directory_);
    sipp_.registerAt(kamailio());
    sipp_.start({.scenario = "uas_busy.xml"});
    auto started = controller->startOutgoingCall(VexoOutgoingCallIntent::manual(addressOf("sipp")));
    ASSERT_TRUE(alice.waitFor(started) && started.hasValue()) << outcome(started) << alice.report();
    ASSERT_TRUE(runUntil([&] {
        const auto state = controller.stateOf(started.value());
        return state == CallState::failed || state == CallState::terminated;
    })) << alice.report();
    const auto *card = controller.card(started.value());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->state, CallState::failed);
    EXPECT_EQ(card->responseCode, 486);
    EXPECT_EQ(card->responseReason, QStringLiteral("Busy Here"));
    EXPECT_TRUE(card->isFailedOutgoingAttempt());
    ASSERT_EQ(sipp_.waitForExit(20s), 0) << sipp_.report().toStdString();
}

TEST_P(CallingControllerWithSipp, HoldToggleHoldsAndResumesACallWithSipp) {
    Party &alice = party("alice");
    ControllerOf controller(alice, directory_);
    sipp_.registerAt(kamailio());
    sipp_.start({.scenario = "uas_hold_resume.xml", .pause = 200ms});
    auto started = controller->startOutgoingCall(VexoOutgoingCallIntent::manual(addressOf("sipp")));
    ASSERT_TRUE(alice.waitFor(started) && started.hasValue()) << outcome(started) << alice.report();
    const CallId callId = started.value();
    ASSERT_TRUE(runUntil([&] { return controller.stateOf(callId) == CallState::active; })) << alice.report();
    ASSERT_TRUE(runUntil([&] {
        for (const QString &message : sipp_.receivedMessages())
            if (message.startsWith(u"ACK ")) return true;
        return false;
    })) << sipp_.report().toStdString();

    auto holding = controller->toggleHold(callId);
    ASSERT_TRUE(alice.waitFor(holding) && holding.hasValue()) << outcome(holding) << alice.report();
    ASSERT_TRUE(runUntil([&] { return controller.stateOf(callId) == CallState::held; })) << alice.report();
    auto resuming = controller->toggleHold(callId);
    ASSERT_TRUE(alice.waitFor(resuming) && resuming.hasValue()) << outcome(resuming) << alice.report();
    ASSERT_TRUE(runUntil([&] { return controller.stateOf(callId) == CallState::active; })) << alice.report();
    const QStringList seen = controller.states(callId);
    EXPECT_EQ(seen.mid(seen.indexOf("active")),
              (QStringList{"active", "holding", "held", "resuming", "active"}))
        << seen.join(", ").toStdString();

    auto hangingUp = controller->hangupActiveCall();
    ASSERT_TRUE(runUntil([&] { return controller.stateOf(callId) == CallState::terminated; }))
        << alice.report();
    ASSERT_EQ(sipp_.waitForExit(20s), 0) << sipp_.report().toStdString();
}

TEST_P(CallingControllerWithSipp, TheHeldCallIsTransferredToTheActiveOneAndBothEndTransferred) {
    sipp_.registerAt(kamailio());
    sipp_.start({.scenario = "uas_transferee.xml", .timeout = 60s, .pause = 200ms});
    Party &alice = party("alice");
    Party &bob = party("bob");
    ControllerOf controller(alice, directory_);

    auto toBob = controller->startOutgoingCall(VexoOutgoingCallIntent::manual(addressOf("bob")));
    ASSERT_TRUE(alice.waitFor(toBob) && toBob.hasValue()) << outcome(toBob);
    const auto atBob = bob.waitForCall();
    ASSERT_TRUE(atBob && bob.waitForState(*atBob, CallState::incoming)) << bob.report();
    auto answered = bob.client().answer(*atBob);
    ASSERT_TRUE(bob.waitFor(answered) && answered.hasValue()) << outcome(answered);
    ASSERT_TRUE(runUntil([&] { return controller.stateOf(toBob.value()) == CallState::active; }))
        << alice.report();
    auto holding = controller->toggleHold(toBob.value());
    ASSERT_TRUE(alice.waitFor(holding) && holding.hasValue()) << outcome(holding) << alice.report();
    ASSERT_TRUE(runUntil([&] { return controller.stateOf(toBob.value()) == CallState::held; }))
        << alice.report();

    auto toSipp = controller->startOutgoingCall(VexoOutgoingCallIntent::manual(addressOf("sipp")));
    ASSERT_TRUE(alice.waitFor(toSipp) && toSipp.hasValue()) << outcome(toSipp);
    ASSERT_TRUE(runUntil([&] { return controller.stateOf(toSipp.value()) == CallState::active; }))
        << alice.report();
    ASSERT_TRUE(runUntil([&] {
        for (const QString &message : sipp_.receivedMessages())
            if (message.startsWith(u"ACK ")) return true;
        return false;
    })) << sipp_.report().toStdString();

    auto transferring = controller->transferHeldAndActiveCalls();
    ASSERT_TRUE(alice.waitFor(transferring, 30s)) << alice.report();
    EXPECT_TRUE(transferring.hasValue()) << outcome(transferring);
    for (const CallId &id : {toBob.value(), toSipp.value()}) {
        ASSERT_TRUE(runUntil([&] { return controller.stateOf(id) == CallState::terminated; }))
            << alice.report();
        EXPECT_EQ(controller.card(id)->endReason, CallEndReason::transferred);
    }
    ASSERT_EQ(sipp_.waitForExit(60s), 0) << sipp_.report().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ws, CallingControllerWithSipp, ::testing::Values("ws"));

}  // namespace
}  // namespace vexo::e2e
