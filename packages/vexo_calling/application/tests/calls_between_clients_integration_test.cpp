// Calls end to end between two calling clients (alice and bob), each over its own calling runtime and
// SIP engine worker, through Kamailio.
#include <gtest/gtest.h>

#include "platform/async/testing/future_matchers.h"
#include "vexo_calling/application/testing/end_to_end_harness.h"

namespace vexo::e2e {
namespace {

using async::testing::outcomeText;

class CallsBetweenClients : public EndToEndTest {
protected:
    struct Call {
        CallId outgoing;
        CallId incoming;
    };

    // `caller` calls `callee`, which answers; both calls active.
    std::optional<Call> connect(Party &caller, Party &callee) {
        const std::size_t known = callee.callIds().size();
        auto started =
            caller.client().startOutgoingCall(CallTarget(addressOf(callee.user())), OutgoingCallOptions());
        if (!caller.waitFor(started) || !started.hasValue()) {
            ADD_FAILURE() << outcome(started) << "\n" << caller.report();
            return std::nullopt;
        }
        const auto incoming = callee.waitForCall(known);
        if (!incoming || !callee.waitForState(*incoming, CallState::incoming)) {
            ADD_FAILURE() << callee.report();
            return std::nullopt;
        }
        auto answered = callee.client().answer(*incoming);
        if (!callee.waitFor(answered) || !answered.hasValue() ||
            !caller.waitForState(started.value(), CallState::active) ||
            !callee.waitForState(*incoming, CallState::active)) {
            ADD_FAILURE() << outcome(answered) << "\n" << caller.report() << "\n" << callee.report();
            return std::nullopt;
        }
        return Call{started.value(), *incoming};
    }

