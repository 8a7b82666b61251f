// Calls with their media through every layer the program uses: two calling clients (alice and bob)
// on the Qt loop of the test's thread, each over a calling runtime of its own with its SIP worker
// thread, registered at a real Kamailio; each with the media engine over the shipped audio plugin
// library (registered through its export on an engine host of its own) and the shipped engine
// library beside it, and the call sounds as its ringer, playing into a private PulseAudio.
//
// The engines run in their test-audio mode (a tone as microphone, ICE on 127.0.0.1) unless a case
// gives each client its own microphone and speaker of the private PulseAudio.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <unordered_set>

#include "testing/kamailio/kamailio_test.h"
#include "testing/pulseaudio/pulse_audio_server.h"
#include "vexo_calling_integration/tests/calls_media_pair.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using async::testing::outcomeText;
using testing::AudioClientDevices;
using testing::audioDirection;
using testing::CallsMediaPair;
using testing::KamailioServer;
using testing::PulseAudioServer;
using testing::RecordingMediaEngine;
using testing::runUntil;
using testing::Side;
using testing::ToneDetector;
using testing::TonePlayer;
using testing::ToneRuns;

class CallsWithMedia : public testing::KamailioTest {
protected:
    CallsWithMedia() : pulse_(testing::sharedPulseAudio()) {}

    void SetUp() override {
        KamailioTest::SetUp();
        pair_ = std::make_unique<CallsMediaPair>(kamailio(), secure_);
    }
    void TearDown() override {
        if (!pair_) return;
        EXPECT_TRUE(pair_->shutDown(pair_->alice)) << "alice's shutdown";
        EXPECT_TRUE(pair_->shutDown(pair_->bob)) << "bob's shutdown";
        pair_.reset();
    }

    PulseAudioServer &pulse_;
    bool secure_ = false;
    std::unique_ptr<CallsMediaPair> pair_;
};

class CallsWithMediaOverEachTransport : public CallsWithMedia,
                                        public ::testing::WithParamInterface<const char *> {
protected:
    void SetUp() override {
        secure_ = QByteArray(GetParam()) == "wss";
        CallsWithMedia::SetUp();
    }
};

// The ring is the incoming call's sound on the default sink; it counts as heard when most of the
// last stretch was loud.
bool ringHeard(const ToneDetector &sink) {
    return sink.last(400ms).loudDuration() >= 200ms;
}
bool ringSilent(const ToneDetector &sink) {
    return sink.last(400ms).loudDuration() == 0ms;
}

// 1 and 8: alice calls bob, bob's ring is heard, bob answers, both media become active and the ring
// stops; the INVITE carried alice's engine's offer and the 200 bob's engine's answer.
TEST_P(CallsWithMediaOverEachTransport, ACallRingsAtBobIsAnsweredAndBothMediaBecomeActive) {
    CallsMediaPair &p = *pair_;
    p.bringUp();
    ToneDetector sink(pulse_, PulseAudioServer::monitorName());
    ASSERT_TRUE(ringSilent(sink) || runUntil([&] { return ringSilent(sink); }, testing::soundBound(5s)));

    const auto [aliceCall, bobCall] = p.aliceCallsBob();
    EXPECT_TRUE(runUntil([&] { return ringHeard(sink); }, testing::soundBound(10s))) << "no ring on the sink";

    p.valueOf(p.bob.client->answer(bobCall));
    ASSERT_TRUE(runUntil([&] { return p.bothActive(aliceCall, bobCall); })) << p.both().toStdString();
    EXPECT_TRUE(runUntil([&] { return ringSilent(sink); }, testing::soundBound(10s))) << "the ring goes on";

    // The INVITE's body is the offer alice's engine made, and the 200's body bob's engine's answer.
    ASSERT_EQ(p.alice.media->local().size(), 1u);
    const auto offer = p.alice.media->local()[0];
    EXPECT_EQ(offer.operation, "createOffer");
    EXPECT_EQ(offer.callId, aliceCall);
    const auto invite = p.bob.wire.of(bobCall);
    ASSERT_FALSE(invite.empty());
    EXPECT_EQ(invite[0].state, CallSignalingState::incoming);
    EXPECT_EQ(invite[0].sdp.trimmed(), offer.description.sdp().trimmed());
    EXPECT_TRUE(invite[0].sdp.contains("m=audio "));
    EXPECT_TRUE(invite[0].sdp.contains("a=sendrecv"));
    EXPECT_EQ(audioDirection(invite[0].sdp), "sendrecv");

    ASSERT_EQ(p.bob.media->local().size(), 1u);
    const auto answer = p.bob.media->local()[0];
    EXPECT_EQ(answer.operation, "createAnswer");
    const auto ok = p.alice.wire.of(aliceCall);
    ASSERT_FALSE(ok.empty());
    EXPECT_EQ(ok.back().sdp.trimmed(), answer.description.sdp().trimmed());
    EXPECT_EQ(audioDirection(ok.back().sdp), "sendrecv");

    EXPECT_EQ(p.alice.mediaLog->statesOf(aliceCall), QStringList({"preparing", "active"}));
    EXPECT_EQ(p.bob.mediaLog->statesOf(bobCall), QStringList({"preparing", "active"}));
    EXPECT_TRUE(p.alice.mediaLog->failures.isEmpty() && p.bob.mediaLog->failures.isEmpty())
        << p.both().toStdString();
    EXPECT_TRUE(p.alice.errors.isEmpty() && p.bob.errors.isEmpty()) << p.both().toStdString();
}

