#include "vexo_calling_integration/vexo_calling_client_with_audio_signals.h"

#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/audio/testing/fake_audio_player.h"
#include "vexo_calling/contracts/testing/fake_calling_runtime.h"
#include "vexo_calling/contracts/testing/fake_rtc_media_engine.h"
#include "vexo_calling/contracts/testing/sample_calling_configuration.h"
#include "vexo_calling_integration/testing/scripted_calling_controller_events.h"

namespace vexo {
namespace {

class VexoCallingClientWithAudioSignalsTest : public ::testing::Test {
protected:
    VexoCallingClientWithAudioSignals create(const VexoCallingAudioSignalsConfiguration &configuration) {
        return VexoCallingClientWithAudioSignals::create(
            configuration,
            [this](const RtcMediaEngineConfiguration &) {
                auto owned = std::make_unique<FakeRtcMediaEngine>();
                engines_.push_back(owned.get());
                return owned;
            },
            {}, runtime_, players_.factory());
    }

    async::FakeScheduler scheduler_;
    FakeCallingRuntime runtime_;
    audio::FakeAudioPlayers players_;
    std::vector<FakeRtcMediaEngine *> engines_;
};

TEST_F(VexoCallingClientWithAudioSignalsTest, BuildsTheSignalsFromTheSettingsThenTheClientThatOwnsThem) {
    VexoCallingAudioSignalsConfiguration configuration;
    configuration.incomingCallPath = QStringLiteral("/sounds/ring.wav");
    configuration.incomingCallVolume = 0.25;
    auto calling = create(configuration);

    EXPECT_EQ(calling.audioSignals().configuration(), configuration);
    EXPECT_EQ(players_.count(), 2u);  // the ringtone player and the signal player
    ASSERT_EQ(engines_.size(), 1u);

    auto disposed = calling.client()->dispose();
    scheduler_.runUntilIdle();
    ASSERT_TRUE(disposed.hasValue());
    // The client disposes its ringer: the audio signals and both their players.
    EXPECT_TRUE(calling.audioSignals().isDisposed());
    EXPECT_EQ(players_.player(0).calls().last(), "dispose");
    EXPECT_EQ(players_.player(1).calls().last(), "dispose");
    EXPECT_TRUE(engines_[0]->isDisposed());
}

TEST_F(VexoCallingClientWithAudioSignalsTest, AnIncomingCallRingsWithTheConfiguredSoundUntilTheStopEndsIt) {
    VexoCallingAudioSignalsConfiguration configuration;
    configuration.incomingCallPath = QStringLiteral("/sounds/ring.wav");
    auto calling = create(configuration);
    auto started = calling.client()->start(testing::sampleCallingConfiguration());
    scheduler_.runUntilIdle();
    ASSERT_TRUE(started.hasValue());

    const CallId callId(QStringLiteral("incoming-1"));
    runtime_.pushCallEvent(CallSignalingEvent{
        .sequence = 1,
        .occurredAt = scheduler_.now(),
        .callId = callId,
        .state = CallSignalingState::incoming,
        .remoteDescription = SessionDescription(
            SessionDescriptionType::offer, FakeRtcMediaEngine::sdpWithDirection(QStringLiteral("sendrecv"))),
        .remoteTarget = CallTarget(QStringLiteral("sip:carol@pbx.example"))});
    scheduler_.runUntilIdle();
    audio::FakeAudioPlayer &ringtone = players_.player(0);
    EXPECT_TRUE(ringtone.isPlaying());
    EXPECT_TRUE(ringtone.calls().contains(QStringLiteral("setSource file /sounds/ring.wav")))
        << ringtone.calls().join(u'|').toStdString();

    auto stopped = calling.client()->stopRegistration();
    scheduler_.runUntilIdle();
    ASSERT_TRUE(stopped.hasValue());
    EXPECT_FALSE(ringtone.isPlaying());
    EXPECT_EQ(calling.client()->snapshot().callById(callId)->state(), CallState::terminated);
}

TEST_F(VexoCallingClientWithAudioSignalsTest, AttachingTheControllerLetsItsEventsSoundOnce) {
    auto calling = create({.conversationStartedPath = QStringLiteral("/talk.wav")});
    testing::ScriptedCallingControllerEvents controller;
    calling.attachController(controller);
    controller.publish(VexoTalkMessageEvent{.occurredAt = scheduler_.now()});
    scheduler_.runUntilIdle();
    EXPECT_TRUE(players_.player(1).calls().contains(QStringLiteral("setSource file /talk.wav")))
        << players_.player(1).calls().join(u'|').toStdString();
    EXPECT_THROW(calling.attachController(controller), StateError);
    calling.client()->dispose().ignore();
    scheduler_.runUntilIdle();
}

}  // namespace
}  // namespace vexo
