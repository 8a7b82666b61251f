// Calls between alice (the calling client with the media engine over the shipped plugin and engine
// libraries, on her own microphone and speaker of a private PulseAudio) and a real SIP user agent
// in headless Chromium (JsSIP with the browser's own WebRTC audio), both registered at Kamailio, the
// browser over wss. Sound is checked both ways: the page's AnalyserNode hears alice's tone, alice's
// speaker monitor the browser's.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

#include "testing/browser/browser_peer.h"
#include "testing/kamailio/kamailio_test.h"
#include "testing/pulseaudio/pulse_audio_server.h"
#include "vexo_calling_integration/tests/calls_media_pair.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::AudioClientDevices;
using testing::BrowserPeer;
using testing::BrowserToneRuns;
using testing::CallsMediaPair;
using testing::KamailioServer;
using testing::runUntil;
using testing::ToneDetector;
using testing::TonePlayer;
using testing::ToneRuns;

constexpr double browserToneHz = 700.0;

class CallsWithABrowserAgent : public testing::KamailioTest {
protected:
    CallsWithABrowserAgent() : pulse_(testing::sharedPulseAudio()) {}

    void SetUp() override {
        KamailioTest::SetUp();
        ASSERT_TRUE(page_.isValid());
        // The page with JsSIP (installed from its lock file) inlined, since the relay serves one page.
        QProcess bundle;
        bundle.start("python3", {VEXO_SIP_AGENT_DIR "/bundle.py", VEXO_SIP_AGENT_DIR "/sip_agent.html",
                                 VEXO_SIP_AGENT_DIR "/node_modules", page_.filePath("sip_agent.html")});
        ASSERT_TRUE(bundle.waitForFinished(30000) && bundle.exitCode() == 0)
            << bundle.readAllStandardError().toStdString()
            << " (scripts/install-deps.sh installs JsSIP under testing/browser/jssip)";

        pair_ = std::make_unique<CallsMediaPair>(kamailio(), false);
        aliceDevices_ = pulse_.addClient("alice");
        pair_->openHost(pair_->alice, "alice", &aliceDevices_);
        pair_->signIn(pair_->alice);
        browser_ = std::make_unique<BrowserPeer>(BrowserPeer::Options{
            .toneHz = browserToneHz, .page = page_.filePath("sip_agent.html"), .acceptAnyCertificate = true});
        browser_->request({{"type", "register"},
                           {"wsUri", kamailio().wssUri().toStdString()},
                           {"uri", "sip:carol@" + KamailioServer::domain().toStdString()},
                           {"user", "carol"},
                           {"password", KamailioServer::user("carol").password.toStdString()}});
        ASSERT_TRUE(runUntil([&] { return status().value("registration", "") == "registered"; }))
            << status().dump() << "\n"
            << browser_->log().toStdString();
        voice_ = std::make_unique<TonePlayer>(pulse_, aliceDevices_.microphoneSink, testing::aliceToneHz);
        aliceHears_ = std::make_unique<ToneDetector>(pulse_, aliceDevices_.speakerMonitor);
        aliceMicrophone_ = std::make_unique<ToneDetector>(pulse_, aliceDevices_.microphone);
    }

    void TearDown() override {
        aliceHears_.reset();
        aliceMicrophone_.reset();
        voice_.reset();
        if (pair_) {
            EXPECT_TRUE(pair_->shutDown(pair_->alice));
        }
        browser_.reset();
        pair_.reset();
    }

    nlohmann::json status() { return browser_->request({{"type", "status"}}); }
    std::string callState() { return status()["call"].value("state", ""); }