// 5: alice hangs up; both media close after their close receipts, and the next call is admitted with
// media of its own.
TEST_F(CallsWithMedia, AHangupClosesBothMediaAndTheNextCallIsAdmitted) {
    CallsMediaPair &p = *pair_;
    p.bringUp();
    const auto [aliceCall, bobCall] = p.activeCall();

    p.valueOf(p.alice.client->hangup(aliceCall));
    ASSERT_TRUE(runUntil([&] {
        return p.ended(p.alice, aliceCall) && p.ended(p.bob, bobCall) &&
               p.alice.mediaLog->has(aliceCall, RtcMediaState::closed) &&
               p.bob.mediaLog->has(bobCall, RtcMediaState::closed);
    })) << p.both().toStdString();
    EXPECT_EQ(p.alice.call(aliceCall)->endReason(), CallEndReason::localHangup);
    EXPECT_EQ(p.bob.call(bobCall)->endReason(), CallEndReason::remoteHangup);
    EXPECT_EQ(p.alice.mediaLog->statesOf(aliceCall), QStringList({"preparing", "active", "closed"}));
    EXPECT_EQ(p.bob.mediaLog->statesOf(bobCall), QStringList({"preparing", "active", "closed"}));

    const auto [nextAlice, nextBob] = p.activeCall();
    EXPECT_NE(nextAlice, aliceCall);
    EXPECT_NE(nextBob, bobCall);
    EXPECT_EQ(p.alice.mediaLog->statesOf(nextAlice), QStringList({"preparing", "active"}));
    EXPECT_TRUE(p.alice.mediaLog->failures.isEmpty() && p.bob.mediaLog->failures.isEmpty())
        << p.both().toStdString();
}

// 6: bob rejects; alice's media closes, and nothing of the call stays with the plugin: it admits eight
// further calls, more than its capacity of calls at once, each rejected in turn.
TEST_F(CallsWithMedia, ARejectedCallClosesItsMediaAndLosesNoCapacity) {
    CallsMediaPair &p = *pair_;
    p.bringUp();
    std::vector<CallId> calls;
    for (int i = 0; i <= RuntimeCallingClient::maxLiveCalls; ++i) {
        SCOPED_TRACE(i);
        const auto [aliceCall, bobCall] = p.aliceCallsBob();
        calls.push_back(aliceCall);
        p.valueOf(p.bob.client->reject(bobCall));
        ASSERT_TRUE(runUntil([&] {
            return p.ended(p.alice, aliceCall) && p.ended(p.bob, bobCall) &&
                   p.alice.mediaLog->has(aliceCall, RtcMediaState::closed);
        })) << p.both().toStdString();
        EXPECT_EQ(p.alice.call(aliceCall)->endReason(), CallEndReason::rejected);
        EXPECT_EQ(p.alice.call(aliceCall)->responseCode(), 603);
        EXPECT_EQ(p.alice.mediaLog->statesOf(aliceCall), QStringList({"preparing", "closed"}));
        EXPECT_TRUE(p.bob.mediaLog->statesOf(bobCall).isEmpty());
    }
    EXPECT_EQ(std::unordered_set<CallId>(calls.begin(), calls.end()).size(), calls.size());
    EXPECT_TRUE(p.alice.mediaLog->failures.isEmpty()) << p.both().toStdString();
}

