// The application's media engine over the shipped plugin library, registered through its one
// export as the host does, and the shipped engine library beside it (calls on loopback, a test tone
// as every engine's microphone). The plugin keeps its system clocks, so the test's scheduler starts
// at the wall clock and moves with real time, as the application's loop does.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QStringList>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/async/fake_scheduler.h"
#include "platform/engine/engine.h"
#include "testing/pulseaudio/pulse_audio_server.h"
#include "vexo_calling/media/sdp/sdp_direction.h"
#include "vexo_calling_vexo_webrtc/vexo_rtc_media_engine.h"

extern "C" void VexoWebRtcPluginCApiRegisterWithRegistrar(void *registrar);

namespace {

using vexo::CallId;
using vexo::RtcMediaEvent;
using vexo::VexoRtcMediaEngine;

vexo::DateTime wallClockNow() {
    return vexo::DateTime::fromMicrosecondsSinceEpoch(std::chrono::duration_cast<std::chrono::microseconds>(
                                                          std::chrono::system_clock::now().time_since_epoch())
                                                          .count());
}

// What one engine published, both streams in the order their listeners ran.
struct Seen {
    QStringList log;
    std::vector<vexo::RtcMicrophoneLevelChangedEvent> levels;
    std::vector<vexo::RtcMediaFailureEvent> failures;
    vexo::async::StreamSubscription events;
    vexo::async::StreamSubscription transitions;

    explicit Seen(VexoRtcMediaEngine &media) {
        events = media.events().listen([this](const RtcMediaEvent &event) {
            if (const auto *state = std::get_if<vexo::RtcMediaStateChangedEvent>(&event))
                log.push_back("state " + vexo::wireName(state->state));
            if (const auto *failure = std::get_if<vexo::RtcMediaFailureEvent>(&event)) {
                log.push_back("failure " + failure->failure.code());
                failures.push_back(*failure);
            }
            if (const auto *level = std::get_if<vexo::RtcMicrophoneLevelChangedEvent>(&event))
                levels.push_back(*level);
            if (const auto *diagnostic = std::get_if<vexo::RtcMediaDiagnosticEvent>(&event)) {
                QString text = diagnostic->code;
                for (const auto &[key, value] : diagnostic->details) text += " " + key + "=" + value;
                log.push_back(text);
            }
        });
        transitions = media.audioTransitions().listen(
            [this](const vexo::RtcNativeAudioTransition &t) {
                if (t.callId) log.push_back("transition " + t.detail);
            },
            [](const vexo::async::AsyncError &) {});
    }
    bool saw(const QString &entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }
};

class ShippedLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        playout =
            std::filesystem::temp_directory_path() / ("vexo-media-engine-" + std::to_string(::getpid()));
        std::filesystem::create_directories(playout);
        ::setenv("VEXO_WEBRTC_ICE_ADDRESSES", "127.0.0.1", 1);
        ::setenv("VEXO_WEBRTC_TEST_AUDIO", "1000", 1);
        ::setenv("VEXO_WEBRTC_TEST_PLAYOUT_DIR", playout.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(playout); }

