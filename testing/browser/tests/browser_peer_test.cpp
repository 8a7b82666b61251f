#include "testing/browser/browser_peer.h"

#include <gtest/gtest.h>

namespace vexo::testing {
namespace {

using namespace std::chrono_literals;

// Two pages call each other: each hears the other's tone, a sendonly re-offer by one silences only
// what it receives, and the re-offer back to sendrecv brings it back.
TEST(BrowserPeer, TwoPagesCarryEachOthersToneAndFollowAHold) {
    ASSERT_TRUE(onlyLoopbackHere());
    BrowserPeer alice({.toneHz = 1000.0});
    BrowserPeer bob({.toneHz = 600.0});

    const std::string offer = alice.offer();
    EXPECT_NE(offer.find("a=candidate:"), std::string::npos) << offer;
    EXPECT_NE(offer.find(" 127.0.0.1 "), std::string::npos) << offer;
    alice.applyAnswer(bob.answer(offer));
    EXPECT_TRUE(bob.waitForTone(1000.0, 500ms, 0.9, 15s)) << bob.log().toStdString();
    EXPECT_TRUE(alice.waitForTone(600.0, 500ms, 0.9, 15s)) << alice.log().toStdString();
    EXPECT_EQ(alice.toneRatio(1000.0, 500ms), 0.0);  // its own tone is not what it hears

    const std::string hold = alice.offer("sendonly");
    const std::string holdAnswer = bob.answer(hold);
    EXPECT_NE(holdAnswer.find("a=recvonly"), std::string::npos) << holdAnswer;
    alice.applyAnswer(holdAnswer);
    EXPECT_TRUE(alice.waitForToneBelow(600.0, 500ms, 0.0, 10s));
    EXPECT_GE(bob.toneRatio(1000.0, 500ms), 0.9);
    EXPECT_EQ(bob.stats().value("currentDirection", ""), "recvonly");

    alice.applyAnswer(bob.answer(alice.offer("sendrecv")));
    EXPECT_TRUE(alice.waitForTone(600.0, 500ms, 0.9, 10s));
    EXPECT_GE(bob.toneRatio(1000.0, 500ms), 0.9);
}

// The microphone track turned off silences the tone; turned on, it is back.
TEST(BrowserPeer, AMicrophoneTurnedOffSilencesItsTone) {
    BrowserPeer alice({.toneHz = 1000.0});
    BrowserPeer bob({.toneHz = 600.0});
    alice.applyAnswer(bob.answer(alice.offer()));
    ASSERT_TRUE(bob.waitForTone(1000.0, 500ms, 0.9, 15s)) << bob.log().toStdString();

    alice.setSending(false);
    EXPECT_TRUE(bob.waitForToneBelow(1000.0, 500ms, 0.0, 10s));
    alice.setSending(true);
    EXPECT_TRUE(bob.waitForTone(1000.0, 500ms, 0.9, 10s));
}

TEST(BrowserPeer, ARequestThePageCannotServeFailsWithItsError) {
    BrowserPeer alice;
    EXPECT_THROW(alice.applyAnswer("v=0\r\n"), std::runtime_error);  // an answer with no offer
}

}  // namespace
}  // namespace vexo::testing