// 7: alice signs out (her client disposes its media engine, and with it the plugin's engine) and in
// again in the same process: a new client and media engine on the same plugin reach an active call.
TEST_F(CallsWithMedia, AfterSignOutANewClientOnTheSamePluginCallsAgain) {
    CallsMediaPair &p = *pair_;
    p.bringUp();
    {
        const auto [aliceCall, bobCall] = p.activeCall();
        p.valueOf(p.alice.client->hangup(aliceCall));
        ASSERT_TRUE(runUntil([&] { return p.ended(p.alice, aliceCall) && p.ended(p.bob, bobCall); }))
            << p.both().toStdString();
    }
    RecordingMediaEngine *first = p.alice.media;
    auto disposed = p.settle(p.alice.client->dispose());
    ASSERT_EQ(outcomeText(disposed), "<value>") << p.both().toStdString();
    ASSERT_TRUE(first->disposal().has_value());
    EXPECT_EQ(outcomeText(*first->disposal()), "<value>");
    p.alice.client.reset();
    EXPECT_EQ(p.alice.runtime->state(), CallingRuntimeState::running);

    p.signIn(p.alice);
    ASSERT_NE(p.alice.media, nullptr);
    const auto [aliceCall, bobCall] = p.activeCall();
    EXPECT_EQ(p.alice.mediaLog->statesOf(aliceCall), QStringList({"preparing", "active"}));
    EXPECT_TRUE(p.alice.mediaLog->failures.isEmpty() && p.bob.mediaLog->failures.isEmpty())
        << p.both().toStdString();
}

// The local descriptions a side's engine made for a call with one operation, in order.
std::vector<SessionDescription> made(const Side &side, const CallId &callId, const QString &operation) {
    std::vector<SessionDescription> out;
    for (const auto &local : side.media->local())
        if (local.callId == callId && local.operation == operation) out.push_back(local.description);
    return out;
}

// Whether the side's call showed a measured level above 0 among its levels [from, to).
bool measuresLevel(const Side &side, const CallId &callId, std::size_t from = 0,
                   std::size_t to = std::numeric_limits<std::size_t>::max()) {
    const auto &levels = side.mediaLog->levels;
    return std::any_of(levels.begin() + std::min(from, levels.size()),
                       levels.begin() + std::min(to, levels.size()), [&](const auto &level) {
                           return level.callId == callId &&
                                  level.quality == MicrophoneLevelQuality::measured && level.level > 0;
                       });
}