    // Runs the loop with virtual time kept at real time, at most `bound` of it.
    bool runUntil(const std::function<bool()> &condition,
                  std::chrono::milliseconds bound = std::chrono::seconds(20)) {
        const auto start = std::chrono::steady_clock::now();
        while (true) {
            const auto now = std::chrono::steady_clock::now();
            scheduler.advance(std::chrono::duration_cast<std::chrono::microseconds>(now - last_));
            last_ = now;
            if (condition()) return true;
            if (now - start >= bound) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    template <class T>
    T settle(vexo::async::Future<T> future) {
        EXPECT_TRUE(runUntil([&] { return future.isCompleted(); }));
        if (!future.hasValue()) {
            ADD_FAILURE() << (future.hasError()
                                  ? vexo::async::errorText(future.error().exception).toStdString()
                                  : std::string("pending"));
            throw std::runtime_error("failed");
        }
        if constexpr (!std::is_void_v<T>) return future.value();
    }

    std::filesystem::path playout;
    vexo::async::FakeScheduler scheduler{wallClockNow()};
    // Where virtual time stands on the steady clock, so that no real time goes uncounted.
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

TEST_F(ShippedLibrary, ACallIsActiveFromItsPeerConnectionAndShowsItsMeasuredLevel) {
    auto hostA = std::make_unique<vexo::engine::Engine>(scheduler);
    auto hostB = std::make_unique<vexo::engine::Engine>(scheduler);
    VexoWebRtcPluginCApiRegisterWithRegistrar(&hostA->registrar());
    VexoWebRtcPluginCApiRegisterWithRegistrar(&hostB->registrar());
    {
        VexoRtcMediaEngine a(hostA->messenger());
        VexoRtcMediaEngine b(hostB->messenger());
        Seen seenA(a);
        a.setSharedAudioCapture(true);
        b.setSharedAudioCapture(true);
        const CallId callA("a-to-b");
        const CallId callB("b-from-a");

        const vexo::SessionDescription offer = settle(a.createOffer(callA));
        const vexo::SessionDescription answer = settle(b.createAnswer(callB, offer));
        settle(a.applyRemoteDescription(callA, answer));
        ASSERT_TRUE(runUntil([&] { return seenA.saw("transition peerConnection:connected"); }))
            << seenA.log.size();
        // `active` came with the engine's own transition, right before it was passed on.
        const auto connected =
            std::find(seenA.log.begin(), seenA.log.end(), "transition peerConnection:connected");
        ASSERT_NE(connected, seenA.log.begin());
        EXPECT_EQ(*(connected - 1), "state active");

        // The tone is measured on the shared source and shown while fresh.
        ASSERT_TRUE(runUntil([&] {
            return std::any_of(seenA.levels.begin(), seenA.levels.end(), [](const auto &level) {
                return level.quality == vexo::MicrophoneLevelQuality::measured && level.level > 0;
            });
        })) << seenA.log.join("\n").toStdString();
        for (const auto &level : seenA.levels) EXPECT_EQ(level.callId, callA);

        settle(a.close(callA));
        settle(b.close(callB));
        settle(a.dispose());
        settle(b.dispose());
    }
    EXPECT_TRUE(scheduler.uncaughtErrors().empty());
}

TEST_F(ShippedLibrary, TwoEnginesCallHoldResumeMuteAndCloseWithoutSipBetweenThem) {
    auto hostA = std::make_unique<vexo::engine::Engine>(scheduler);
    auto hostB = std::make_unique<vexo::engine::Engine>(scheduler);
    VexoWebRtcPluginCApiRegisterWithRegistrar(&hostA->registrar());
    VexoWebRtcPluginCApiRegisterWithRegistrar(&hostB->registrar());
    {
        VexoRtcMediaEngine a(hostA->messenger());
        VexoRtcMediaEngine b(hostB->messenger());
        Seen seenB(b);
        a.setSharedAudioCapture(true);
        b.setSharedAudioCapture(true);
        const CallId callA("a-to-b");
        const CallId callB("b-from-a");
        const auto direction = [](const vexo::SessionDescription &d) {
            return vexo::sdpAudioDirection(d.sdp());
        };

        const vexo::SessionDescription offer = settle(a.createOffer(callA));
        const vexo::SessionDescription answer = settle(b.createAnswer(callB, offer));
        settle(a.applyRemoteDescription(callA, answer));
        EXPECT_TRUE(runUntil([&] { return seenB.saw("state active"); }));

        // A holds: its engine keeps offering sendrecv; SIP carries sendonly, and B answers recvonly.
        const vexo::SessionDescription hold = settle(a.createReoffer(callA, true));
        EXPECT_EQ(direction(hold), "sendonly");
        const vexo::SessionDescription holdAnswer = settle(b.answerRemoteOffer(callB, hold));
        EXPECT_EQ(direction(holdAnswer), "recvonly");
        settle(a.applyReofferAnswer(callA, {}, true, hold, holdAnswer));

        const vexo::SessionDescription resume = settle(a.createReoffer(callA, false));
        EXPECT_EQ(direction(resume), "sendrecv");
        const vexo::SessionDescription resumeAnswer = settle(b.answerRemoteOffer(callB, resume));
        EXPECT_EQ(direction(resumeAnswer), "sendrecv");
        settle(a.applyReofferAnswer(callA, {}, false, resume, resumeAnswer));
        settle(a.setMuted(callA, true));

        settle(a.close(callA));
        settle(b.close(callB));
        settle(a.dispose());
        settle(b.dispose());
        EXPECT_FALSE(seenB.saw("failure media.vexo_peer_failed"));
    }
    EXPECT_TRUE(scheduler.uncaughtErrors().empty());
}

// Two engines on the microphone of a private PulseAudio; the server ends the streams recording from
// it mid-call, as it does for a device that went away. Each engine's capture fails, and each media
// engine fails the call that microphone fed, with the engine's reason.
TEST_F(ShippedLibrary, AMicrophoneThatDiesMidCallFailsTheCallItFeedsWithTheEnginesReason) {
#if defined(__SANITIZE_THREAD__)
    // The PulseAudio fixture's tools are child processes started while the engines' threads run,
    // and the thread sanitizer does not follow a fork of a program with threads.
    GTEST_SKIP() << "the thread sanitizer does not support fork in a program with threads";
#endif
    vexo::testing::PulseAudioServer &pulse = vexo::testing::sharedPulseAudio();
    const vexo::testing::AudioClientDevices devices = pulse.addClient("alice");
    pulse.useInThisProcess(devices);
    ::unsetenv("VEXO_WEBRTC_TEST_AUDIO");
    ::unsetenv("VEXO_WEBRTC_TEST_PLAYOUT_DIR");
    ::setenv("VEXO_WEBRTC_CAPTURE_DEVICE", devices.microphone.toUtf8().constData(), 1);
    ::setenv("VEXO_WEBRTC_PLAYOUT_DEVICE", devices.speaker.toUtf8().constData(), 1);
    vexo::testing::TonePlayer voice(pulse, devices.microphoneSink, 1000.0);

    auto hostA = std::make_unique<vexo::engine::Engine>(scheduler);
    auto hostB = std::make_unique<vexo::engine::Engine>(scheduler);
    VexoWebRtcPluginCApiRegisterWithRegistrar(&hostA->registrar());
    VexoWebRtcPluginCApiRegisterWithRegistrar(&hostB->registrar());
    {
        VexoRtcMediaEngine a(hostA->messenger());
        VexoRtcMediaEngine b(hostB->messenger());
        Seen seenA(a), seenB(b);
        a.setSharedAudioCapture(true);
        b.setSharedAudioCapture(true);
        const CallId callA("a-to-b");
        const CallId callB("b-from-a");
        settle(a.applyRemoteDescription(callA, settle(b.createAnswer(callB, settle(a.createOffer(callA))))));
        const auto measured = [](const Seen &seen) {
            return std::any_of(seen.levels.begin(), seen.levels.end(), [](const auto &level) {
                return level.quality == vexo::MicrophoneLevelQuality::measured && level.level > 0;
            });
        };
        // Both captures hear the room before the microphone goes.
        ASSERT_TRUE(runUntil([&] { return seenA.saw("state active") && measured(seenA) && measured(seenB); }))
            << seenA.log.join("\n").toStdString();
        EXPECT_TRUE(seenA.failures.empty() && seenB.failures.empty());

        EXPECT_EQ(pulse.endRecordingsOf(devices.microphone), 2);
        const auto failedWithReason = [](const Seen &seen, const CallId &call) {
            return std::any_of(
                seen.failures.begin(), seen.failures.end(), [&](const vexo::RtcMediaFailureEvent &f) {
                    return f.callId == call && f.failure.code() == "media.vexo_capture_failed" &&
                           f.failure.details().value("unavailableReason") == "nativeFailure";
                });
        };
        EXPECT_TRUE(runUntil([&] {
            return failedWithReason(seenA, callA) && failedWithReason(seenB, callB);
        })) << "A: "
            << seenA.log.join("\n").toStdString() << "\nB: " << seenB.log.join("\n").toStdString();

        settle(a.close(callA));
        settle(b.close(callB));
        settle(a.dispose());
        settle(b.dispose());
    }
    ::unsetenv("VEXO_WEBRTC_CAPTURE_DEVICE");
    ::unsetenv("VEXO_WEBRTC_PLAYOUT_DEVICE");
    EXPECT_TRUE(scheduler.uncaughtErrors().empty());
}

}  // namespace
