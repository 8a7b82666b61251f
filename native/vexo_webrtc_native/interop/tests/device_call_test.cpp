// Two engines of the shipped library in one process, each on the devices of its own client of a
// private PulseAudio: what alice's microphone picks up comes out of bob's speaker, and back.

#include <gtest/gtest.h>

#include <QtGlobal>

#include "native/vexo_webrtc_native/interop/tests/library_call.h"
#include "testing/pulseaudio/pulse_audio_server.h"

namespace {

using namespace std::chrono_literals;
using interop::LibraryCall;
using interop::LibraryEngine;
using vexo::testing::AudioClientDevices;
using vexo::testing::PulseAudioServer;
using vexo::testing::soundBound;
using vexo::testing::ToneDetector;
using vexo::testing::TonePlayer;
using vexo::testing::ToneRuns;

// An engine on the client's devices. The engine reads the environment once, at create; its devices
// are named, since both engines share this process's PULSE_SOURCE and PULSE_SINK.
std::unique_ptr<LibraryEngine> engineOn(const AudioClientDevices &devices) {
    qputenv("VEXO_WEBRTC_CAPTURE_DEVICE", devices.microphone.toUtf8());
    qputenv("VEXO_WEBRTC_PLAYOUT_DEVICE", devices.speaker.toUtf8());
    return std::make_unique<LibraryEngine>(VEXO_ENGINE_LIBRARY);
}

TEST(EngineDevices, AToneInAlicesMicrophoneComesOutOfBobsSpeakerAndBack) {
    PulseAudioServer &pulse = vexo::testing::sharedPulseAudio();
    const AudioClientDevices alice = pulse.addClient("alice");
    const AudioClientDevices bob = pulse.addClient("bob");
    qputenv("VEXO_WEBRTC_ICE_ADDRESSES", "127.0.0.1");
    qunsetenv("VEXO_WEBRTC_TEST_AUDIO");
    const auto aliceEngine = engineOn(alice);
    const auto bobEngine = engineOn(bob);
    TonePlayer aliceVoice(pulse, alice.microphoneSink, 1000.0);
    TonePlayer bobVoice(pulse, bob.microphoneSink, 600.0);
    ToneDetector aliceSpeaker(pulse, alice.speakerMonitor);
    ToneDetector bobSpeaker(pulse, bob.speakerMonitor);

    // Each hears a run of the other (a block late or lost on a loaded machine only delays it), and
    // never itself.
    ToneRuns bobHearsAlice(bobSpeaker, 1000.0), aliceHearsBob(aliceSpeaker, 600.0);
    ToneRuns bobHearsHimself(bobSpeaker, 600.0), aliceHearsHerself(aliceSpeaker, 1000.0);
    LibraryCall aliceCall(*aliceEngine);
    LibraryCall bobCall(*bobEngine);
    aliceCall.applyRemoteDescription(bobCall.createAnswer(aliceCall.createOffer()));

    EXPECT_TRUE(interop::eventually([&] { return bobHearsAlice.heard(500ms) && aliceHearsBob.heard(500ms); },
                                    soundBound(15s)))
        << "bob: " << bobHearsAlice.describe().toStdString()
        << "\nalice: " << aliceHearsBob.describe().toStdString();
    bobHearsHimself.update();
    aliceHearsHerself.update();
    EXPECT_EQ(bobHearsHimself.longestTone(), 0ms) << bobHearsHimself.describe().toStdString();
    EXPECT_EQ(aliceHearsHerself.longestTone(), 0ms) << aliceHearsHerself.describe().toStdString();

    aliceCall.close();
    bobCall.close();
}

}  // namespace