// 2: alice holds, then resumes: sendonly on the wire answered recvonly, bob's call remotely held,
// sendrecv both ways for the resume.
TEST_F(CallsWithMedia, AliceHoldsAndResumesWithEachDirectionOnTheWire) {
    CallsMediaPair &p = *pair_;
    p.bringUp();
    const auto [aliceCall, bobCall] = p.activeCall();
    std::size_t aliceSeen = p.alice.wire.of(aliceCall).size();
    std::size_t bobSeen = p.bob.wire.of(bobCall).size();

    p.valueOf(p.alice.client->setCallHeld(aliceCall, true));
    ASSERT_TRUE(runUntil([&] {
        return p.alice.callIs(aliceCall, CallState::held) && p.bob.call(bobCall)->remotelyHeld();
    })) << p.both().toStdString();
    {
        const auto reoffer = p.bob.wire.of(bobCall);
        ASSERT_GT(reoffer.size(), bobSeen);
        EXPECT_EQ(audioDirection(reoffer[bobSeen].sdp), "sendonly");
        const auto held = made(p.alice, aliceCall, "createReoffer held");
        ASSERT_EQ(held.size(), 1u);
        EXPECT_EQ(reoffer[bobSeen].sdp.trimmed(), held[0].sdp().trimmed());
        const auto answer = p.alice.wire.of(aliceCall);
        ASSERT_GT(answer.size(), aliceSeen);
        EXPECT_EQ(answer.back().state, CallSignalingState::held);
        EXPECT_EQ(audioDirection(answer.back().sdp), "recvonly");
        const auto bobsAnswer = made(p.bob, bobCall, "answerRemoteOffer");
        ASSERT_EQ(bobsAnswer.size(), 1u);
        EXPECT_EQ(audioDirection(bobsAnswer[0].sdp()), "recvonly");
        EXPECT_EQ(p.bob.call(bobCall)->state(), CallState::active);
    }
    // Held with the sender closed: nothing of alice's microphone is measured for the call.
    const std::size_t heldLevels = p.alice.mediaLog->levels.size();

    aliceSeen = p.alice.wire.of(aliceCall).size();
    bobSeen = p.bob.wire.of(bobCall).size();
    const std::size_t resumedLevels = p.alice.mediaLog->levels.size();
    EXPECT_FALSE(measuresLevel(p.alice, aliceCall, heldLevels, resumedLevels));
    p.valueOf(p.alice.client->setCallHeld(aliceCall, false));
    ASSERT_TRUE(runUntil([&] {
        return p.alice.callIs(aliceCall, CallState::active) && !p.bob.call(bobCall)->remotelyHeld();
    })) << p.both().toStdString();
    {
        const auto reoffer = p.bob.wire.of(bobCall);
        ASSERT_GT(reoffer.size(), bobSeen);
        EXPECT_EQ(audioDirection(reoffer[bobSeen].sdp), "sendrecv");
        const auto answer = p.alice.wire.of(aliceCall);
        ASSERT_GT(answer.size(), aliceSeen);
        EXPECT_EQ(answer.back().state, CallSignalingState::resumed);
        EXPECT_EQ(audioDirection(answer.back().sdp), "sendrecv");
    }
    EXPECT_TRUE(runUntil([&] { return measuresLevel(p.alice, aliceCall, resumedLevels); }))
        << p.alice.mediaLog->transitions.join('\n').toStdString();
    EXPECT_TRUE(p.alice.mediaLog->failures.isEmpty() && p.bob.mediaLog->failures.isEmpty())
        << p.both().toStdString();
    EXPECT_TRUE(p.alice.errors.isEmpty() && p.bob.errors.isEmpty()) << p.both().toStdString();
}

