#include "testing/browser/browser_peer.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <functional>
#include <thread>

#include "testing/pulseaudio/pulse_audio_server.h"

namespace vexo::testing {
namespace {

using namespace std::chrono_literals;

// Polls `condition` every 20 ms until it holds, at most this tree's bound for sound to come or go.
bool eventually(const std::function<bool()> &condition, std::chrono::milliseconds bound = soundBound(15s)) {
    const QDeadlineTimer deadline(bound);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

constexpr auto heardRun = 300ms;
constexpr auto silentRun = 1s;

// Two pages call each other: each hears the other's tone, a sendonly re-offer by one silences only
// what it receives, and the re-offer back to sendrecv brings it back.
TEST(BrowserPeer, TwoPagesCarryEachOthersToneAndFollowAHold) {
    ASSERT_TRUE(onlyLoopbackHere());
    BrowserPeer alice({.toneHz = 1000.0});
    BrowserPeer bob({.toneHz = 600.0});

    const std::string offer = alice.offer();
    EXPECT_NE(offer.find("a=candidate:"), std::string::npos) << offer;
    EXPECT_NE(offer.find(" 127.0.0.1 "), std::string::npos) << offer;
    {
        BrowserToneRuns bobHears(bob, 1000.0), aliceHears(alice, 600.0);
        alice.applyAnswer(bob.answer(offer));
        EXPECT_TRUE(eventually([&] { return bobHears.heard(heardRun); }))
            << bobHears.describe().toStdString() << "\n"
            << bob.log().toStdString();
        EXPECT_TRUE(eventually([&] { return aliceHears.heard(heardRun); }))
            << aliceHears.describe().toStdString() << "\n"
            << alice.log().toStdString();
        EXPECT_EQ(alice.toneRatio(1000.0, 500ms), 0.0);  // its own tone is not what it hears
    }

    const std::string hold = alice.offer("sendonly");
    const std::string holdAnswer = bob.answer(hold);
    EXPECT_NE(holdAnswer.find("a=recvonly"), std::string::npos) << holdAnswer;
    alice.applyAnswer(holdAnswer);
    {
        BrowserToneRuns bobHears(bob, 1000.0), aliceHears(alice, 600.0);
        EXPECT_TRUE(eventually([&] { return aliceHears.silent(silentRun) && bobHears.heard(heardRun); }))
            << aliceHears.describe().toStdString() << "\n"
            << bobHears.describe().toStdString();
        EXPECT_EQ(bob.stats().value("currentDirection", ""), "recvonly");
    }

    BrowserToneRuns bobHears(bob, 1000.0), aliceHears(alice, 600.0);
    alice.applyAnswer(bob.answer(alice.offer("sendrecv")));
    EXPECT_TRUE(eventually([&] { return aliceHears.heard(heardRun) && bobHears.heard(heardRun); }))
        << aliceHears.describe().toStdString() << "\n"
        << bobHears.describe().toStdString();
}

// The microphone track turned off silences the tone; turned on, it is back.
TEST(BrowserPeer, AMicrophoneTurnedOffSilencesItsTone) {
    BrowserPeer alice({.toneHz = 1000.0});
    BrowserPeer bob({.toneHz = 600.0});
    {
        BrowserToneRuns bobHears(bob, 1000.0);
        alice.applyAnswer(bob.answer(alice.offer()));
        ASSERT_TRUE(eventually([&] { return bobHears.heard(heardRun); }))
            << bobHears.describe().toStdString() << "\n"
            << bob.log().toStdString();
    }
    alice.setSending(false);
    {
        BrowserToneRuns bobHears(bob, 1000.0);
        EXPECT_TRUE(eventually([&] { return bobHears.silent(silentRun); }))
            << bobHears.describe().toStdString();
    }
    BrowserToneRuns bobHears(bob, 1000.0);
    alice.setSending(true);
    EXPECT_TRUE(eventually([&] { return bobHears.heard(heardRun); })) << bobHears.describe().toStdString();
}

TEST(BrowserPeer, ARequestThePageCannotServeFailsWithItsError) {
    BrowserPeer alice;
    EXPECT_THROW(alice.applyAnswer("v=0\r\n"), std::runtime_error);  // an answer with no offer
}

}  // namespace
}  // namespace vexo::testing