    // What alice's microphone picked up, what the browser heard of it and what alice heard of the
    // browser, since the step began. Heard means a run of tone blocks, silent a run without one: a
    // loaded machine drops a block here and there and delays the test's look.
    struct Step {
        ToneRuns aliceSent;
        BrowserToneRuns browserHeard;
        ToneRuns aliceHeard;
    };
    std::unique_ptr<Step> step() {
        return std::make_unique<Step>(Step{ToneRuns(*aliceMicrophone_, testing::aliceToneHz),
                                           BrowserToneRuns(*browser_, testing::aliceToneHz),
                                           ToneRuns(*aliceHears_, browserToneHz)});
    }
    std::string report(Step &s) {
        s.aliceSent.update();
        s.aliceHeard.update();
        return ("alice's microphone " + s.aliceSent.describe() + "\nthe browser " +
                s.browserHeard.describe() + "\nalice's speaker " + s.aliceHeard.describe() + "\n" +
                pair_->both() + "\n" + QString::fromStdString(status().dump()) + "\n" +
                browser_->log().right(3000))
            .toStdString();
    }
    std::string report() {
        const auto now = step();
        return report(*now);
    }
    static constexpr auto heardRun = 300ms;
    static constexpr auto silentRun = 1s;
    bool soundBothWays(Step &s) { return s.aliceHeard.heard(heardRun) && s.browserHeard.heard(heardRun); }
    bool silenceBothWays(Step &s) {
        return s.aliceHeard.silent(silentRun) && s.browserHeard.silent(silentRun);
    }

    // Sound both ways, then a hold and resume from alice, then from the browser. Each silence counts
    // from the hold's completion, as what was in flight before it may still play.
    void holdsFromEachSide(const CallId &aliceCall) {
        CallsMediaPair &p = *pair_;
        const auto bound = testing::soundBound(20s);
        auto talking = step();
        ASSERT_TRUE(runUntil([&] { return soundBothWays(*talking); }, bound)) << report(*talking);

        p.valueOf(p.alice.client->setCallHeld(aliceCall, true));
        ASSERT_TRUE(runUntil([&] { return p.alice.callIs(aliceCall, CallState::held); })) << report();
        EXPECT_TRUE(runUntil([&] { return status()["call"].value("remoteHold", false); })) << report();
        auto held = step();
        EXPECT_TRUE(runUntil([&] { return silenceBothWays(*held); }, bound)) << report(*held);
        auto resumed = step();
        p.valueOf(p.alice.client->setCallHeld(aliceCall, false));
        ASSERT_TRUE(runUntil([&] { return p.alice.callIs(aliceCall, CallState::active); })) << report();
        EXPECT_TRUE(runUntil([&] { return soundBothWays(*resumed); }, bound)) << report(*resumed);

        browser_->request({{"type", "hold"}});
        ASSERT_TRUE(runUntil([&] { return p.alice.call(aliceCall)->remotelyHeld(); })) << report();
        EXPECT_EQ(testing::audioDirection(made(aliceCall).back()), "recvonly");
        auto heldByTheBrowser = step();
        EXPECT_TRUE(runUntil([&] { return silenceBothWays(*heldByTheBrowser); }, bound))
            << report(*heldByTheBrowser);
        auto resumedByTheBrowser = step();
        browser_->request({{"type", "unhold"}});
        ASSERT_TRUE(runUntil([&] { return !p.alice.call(aliceCall)->remotelyHeld(); })) << report();
        EXPECT_EQ(testing::audioDirection(made(aliceCall).back()), "sendrecv");
        EXPECT_TRUE(runUntil([&] { return soundBothWays(*resumedByTheBrowser); }, bound))
            << report(*resumedByTheBrowser);
    }

    // alice's answers to the browser's re-offers, in order.
    std::vector<QString> made(const CallId &callId) const {
        std::vector<QString> out;
        for (const auto &local : pair_->alice.media->local())
            if (local.callId == callId && local.operation == "answerRemoteOffer")
                out.push_back(local.description.sdp());
        return out;
    }

    testing::PulseAudioServer &pulse_;
    QTemporaryDir page_;
    AudioClientDevices aliceDevices_;
    std::unique_ptr<CallsMediaPair> pair_;
    std::unique_ptr<BrowserPeer> browser_;
    std::unique_ptr<TonePlayer> voice_;
    std::unique_ptr<ToneDetector> aliceHears_;
    std::unique_ptr<ToneDetector> aliceMicrophone_;
};