// 3: bob holds, then resumes: alice's media answers his sendonly re-offer recvonly, and her call is
// remotely held until the resume.
TEST_F(CallsWithMedia, BobHoldsAndAlicesMediaAnswersHisReoffers) {
    CallsMediaPair &p = *pair_;
    p.bringUp();
    const auto [aliceCall, bobCall] = p.activeCall();
    const std::size_t aliceSeen = p.alice.wire.of(aliceCall).size();

    p.valueOf(p.bob.client->setCallHeld(bobCall, true));
    ASSERT_TRUE(runUntil([&] {
        return p.bob.callIs(bobCall, CallState::held) && p.alice.call(aliceCall)->remotelyHeld();
    })) << p.both().toStdString();
    const auto reoffer = p.alice.wire.of(aliceCall);
    ASSERT_GT(reoffer.size(), aliceSeen);
    EXPECT_EQ(audioDirection(reoffer[aliceSeen].sdp), "sendonly");
    const auto answers = made(p.alice, aliceCall, "answerRemoteOffer");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(audioDirection(answers[0].sdp()), "recvonly");
    const auto onTheWire = p.bob.wire.of(bobCall);
    ASSERT_FALSE(onTheWire.empty());
    EXPECT_EQ(onTheWire.back().state, CallSignalingState::held);
    EXPECT_EQ(onTheWire.back().sdp.trimmed(), answers[0].sdp().trimmed());
    EXPECT_EQ(p.alice.call(aliceCall)->state(), CallState::active);

    p.valueOf(p.bob.client->setCallHeld(bobCall, false));
    ASSERT_TRUE(runUntil([&] {
        return p.bob.callIs(bobCall, CallState::active) && !p.alice.call(aliceCall)->remotelyHeld();
    })) << p.both().toStdString();
    const auto resumed = made(p.alice, aliceCall, "answerRemoteOffer");
    ASSERT_EQ(resumed.size(), 2u);
    EXPECT_EQ(audioDirection(resumed[1].sdp()), "sendrecv");
    EXPECT_EQ(audioDirection(p.bob.wire.of(bobCall).back().sdp), "sendrecv");
    EXPECT_TRUE(p.alice.mediaLog->failures.isEmpty() && p.bob.mediaLog->failures.isEmpty())
        << p.both().toStdString();
    EXPECT_TRUE(p.alice.errors.isEmpty() && p.bob.errors.isEmpty()) << p.both().toStdString();
}

// 4: alice mutes, holds, unmutes while held, resumes: no level while muted, the held unmute is taken
// (the engine accepts only a deferred one for a held call), and the resume opens her sender again.
TEST_F(CallsWithMedia, AMuteAcrossAHoldIsDeferredUntilTheResume) {
    CallsMediaPair &p = *pair_;
    p.bringUp();
    const auto [aliceCall, bobCall] = p.activeCall();
    ASSERT_TRUE(runUntil([&] { return measuresLevel(p.alice, aliceCall); })) << p.both().toStdString();

    p.valueOf(p.alice.client->setMicrophoneMuted(true));
    EXPECT_TRUE(p.alice.call(aliceCall)->muted());
    const std::size_t mutedFrom = p.alice.mediaLog->levels.size();
    p.valueOf(p.alice.client->setCallHeld(aliceCall, true));
    ASSERT_TRUE(runUntil([&] { return p.alice.callIs(aliceCall, CallState::held); }))
        << p.both().toStdString();
    const std::size_t unmutedFrom = p.alice.mediaLog->levels.size();
    p.valueOf(p.alice.client->setMicrophoneMuted(false));
    EXPECT_FALSE(p.alice.call(aliceCall)->muted());
    EXPECT_FALSE(measuresLevel(p.alice, aliceCall, mutedFrom, unmutedFrom));

    const std::size_t resumedFrom = p.alice.mediaLog->levels.size();
    p.valueOf(p.alice.client->setCallHeld(aliceCall, false));
    ASSERT_TRUE(runUntil([&] {
        return p.alice.callIs(aliceCall, CallState::active) && !p.bob.call(bobCall)->remotelyHeld();
    })) << p.both().toStdString();
    EXPECT_TRUE(runUntil([&] { return measuresLevel(p.alice, aliceCall, resumedFrom); }))
        << p.alice.mediaLog->transitions.join('\n').toStdString();
    EXPECT_TRUE(p.alice.mediaLog->failures.isEmpty() && p.bob.mediaLog->failures.isEmpty())
        << p.both().toStdString();
    EXPECT_TRUE(p.alice.errors.isEmpty() && p.bob.errors.isEmpty()) << p.both().toStdString();
}

