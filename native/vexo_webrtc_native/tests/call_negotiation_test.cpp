// A call's three values (our hold, the negotiated direction, mute) and what a receipt reports from
// them, through the exchanges that move them.

#include "native/vexo_webrtc_native/call_negotiation.h"

#include <gtest/gtest.h>

namespace {

using namespace vexo_webrtc_native;
namespace wire = vexo_webrtc_native::abi;

CallEvidence evidenceOf(const CallNegotiation &n,
                        std::uint32_t kind = wire::call_command::kRestoreHeldDirection) {
    CallEvidence e;
    n.fillEvidence(e, kind, false);
    return e;
}

TEST(CallNegotiation, ARemoteOfferWhileHeldSetsTheDirectionAndKeepsTheHold) {
    CallNegotiation n;
    n.localOfferOut(true);
    EXPECT_FALSE(n.senderSwitchOn());
    n.answerTaken(Direction::sendonly);
    ASSERT_TRUE(n.held());
    n.remoteOfferIn();
    n.answeredRemoteOffer(Direction::sendrecv);
    EXPECT_TRUE(n.held());
    EXPECT_FALSE(n.gateOpen());
    EXPECT_EQ(evidenceOf(n).senderEncodingActive, Tri::no);
    EXPECT_EQ(evidenceOf(n).signalingState, wire::call_completion::kSignalingStable);
    // Our resume is then a resume: its target pending until answered.
    n.localOfferOut(false);
    EXPECT_EQ(evidenceOf(n).pendingHeld, Tri::no);
    n.answerTaken(Direction::sendrecv);
    EXPECT_TRUE(n.gateOpen());
    EXPECT_EQ(evidenceOf(n).senderEncodingActive, Tri::yes);
}

TEST(CallNegotiation, ARemoteHoldClosesTheGateWhileTheSwitchStaysOn) {
    CallNegotiation n;
    n.answeredRemoteOffer(Direction::recvonly);  // the far end holds us
    EXPECT_TRUE(n.senderSwitchOn());
    EXPECT_FALSE(n.gateOpen());
    // Our own hold is refused; the confirmed state comes back and nothing was negotiated.
    n.localOfferOut(true);
    n.settle(false, std::nullopt);
    EXPECT_EQ(evidenceOf(n).senderEncodingActive, Tri::yes);
    EXPECT_EQ(evidenceOf(n).currentDirection, wire::call_completion::kDirectionRecvOnly);
    EXPECT_FALSE(n.gateOpen());
}

TEST(CallNegotiation, ARemoteOfferVoidsOurPendingOfferButNotOurHold) {
    CallNegotiation n;
    n.localOfferOut(true);  // glare: their offer arrives while our hold offer is out
    n.answeredRemoteOffer(Direction::sendrecv);
    EXPECT_FALSE(n.pendingHeld().has_value());
    EXPECT_FALSE(n.held());
    EXPECT_EQ(n.signaling(), SignalingState::stable);
    EXPECT_TRUE(n.gateOpen());
}

TEST(CallNegotiation, AHeldUnmuteIsDeferredAndMuteIsItsOwnSwitch) {
    CallNegotiation n;
    n.setMuted(true);
    EXPECT_TRUE(n.gateOpen());
    EXPECT_FALSE(n.senderSwitchOn());
    n.localOfferOut(true);
    n.answerTaken(Direction::sendonly);
    n.setMuted(false);
    const CallEvidence e = evidenceOf(n, wire::call_command::kSetMuted);
    EXPECT_EQ(e.unmuteDeferred, Tri::yes);
    EXPECT_EQ(e.senderEncodingActive, Tri::no);
    EXPECT_EQ(e.trackEnabled, Tri::no);
}

}  // namespace