TEST_F(CallsWithABrowserAgent, AliceCallsTheBrowserHoldsFromEachSideAndHangsUp) {
    CallsMediaPair &p = *pair_;
    const CallId aliceCall = p.valueOf(p.alice.client->startOutgoingCall(
        CallTarget("sip:carol@" + KamailioServer::domain()), OutgoingCallOptions()));
    ASSERT_TRUE(runUntil([&] { return callState() == "incoming"; })) << report();
    browser_->request({{"type", "answer"}});
    ASSERT_TRUE(runUntil([&] {
        return p.alice.callIs(aliceCall, CallState::active) &&
               p.alice.mediaLog->has(aliceCall, RtcMediaState::active);
    })) << report();
    holdsFromEachSide(aliceCall);

    p.valueOf(p.alice.client->hangup(aliceCall));
    EXPECT_TRUE(runUntil([&] { return callState() == "ended"; })) << report();
    EXPECT_TRUE(runUntil([&] { return p.alice.mediaLog->has(aliceCall, RtcMediaState::closed); }))
        << report();
    EXPECT_TRUE(p.alice.mediaLog->failures.isEmpty()) << report();
}

TEST_F(CallsWithABrowserAgent, TheBrowserCallsAliceHoldsFromEachSideAndHangsUp) {
    CallsMediaPair &p = *pair_;
    browser_->request({{"type", "call"}, {"target", "sip:alice@" + KamailioServer::domain().toStdString()}});
    ASSERT_TRUE(runUntil([&] { return !p.alice.callsIn(CallState::incoming).empty(); })) << report();
    const CallId aliceCall = p.alice.callsIn(CallState::incoming).front();
    p.valueOf(p.alice.client->answer(aliceCall));
    ASSERT_TRUE(runUntil([&] {
        return p.alice.callIs(aliceCall, CallState::active) &&
               p.alice.mediaLog->has(aliceCall, RtcMediaState::active) && callState() == "confirmed";
    })) << report();
    holdsFromEachSide(aliceCall);

    browser_->request({{"type", "hangup"}});
    EXPECT_TRUE(runUntil([&] { return CallsMediaPair::ended(p.alice, aliceCall); })) << report();
    EXPECT_EQ(p.alice.call(aliceCall)->endReason(), CallEndReason::remoteHangup);
    EXPECT_TRUE(runUntil([&] { return p.alice.mediaLog->has(aliceCall, RtcMediaState::closed); }))
        << report();
    EXPECT_TRUE(p.alice.mediaLog->failures.isEmpty()) << report();
}

// alice's client rings with a 180 that carries her Contact, so the browser shows the ringing, with
// the early dialog JsSIP makes of it, while alice has not answered yet.
TEST_F(CallsWithABrowserAgent, TheBrowserShowsAlicesRingingBeforeSheAnswers) {
    CallsMediaPair &p = *pair_;
    browser_->request({{"type", "call"}, {"target", "sip:alice@" + KamailioServer::domain().toStdString()}});
    ASSERT_TRUE(runUntil([&] { return !p.alice.callsIn(CallState::incoming).empty(); })) << report();
    const CallId aliceCall = p.alice.callsIn(CallState::incoming).front();
    ASSERT_TRUE(runUntil([&] { return callState() == "progress"; })) << report();
    const nlohmann::json provisional = status()["call"]["provisional"];
    ASSERT_EQ(provisional.size(), 1u) << provisional.dump();
    EXPECT_EQ(provisional[0].value("status", 0), 180) << provisional.dump();
    // alice's own Contact, with the alias Kamailio adds for her WebSocket connection.
    EXPECT_TRUE(QString::fromStdString(provisional[0].value("contact", ""))
                    .contains(QRegularExpression("^<sip:[0-9a-f]+@[0-9a-f]+\\.invalid;.*transport=ws>$")))
        << provisional.dump();
    EXPECT_TRUE(p.alice.callIs(aliceCall, CallState::incoming)) << report();

    p.valueOf(p.alice.client->answer(aliceCall));
    ASSERT_TRUE(runUntil([&] {
        return p.alice.callIs(aliceCall, CallState::active) && callState() == "confirmed";
    })) << report();
    browser_->request({{"type", "hangup"}});
    EXPECT_TRUE(runUntil([&] { return CallsMediaPair::ended(p.alice, aliceCall); })) << report();
    EXPECT_EQ(p.alice.call(aliceCall)->endReason(), CallEndReason::remoteHangup);
}

}  // namespace
}  // namespace vexo
