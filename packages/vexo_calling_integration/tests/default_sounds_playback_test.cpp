// The default call sounds as the desktop plays them, recorded from a private PulseAudio's null sink.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cmath>
#include <vector>

#include "platform/async/qt_scheduler.h"
#include "platform/audio/qt_audio_player.h"
#include "testing/pulseaudio/pulse_audio_server.h"
#include "testing/support/event_loop_wait.h"
#include "vexo_calling_integration/testing/scripted_calling_controller_events.h"
#include "vexo_calling_integration/vexo_calling_audio_signals.h"
#include "vexo_calling_integration/vexo_calling_sound_source.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::MonitorRecording;
using testing::RecordedSound;

// Where the rounds of a ring begin: sound after at least 600 ms without (a ring's own bursts are
// closer than that), and the first sound.
std::vector<std::chrono::milliseconds> roundStarts(const RecordedSound &sound) {
    std::vector<std::chrono::milliseconds> starts;
    std::chrono::milliseconds quiet(600);
    for (std::chrono::milliseconds at(0); at + 10ms <= sound.length(); at += 10ms) {
        const bool loud = sound.rms(at, at + 10ms) > RecordedSound::loudRms;
        if (loud && quiet >= 600ms) starts.push_back(at);
        quiet = loud ? 0ms : quiet + 10ms;
    }
    return starts;
}

class DefaultSoundsPlayback : public ::testing::Test {
protected:
    DefaultSoundsPlayback() : pulse_(testing::sharedPulseAudio()) {}

    template <class Condition>
    bool runUntil(Condition condition, std::chrono::milliseconds bound = testing::soundBound(10s)) {
        return vexo::testing::runUntil(condition, bound);
    }
    void runFor(std::chrono::milliseconds duration) { vexo::testing::runFor(duration); }
    void await(const async::Future<void> &future) {
        ASSERT_TRUE(runUntil([&] { return future.isCompleted(); })) << "still pending";
        if (future.hasError()) FAIL() << async::errorText(future.error().exception).toStdString();
    }

    testing::PulseAudioServer &pulse_;
    async::QtScheduler scheduler_;
};

TEST_F(DefaultSoundsPlayback, EachDefaultSoundIsAnAssetThatDecodesAndIsHeard) {
    const VexoCallingAudioSignalsConfiguration defaults;
    std::vector<double> pitches;
    for (const auto kind :
         {VexoCallingAudioSignalKind::incomingCall, VexoCallingAudioSignalKind::conversationStarted,
          VexoCallingAudioSignalKind::successfulCallEnded, VexoCallingAudioSignalKind::unsuccessfulCallEnded,
          VexoCallingAudioSignalKind::userMessageReceived}) {
        SCOPED_TRACE(defaults.path(kind).toStdString());
        const auto source = vexoCallingSoundSource(defaults.path(kind));
        ASSERT_TRUE(source);
        ASSERT_EQ(source->kind(), audio::AudioSource::Kind::asset);
        audio::QtAudioPlayer player;
        bool completed = false;
        auto subscription =
            player.completions().listen([&](const audio::PlaybackCompleted &) { completed = true; });
        MonitorRecording recording(pulse_);
        await(player.setSource(*source));
        await(player.start());
        // Each sound lasts at most a few seconds; a loaded machine stretches its decoding and playout,
        // and a sound that never ends says how far it came.
        QElapsedTimer started;
        started.start();
        const bool ended = runUntil([&] { return completed; }, testing::soundBound(30s));
        runFor(300ms);
        const RecordedSound sound = recording.stop();
        ASSERT_TRUE(ended) << "no completion after " << started.elapsed() << " ms: the monitor recorded "
                           << sound.length().count() << " ms, " << sound.loudDuration().count()
                           << " ms of it loud";
        EXPECT_GE(sound.loudDuration(), 100ms);
        pitches.push_back(sound.frequency());
    }
    // Five different sounds, not one file under five names: each has a pitch of its own.
    for (std::size_t a = 0; a < pitches.size(); ++a) {
        for (std::size_t b = a + 1; b < pitches.size(); ++b)
            EXPECT_GT(std::abs(pitches[a] - pitches[b]), 10.0);
    }
}

TEST_F(DefaultSoundsPlayback, TheRingOfAnIncomingCallGoesRoundAfterRoundUntilTheCallStopsRinging) {
    VexoCallingAudioSignals sounds(audio::qtAudioPlayers());
    const CallId call(QStringLiteral("call-1"));
    MonitorRecording recording(pulse_);
    await(sounds.startIncomingCallRing({call}));
    // The ring's file lasts 2.04 s: two bursts (0.8 s of sound), then a pause of about a second;
    // the fourth round starts within 7.5 s.
    runFor(7500ms);
    await(sounds.stopIncomingCallRing(call));
    runFor(800ms);
    const RecordedSound sound = recording.stop();
    await(sounds.dispose());

    const std::vector<std::chrono::milliseconds> rounds = roundStarts(sound.withoutLast(800ms));
    EXPECT_GE(rounds.size(), 4u) << "rounds heard: " << rounds.size();
    EXPECT_GE(sound.withoutLast(800ms).loudDuration(), 3 * 700ms) << "the ring fell silent";
    EXPECT_LT(sound.last(300ms).rms(), RecordedSound::loudRms) << "still ringing after the stop";
}

TEST_F(DefaultSoundsPlayback, AMissedCallThatRangHereEndsWithTheUnsuccessfulEndSound) {
    // Only the unsuccessful end may sound, so whatever is heard after the ring is that one.
    VexoCallingAudioSignalsConfiguration onlyFailure;
    onlyFailure.incomingCallPath = QString();
    onlyFailure.conversationStartedPath = QString();
    onlyFailure.successfulCallEndedPath = QString();
    onlyFailure.userMessageReceivedPath = QString();
    VexoCallingAudioSignals sounds(audio::qtAudioPlayers(), onlyFailure);
    testing::ScriptedCallingControllerEvents controller;
    sounds.attach(controller.integrationEvents(), controller);
    const CallId call(QStringLiteral("call-1"));
    controller.show({testing::call(call.value(), CallDirection::incoming, CallState::incoming)});
    await(sounds.startIncomingCallRing({call}));
    await(sounds.stopIncomingCallRing(call));
    runFor(200ms);

    MonitorRecording recording(pulse_);
    controller.show({testing::call(call.value(), CallDirection::incoming, CallState::terminated,
                                   CallEndReason::canceled)});
    runFor(testing::soundBound(3s));
    const RecordedSound sound = recording.stop();
    await(sounds.dispose());
    EXPECT_GE(sound.loudDuration(), 100ms);
}

}  // namespace
}  // namespace vexo
