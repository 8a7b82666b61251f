#include "vexo_calling_integration/vexo_calling_audio_signals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/audio/testing/fake_audio_player.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling_integration/audioplayers_vexo_calling_audio_player.h"
#include "vexo_calling_integration/vexo_calling_audio_signal_preview_adapter.h"

namespace vexo {
namespace {

using async::testing::Completes;
using async::testing::FailsWith;
using async::testing::IsPending;
using audio::AudioPlayerException;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Configuration = VexoCallingAudioSignalsConfiguration;

const CallId callA(QStringLiteral("call-a"));
const CallId callB(QStringLiteral("call-b"));

// What one play of a sound asks of its audio player.
QStringList playCalls(const QString &mode, const QString &volume, const QString &source) {
    return {"stop", "release", "setReleaseMode " + mode, "setVolume " + volume, "setSource " + source,
            "start"};
}

class VexoCallingAudioSignalsTest : public ::testing::Test {
protected:
    audio::FakeAudioPlayer &ringtone() { return players_.player(0); }
    audio::FakeAudioPlayer &signal() { return players_.player(1); }

    template <class T>
    async::Future<T> run(async::Future<T> future) {
        scheduler_.runUntilIdle();
        return future;
    }

    async::FakeScheduler scheduler_;
    audio::FakeAudioPlayers players_;
    VexoCallingAudioSignals sounds_{players_.factory()};
};

TEST_F(VexoCallingAudioSignalsTest, TwoIncomingCallsStartTheRingOnceAndItStopsWithTheSecondStop) {
    EXPECT_THAT(run(sounds_.startIncomingCallRing({callA})), Completes());
    EXPECT_THAT(run(sounds_.startIncomingCallRing({callB})), Completes());
    EXPECT_EQ(ringtone().calls(), playCalls("loop", "1", "asset sounds/incoming_call.mp3"));
    EXPECT_TRUE(ringtone().isPlaying());

    EXPECT_THAT(run(sounds_.stopIncomingCallRing(callA)), Completes());
    EXPECT_TRUE(ringtone().isPlaying());
    EXPECT_THAT(run(sounds_.stopIncomingCallRing(callB)), Completes());
    EXPECT_FALSE(ringtone().isPlaying());
    EXPECT_THAT(signal().calls(), IsEmpty());
}

TEST_F(VexoCallingAudioSignalsTest, AFailedRingStartLeavesItsCallOutSoItsStopSparesAnotherCallsRing) {
    ringtone().failNext("setSource", AudioPlayerException("cannot decode"));
    EXPECT_THAT(run(sounds_.startIncomingCallRing({callA})),
                FailsWith<AudioPlayerException>("cannot decode"));
    EXPECT_THAT(run(sounds_.startIncomingCallRing({callB})), Completes());
    EXPECT_TRUE(ringtone().isPlaying());

    ringtone().clearCalls();
    EXPECT_THAT(run(sounds_.stopIncomingCallRing(callA)), Completes());
    EXPECT_TRUE(ringtone().isPlaying());
    EXPECT_THAT(ringtone().calls(), IsEmpty());
}

TEST_F(VexoCallingAudioSignalsTest, AFailedRingStopFailsAndTheNextRingStartsAgain) {
    run(sounds_.startIncomingCallRing({callA})).ignore();
    ringtone().failNext("stop", AudioPlayerException("device lost"));
    EXPECT_THAT(run(sounds_.stopIncomingCallRing(callA)), FailsWith<AudioPlayerException>("device lost"));
    ringtone().clearCalls();
    EXPECT_THAT(run(sounds_.startIncomingCallRing({callB})), Completes());
    EXPECT_EQ(ringtone().calls(), playCalls("loop", "1", "asset sounds/incoming_call.mp3"));
}

TEST_F(VexoCallingAudioSignalsTest, OnceDisposedItRefusesRingStartsUpdatesAndSignalsAndARingStopDoesNothing) {
    run(sounds_.startIncomingCallRing({callA})).ignore();
    EXPECT_THAT(run(sounds_.dispose()), Completes());
    EXPECT_TRUE(ringtone().isDisposed());
    EXPECT_TRUE(signal().isDisposed());
    ringtone().clearCalls();

    const char *disposed = "Calling audio signals are disposed.";
    EXPECT_THAT(run(sounds_.startIncomingCallRing({callB})), FailsWith<StateError>(disposed));
    EXPECT_THAT(run(sounds_.updateConfiguration({.incomingCallVolume = 0.5})),
                FailsWith<StateError>(disposed));
    EXPECT_THAT(run(sounds_.playSignal(VexoCallingAudioSignalKind::conversationStarted, {})),
                FailsWith<StateError>(disposed));
    EXPECT_THAT(run(sounds_.stopIncomingCallRing(callA)), Completes());
    EXPECT_THAT(run(sounds_.dispose()), Completes());
    EXPECT_THAT(ringtone().calls(), IsEmpty());
}

TEST_F(VexoCallingAudioSignalsTest, AnUpdateWhileRingingStartsTheRingAgainWithTheNewSoundAndVolume) {
    run(sounds_.startIncomingCallRing({callA})).ignore();
    ringtone().clearCalls();
    const Configuration louder{.incomingCallPath = "C:\\Sounds\\ring.wav", .incomingCallVolume = 0.4};
    EXPECT_THAT(run(sounds_.updateConfiguration(louder)), Completes());
    EXPECT_EQ(ringtone().calls(), playCalls("loop", "0.4", "file C:\\Sounds\\ring.wav"));
    EXPECT_EQ(sounds_.configuration(), louder);
}

TEST_F(VexoCallingAudioSignalsTest, AnUpdateWithoutARingingCallIsStoredAndPlaysNothing) {
    run(sounds_.startIncomingCallRing({callA})).ignore();
    run(sounds_.stopIncomingCallRing(callA)).ignore();
    ringtone().clearCalls();
    EXPECT_THAT(run(sounds_.updateConfiguration({.incomingCallVolume = 0.4})), Completes());
    EXPECT_THAT(ringtone().calls(), IsEmpty());
    EXPECT_THAT(signal().calls(), IsEmpty());

    EXPECT_THAT(run(sounds_.startIncomingCallRing({callB})), Completes());
    EXPECT_EQ(ringtone().calls(), playCalls("loop", "0.4", "asset sounds/incoming_call.mp3"));
}

TEST_F(VexoCallingAudioSignalsTest, AnEqualConfigurationChangesNothing) {
    run(sounds_.startIncomingCallRing({callA})).ignore();
    ringtone().clearCalls();
    EXPECT_THAT(run(sounds_.updateConfiguration(Configuration{})), Completes());
    EXPECT_THAT(ringtone().calls(), IsEmpty());
}

TEST_F(VexoCallingAudioSignalsTest, AFailingRestartIsSwallowed) {
    run(sounds_.startIncomingCallRing({callA})).ignore();
    ringtone().failNext("setSource", AudioPlayerException("cannot decode"));
    EXPECT_THAT(run(sounds_.updateConfiguration({.incomingCallPath = "/broken.mp3"})), Completes());
}

TEST_F(VexoCallingAudioSignalsTest, ARestartQueuedBeforeARingStopNeverOutlivesIt) {
    run(sounds_.startIncomingCallRing({callA})).ignore();
    auto updated = sounds_.updateConfiguration({.incomingCallPath = "/ring.wav"});
    auto stopped = sounds_.stopIncomingCallRing(callA);
    scheduler_.runUntilIdle();
    EXPECT_THAT(updated, Completes());
    EXPECT_THAT(stopped, Completes());
    EXPECT_FALSE(ringtone().isPlaying());
}

TEST_F(VexoCallingAudioSignalsTest, ASignalPlaysOnceOnItsOwnPlayerOverTheRing) {
    run(sounds_.startIncomingCallRing({callA})).ignore();
    const Configuration configuration{.userMessageReceivedPath = "/sos.wav",
                                      .userMessageReceivedVolume = 0.5};
    EXPECT_THAT(run(sounds_.playSignal(VexoCallingAudioSignalKind::userMessageReceived, configuration)),
                Completes());
    EXPECT_EQ(signal().calls(), playCalls("stop", "0.5", "file /sos.wav"));
    EXPECT_TRUE(ringtone().isPlaying());
}

TEST_F(VexoCallingAudioSignalsTest, DisposeWaitsForAQueuedRingStepBeforeDisposingThePlayers) {
    ringtone().holdNext("start");
    auto started = sounds_.startIncomingCallRing({callA});
    scheduler_.runUntilIdle();
    auto disposed = sounds_.dispose();
    scheduler_.runUntilIdle();
    EXPECT_THAT(disposed, IsPending());
    EXPECT_FALSE(ringtone().isDisposed());
    EXPECT_FALSE(signal().isDisposed());

    ringtone().releaseHeld();
    scheduler_.runUntilIdle();
    EXPECT_THAT(started, Completes());
    EXPECT_THAT(disposed, Completes());
    EXPECT_TRUE(ringtone().isDisposed());
    EXPECT_TRUE(signal().isDisposed());
    EXPECT_FALSE(ringtone().isPlaying());
}

TEST_F(VexoCallingAudioSignalsTest, ARingStepQueuedBeforeDestructionFailsWithoutTouchingIt) {
    audio::FakeAudioPlayers players;
    auto sounds = std::make_unique<VexoCallingAudioSignals>(players.factory());
    auto started = sounds->startIncomingCallRing({callA});
    sounds.reset();
    scheduler_.runUntilIdle();
    EXPECT_THAT(started, FailsWith<StateError>("Calling audio signals are disposed."));
}

class VexoCallingAudioSignalPreviewAdapterTest : public VexoCallingAudioSignalsTest {
protected:
    VexoCallingAudioSignalPreviewAdapter preview_{sounds_};
};

TEST_F(VexoCallingAudioSignalPreviewAdapterTest, TheIncomingCallKindPlaysOnceOnTheSignalPlayer) {
    const Configuration edited{.incomingCallVolume = 0.6};
    EXPECT_THAT(run(preview_.preview(VexoCallingAudioSignalKind::incomingCall, edited)), Completes());
    EXPECT_EQ(signal().calls(), playCalls("stop", "0.6", "asset sounds/incoming_call.mp3"));
    EXPECT_THAT(ringtone().calls(), IsEmpty());
    EXPECT_EQ(sounds_.configuration(), Configuration{}) << "a preview stores nothing";
}

TEST_F(VexoCallingAudioSignalPreviewAdapterTest, AFailingPlaybackIsSwallowed) {
    signal().failNext("setSource", AudioPlayerException("cannot decode"));
    EXPECT_THAT(run(preview_.preview(VexoCallingAudioSignalKind::successfulCallEnded, {})), Completes());
}

TEST_F(VexoCallingAudioSignalPreviewAdapterTest, FailsOnceTheSoundsAreDisposed) {
    run(sounds_.dispose()).ignore();
    EXPECT_THAT(run(preview_.preview(VexoCallingAudioSignalKind::incomingCall, {})),
                FailsWith<StateError>("Calling audio signals are disposed."));
}

TEST(AudioplayersVexoCallingAudioPlayer, PlaysAPathAtItsVolumeClampedAndAnEmptyPathOnlyStops) {
    struct Case {
        const char *path;
        bool loop;
        double volume;
        QStringList calls;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"sounds/call_end.mp3", false, 1.7, playCalls("stop", "1", "asset sounds/call_end.mp3")},
             {"/r.wav", true, -0.2, playCalls("loop", "0", "file /r.wav")},
             {"", true, 0.5, {"stop", "release"}},
         }) {
        SCOPED_TRACE(c.path);
        async::FakeScheduler scheduler;
        audio::FakeAudioPlayers players;
        AudioplayersVexoCallingAudioPlayer player(players.factory()());
        auto played = player.play(c.path, c.loop, c.volume);
        scheduler.runUntilIdle();
        EXPECT_THAT(played, Completes());
        EXPECT_EQ(players.player(0).calls(), c.calls);
    }
}