// 9: each client on its own microphone and speaker of the private PulseAudio; a tone played into
// each microphone is heard on the other side's speaker; alice's hold silences both directions and
// her resume brings them back; her mute silences hers alone. Heard means a run of tone blocks since
// the step, silent a run without: a loaded machine drops a block here and there and delays the
// test's look, neither of which a call that carries sound (or one that does not) can be taken for.
TEST_F(CallsWithMedia, SoundGoesBothWaysOnEachClientsOwnDevices) {
    CallsMediaPair &p = *pair_;
    const AudioClientDevices aliceDevices = pulse_.addClient("alice");
    const AudioClientDevices bobDevices = pulse_.addClient("bob");
    p.bringUp(&aliceDevices, &bobDevices);
    TonePlayer aliceVoice(pulse_, aliceDevices.microphoneSink, testing::aliceToneHz);
    TonePlayer bobVoice(pulse_, bobDevices.microphoneSink, testing::bobToneHz);
    const ToneDetector aliceMicrophone(pulse_, aliceDevices.microphone);
    const ToneDetector bobMicrophone(pulse_, bobDevices.microphone);
    const ToneDetector bobSpeaker(pulse_, bobDevices.speakerMonitor);
    const ToneDetector aliceSpeaker(pulse_, aliceDevices.speakerMonitor);
    const auto bound = testing::soundBound(20s);
    constexpr auto heardRun = 300ms;
    constexpr auto silentRun = 1s;

    // What each microphone picked up and each speaker played since the step began.
    struct Step {
        ToneRuns aliceSent, bobSent, bobHeard, aliceHeard;
    };
    const auto step = [&] {
        return std::make_unique<Step>(
            Step{ToneRuns(aliceMicrophone, testing::aliceToneHz), ToneRuns(bobMicrophone, testing::bobToneHz),
                 ToneRuns(bobSpeaker, testing::aliceToneHz), ToneRuns(aliceSpeaker, testing::bobToneHz)});
    };
    const auto report = [&](Step &s) {
        for (ToneRuns *runs : {&s.aliceSent, &s.bobSent, &s.bobHeard, &s.aliceHeard}) runs->update();
        return ("alice's microphone " + s.aliceSent.describe() + "\nbob's speaker " + s.bobHeard.describe() +
                "\nbob's microphone " + s.bobSent.describe() + "\nalice's speaker " +
                s.aliceHeard.describe() + "\n" + p.both())
            .toStdString();
    };
    const auto bothHeard = [&](Step &s) {
        return s.bobHeard.heard(heardRun) && s.aliceHeard.heard(heardRun);
    };

    auto talking = step();
    const auto [aliceCall, bobCall] = p.activeCall();
    ASSERT_TRUE(runUntil([&] { return bothHeard(*talking); }, bound)) << report(*talking);

    auto held = step();
    p.valueOf(p.alice.client->setCallHeld(aliceCall, true));
    ASSERT_TRUE(runUntil([&] { return p.alice.callIs(aliceCall, CallState::held); })) << report(*held);
    // Silence counts from the hold's answer: what was in flight before it may still play.
    held = step();
    EXPECT_TRUE(runUntil(
        [&] { return held->bobHeard.silent(silentRun) && held->aliceHeard.silent(silentRun); }, bound))
        << report(*held);

    auto resumed = step();
    p.valueOf(p.alice.client->setCallHeld(aliceCall, false));
    ASSERT_TRUE(runUntil([&] { return p.alice.callIs(aliceCall, CallState::active); })) << report(*resumed);
    EXPECT_TRUE(runUntil([&] { return bothHeard(*resumed); }, bound)) << report(*resumed);

    auto muted = step();
    p.valueOf(p.alice.client->setMicrophoneMuted(true));
    muted = step();
    // bob's tone goes on reaching alice the whole time her microphone is silenced.
    EXPECT_TRUE(runUntil(
        [&] { return muted->bobHeard.silent(silentRun) && muted->aliceHeard.heard(heardRun); }, bound))
        << report(*muted);
    auto unmuted = step();
    p.valueOf(p.alice.client->setMicrophoneMuted(false));
    EXPECT_TRUE(runUntil([&] { return unmuted->bobHeard.heard(heardRun); }, bound)) << report(*unmuted);

    p.hangUp(aliceCall, bobCall);
    EXPECT_TRUE(p.alice.mediaLog->failures.isEmpty() && p.bob.mediaLog->failures.isEmpty())
        << p.both().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Transports, CallsWithMediaOverEachTransport, ::testing::Values("ws", "wss"));

}  // namespace
}  // namespace vexo
