#include "platform/audio/testing/fake_audio_player.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"

namespace vexo::audio {
namespace {

using namespace std::chrono_literals;
using async::testing::Completes;
using async::testing::CompletesWith;
using async::testing::FailsWith;
using async::testing::IsPending;

TEST(FakeAudioPlayer, KeepsThePlayersItMadeAfterTheirOwnerDroppedThem) {
    async::FakeScheduler scheduler;
    FakeAudioPlayers players;
    {
        auto player = players.factory()();
        player->setSource(AudioSource::asset("sounds/x.mp3")).ignore();
        player->start().ignore();
    }
    EXPECT_EQ(players.count(), 1u);
    EXPECT_THAT(players.player(0).calls(), ::testing::ElementsAre("setSource asset sounds/x.mp3", "start"));
    EXPECT_TRUE(players.player(0).isPlaying());
}

TEST(FakeAudioPlayer, FailsAndHoldsTheNextCallOfAnOperationOnly) {
    async::FakeScheduler scheduler;
    FakeAudioPlayer player;
    player.failNext("setSource", AudioPlayerException("cannot decode"));
    player.holdNext("start");
    auto failed = player.setSource(AudioSource::localFile("/a"));
    auto loaded = player.setSource(AudioSource::localFile("/b"));
    auto held = player.start();
    scheduler.runUntilIdle();
    EXPECT_THAT(failed, FailsWith<AudioPlayerException>("cannot decode"));
    EXPECT_THAT(loaded, Completes());
    EXPECT_THAT(held, IsPending());
    EXPECT_TRUE(player.isPlaying());
    player.releaseHeld();
    scheduler.runUntilIdle();
    EXPECT_THAT(held, Completes());
}

TEST(FakeAudioPlayer, AnswersPositionsFromItsScriptAndReportsCompletions) {
    async::FakeScheduler scheduler;
    FakeAudioPlayer player;
    int completions = 0;
    auto subscription = player.completions().listen([&](const PlaybackCompleted &) { ++completions; });
    player.scriptPositions({100ms, std::nullopt, 300ms});
    std::vector<std::optional<async::Duration>> answered;
    for (int i = 0; i < 4; ++i) {
        player.currentPosition().onComplete([&](const auto &done) { answered.push_back(done.value()); });
    }
    player.completePlayback();
    scheduler.runUntilIdle();
    EXPECT_THAT(answered, ::testing::ElementsAre(async::Duration(100ms), std::nullopt, async::Duration(300ms),
                                                 async::Duration(300ms)));
    EXPECT_EQ(completions, 1);
}

TEST(FakeAudioPlayer, AHeldPositionQueryAnswersWhenReleased) {
    async::FakeScheduler scheduler;
    FakeAudioPlayer player;
    player.scriptPositions({250ms, 350ms});
    player.holdNext("currentPosition");
    auto held = player.currentPosition();
    auto next = player.currentPosition();
    scheduler.runUntilIdle();
    EXPECT_THAT(held, IsPending());
    EXPECT_THAT(next, CompletesWith(std::optional<async::Duration>(350ms)));
    player.releaseHeld();
    scheduler.runUntilIdle();
    EXPECT_THAT(held, CompletesWith(std::optional<async::Duration>(250ms)));
}

TEST(FakeAudioPlayer, ADisposeCanFailOrBeHeld) {
    async::FakeScheduler scheduler;
    FakeAudioPlayer player;
    player.failNext("dispose", AudioPlayerException("device lost"));
    auto failed = player.dispose();
    player.holdNext("dispose");
    auto held = player.dispose();
    scheduler.runUntilIdle();
    EXPECT_THAT(failed, FailsWith<AudioPlayerException>("device lost"));
    EXPECT_THAT(held, IsPending());
    EXPECT_TRUE(player.isDisposed());
    EXPECT_EQ(player.dispose(), held);
    player.releaseHeld();
    scheduler.runUntilIdle();
    EXPECT_THAT(held, Completes());
}

TEST(FakeAudioPlayer, RefusesEveryCallOnceDisposed) {
    async::FakeScheduler scheduler;
    FakeAudioPlayer player;
    player.dispose().ignore();
    auto started = player.start();
    scheduler.runUntilIdle();
    EXPECT_THAT(started, FailsWith<StateError>("Audio player is disposed."));
}

}  // namespace
}  // namespace vexo::audio