TEST(AudioplayersVexoCallingAudioPlayer, OnceDisposedPlayFailsAndStopDoesNothing) {
    async::FakeScheduler scheduler;
    audio::FakeAudioPlayers players;
    AudioplayersVexoCallingAudioPlayer player(players.factory()());
    auto first = player.dispose();
    auto second = player.dispose();
    auto played = player.play("sounds/message.mp3", false, 1.0);
    auto stopped = player.stop();
    scheduler.runUntilIdle();
    EXPECT_THAT(first, Completes());
    EXPECT_THAT(second, Completes());
    EXPECT_THAT(played, FailsWith<StateError>("Calling audio player is disposed."));
    EXPECT_THAT(stopped, Completes());
    EXPECT_EQ(players.player(0).calls(), (QStringList{"stop", "dispose"}));
}

TEST(AudioplayersVexoCallingAudioPlayer, IsDisposedEvenWhenItsLastStopFails) {
    async::FakeScheduler scheduler;
    audio::FakeAudioPlayers players;
    AudioplayersVexoCallingAudioPlayer player(players.factory()());
    players.player(0).failNext("stop", AudioPlayerException("device lost"));
    auto disposed = player.dispose();
    scheduler.runUntilIdle();
    EXPECT_THAT(disposed, FailsWith<AudioPlayerException>("device lost"));
    EXPECT_TRUE(players.player(0).isDisposed());
}

}  // namespace
}  // namespace vexo