    // `party` hangs up its side of `id`; both ends wait for the end.
    void hangUp(Party &party, const CallId &id, Party &other, const CallId &otherId) {
        auto hungUp = party.client().hangup(id);
        ASSERT_TRUE(party.waitFor(hungUp)) << party.report();
        EXPECT_EQ(outcomeText(hungUp), "<value>");
        ASSERT_TRUE(party.waitForEnd(id)) << party.report();
        ASSERT_TRUE(other.waitForEnd(otherId)) << other.report();
    }
};

class CallsBetweenClientsOverBothTransports : public CallsBetweenClients {};

// Case 14.
TEST_P(CallsBetweenClientsOverBothTransports, AliceCallsBobAndHangsUpThenBobCallsAliceAndHangsUp) {
    Party &alice = party("alice");
    Party &bob = party("bob");

    const auto first = connect(alice, bob);
    ASSERT_TRUE(first);
    // Each side's media got the other's description.
    EXPECT_TRUE(bob.engine().remoteDescriptions(first->incoming)[0].contains(
        QStringLiteral("m=audio %1 RTP/AVP 0 101").arg(alice.engine().portOf(first->outgoing))));
    EXPECT_TRUE(alice.engine().remoteDescriptions(first->outgoing)[0].contains(
        QStringLiteral("m=audio %1 RTP/AVP 0 101").arg(bob.engine().portOf(first->incoming))));
    hangUp(alice, first->outgoing, bob, first->incoming);
    EXPECT_EQ(alice.call(first->outgoing).state(), CallState::terminated);
    EXPECT_EQ(alice.call(first->outgoing).endReason(), CallEndReason::localHangup) << alice.report();
    EXPECT_EQ(bob.call(first->incoming).state(), CallState::terminated);
    EXPECT_EQ(bob.call(first->incoming).endReason(), CallEndReason::remoteHangup) << bob.report();

    const auto second = connect(bob, alice);
    ASSERT_TRUE(second);
    hangUp(bob, second->outgoing, alice, second->incoming);
    EXPECT_EQ(bob.call(second->outgoing).endReason(), CallEndReason::localHangup) << bob.report();
    EXPECT_EQ(alice.call(second->incoming).endReason(), CallEndReason::remoteHangup) << alice.report();

    EXPECT_TRUE(alice.failures().empty()) << alice.failureCodes().toStdString();
    EXPECT_TRUE(bob.failures().empty()) << bob.failureCodes().toStdString();
}

// Case 17.
TEST_P(CallsBetweenClientsOverBothTransports, EachSideHoldsAndResumes) {
    Party &alice = party("alice");
    Party &bob = party("bob");
    const auto call = connect(alice, bob);
    ASSERT_TRUE(call);
    struct Side {
        Party *holder;
        CallId held;
        Party *other;
        CallId otherCall;
    };
    const std::vector<Side> sides{{&alice, call->outgoing, &bob, call->incoming},
                                  {&bob, call->incoming, &alice, call->outgoing}};
    for (const Side &side : sides) {
        SCOPED_TRACE(side.holder->user().toStdString());
        auto held = side.holder->client().setCallHeld(side.held, true);
        ASSERT_TRUE(side.holder->waitFor(held)) << side.holder->report();
        ASSERT_EQ(outcomeText(held), "<value>") << side.holder->report();
        EXPECT_EQ(side.holder->state(side.held), CallState::held);
        ASSERT_TRUE(runUntil([&] { return side.other->call(side.otherCall).remotelyHeld(); }))
            << side.other->report();
        EXPECT_FALSE(side.holder->call(side.held).remotelyHeld());

        auto resumed = side.holder->client().setCallHeld(side.held, false);
        ASSERT_TRUE(side.holder->waitFor(resumed)) << side.holder->report();
        ASSERT_EQ(outcomeText(resumed), "<value>") << side.holder->report();
        EXPECT_EQ(side.holder->state(side.held), CallState::active);
        ASSERT_TRUE(runUntil([&] { return !side.other->call(side.otherCall).remotelyHeld(); }))
            << side.other->report();
        EXPECT_EQ(side.other->state(side.otherCall), CallState::active);
    }
    EXPECT_EQ(alice.remotelyHeld(call->outgoing), (QList<bool>{false, true, false}));
    EXPECT_EQ(bob.remotelyHeld(call->incoming), (QList<bool>{false, true, false}));
    hangUp(alice, call->outgoing, bob, call->incoming);
    EXPECT_TRUE(alice.failures().empty()) << alice.failureCodes().toStdString();
    EXPECT_TRUE(bob.failures().empty()) << bob.failureCodes().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Transports, CallsBetweenClientsOverBothTransports, ::testing::Values("ws", "wss"));

// Case 15.
TEST_P(CallsBetweenClients, AliceHangsUpWhileBobRings) {
    Party &alice = party("alice");
    Party &bob = party("bob");
    auto started = alice.client().startOutgoingCall(CallTarget(addressOf("bob")), OutgoingCallOptions());
    ASSERT_TRUE(alice.waitFor(started) && started.hasValue()) << outcome(started);
    const auto incoming = bob.waitForCall();
    ASSERT_TRUE(incoming) << bob.report();
    ASSERT_TRUE(bob.waitForState(*incoming, CallState::incoming)) << bob.report();
    ASSERT_TRUE(alice.waitForState(started.value(), CallState::ringing)) << alice.report();
    hangUp(alice, started.value(), bob, *incoming);
    EXPECT_EQ(alice.call(started.value()).state(), CallState::terminated);
    EXPECT_EQ(alice.call(started.value()).endReason(), CallEndReason::canceled) << alice.report();
    EXPECT_EQ(bob.call(*incoming).state(), CallState::terminated);
    EXPECT_EQ(bob.call(*incoming).endReason(), CallEndReason::canceled) << bob.report();
    EXPECT_FALSE(bob.ringer().isRinging(*incoming));
}

// Case 16.
TEST_P(CallsBetweenClients, BobRejectsAlicesCall) {
    Party &alice = party("alice");
    Party &bob = party("bob");
    auto started = alice.client().startOutgoingCall(CallTarget(addressOf("bob")), OutgoingCallOptions());
    ASSERT_TRUE(alice.waitFor(started) && started.hasValue()) << outcome(started);
    const auto incoming = bob.waitForCall();
    ASSERT_TRUE(incoming && bob.waitForState(*incoming, CallState::incoming)) << bob.report();
    auto rejected = bob.client().reject(*incoming);
    ASSERT_TRUE(bob.waitFor(rejected));
    EXPECT_EQ(outcomeText(rejected), "<value>");
    ASSERT_TRUE(alice.waitForEnd(started.value())) << alice.report();
    const CallSnapshot call = alice.call(started.value());
    EXPECT_EQ(call.state(), CallState::failed) << alice.report();
    EXPECT_EQ(call.endReason(), CallEndReason::rejected);
    EXPECT_EQ(call.responseCode(), 603);
    ASSERT_TRUE(bob.waitForEnd(*incoming));
    EXPECT_EQ(bob.call(*incoming).endReason(), CallEndReason::rejected);
}

// Case 18.
TEST_P(CallsBetweenClients, MessagesEachWay) {
    Party &alice = party("alice");
    Party &bob = party("bob");
    const std::vector<std::pair<Party *, Party *>> directions{{&alice, &bob}, {&bob, &alice}};
    for (const auto &[from, to] : directions) {
        SCOPED_TRACE(from->user().toStdString());
        const QString body = "Привет, " + to->user();
        auto sent = from->client().messages().send(CallingMessageRequest(
            CallingMessageAddress(addressOf(to->user())), body, "text/plain;charset=UTF-8"));
        ASSERT_TRUE(from->waitFor(sent)) << from->report();
        ASSERT_TRUE(sent.hasValue()) << outcome(sent);
        EXPECT_EQ(sent.value().statusCode, 200);
        ASSERT_TRUE(runUntil([&] { return !to->messages().empty(); })) << to->report();
        const IncomingCallingMessage &message = to->messages().back();
        EXPECT_TRUE(message.sender().value().startsWith(addressOf(from->user())))
            << message.sender().value().toStdString();
        EXPECT_EQ(message.body(), body);
        EXPECT_EQ(message.contentType(), "text/plain;charset=UTF-8");
    }
}

// Case 19.
TEST_P(CallsBetweenClients, AliceSendsDtmfToBob) {
    Party &alice = party("alice");
    Party &bob = party("bob");
    const auto call = connect(alice, bob);
    ASSERT_TRUE(call);
    const QStringList bobStates = bob.states(call->incoming);
    const std::size_t bobFailures = bob.failures().size();
    auto sent = alice.client().sendDtmf(call->outgoing, "5");
    ASSERT_TRUE(alice.waitFor(sent));
    // Completes only once bob's engine answered the INFO 200.
    EXPECT_EQ(outcomeText(sent), "<value>") << alice.report();
    EXPECT_EQ(alice.state(call->outgoing), CallState::active);
    EXPECT_EQ(bob.state(call->incoming), CallState::active);
    EXPECT_EQ(bob.states(call->incoming), bobStates);
    EXPECT_EQ(bob.failures().size(), bobFailures);
    hangUp(alice, call->outgoing, bob, call->incoming);
}

INSTANTIATE_TEST_SUITE_P(Ws, CallsBetweenClients, ::testing::Values("ws"));

}  // namespace
}  // namespace vexo::e2e
