#include "vexo_calling_integration/lazy_audio_player.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/audio/testing/fake_audio_player.h"
#include "platform/errors/errors.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using async::testing::Completes;
using async::testing::CompletesWith;
using async::testing::FailsWith;
using ::testing::ElementsAre;

class LazyPlayers : public ::testing::Test {
protected:
    async::FakeScheduler scheduler;
    audio::FakeAudioPlayers backend;
    audio::AudioPlayerFactory players = lazyAudioPlayers(backend.factory());
};

TEST_F(LazyPlayers, TheBackendPlayerIsMadeAtTheFirstOperationAndTakesEveryCall) {
    auto player = players();
    auto other = players();
    EXPECT_EQ(backend.count(), 0u);

    auto mode = player->setReleaseMode(audio::AudioReleaseMode::loop);
    EXPECT_EQ(backend.count(), 1u);
    auto source = player->setSource(audio::AudioSource::asset(QStringLiteral("sounds/ring.mp3")));
    auto start = player->start();
    backend.player(0).setSourceDuration(3s);
    auto duration = player->duration();
    scheduler.runUntilIdle();
    EXPECT_THAT(mode, Completes());
    EXPECT_THAT(start, Completes());
    EXPECT_THAT(duration, CompletesWith(std::optional<async::Duration>(3s)));
    EXPECT_EQ(backend.count(), 1u) << "one backend player each, and only for the player that plays";
    EXPECT_TRUE(backend.player(0).isPlaying());
    EXPECT_EQ(backend.player(0).calls().first(), QStringLiteral("setReleaseMode loop"));
}

TEST_F(LazyPlayers, ACompletionReachesAListenerThatSubscribedBeforeTheBackendPlayerWasMade) {
    auto player = players();
    std::vector<int> completed;
    auto subscription = player->completions().listen(
        [&completed](const audio::PlaybackCompleted &) { completed.push_back(1); });
    auto start = player->start();
    scheduler.runUntilIdle();
    backend.player(0).completePlayback();
    scheduler.runUntilIdle();
    EXPECT_THAT(completed, ElementsAre(1));
}

TEST_F(LazyPlayers, DisposedUnusedItMakesNoBackendPlayerAndRefusesLaterCalls) {
    auto player = players();
    bool done = false;
    auto subscription = player->completions().listen([](const audio::PlaybackCompleted &) {}, nullptr,
                                                     [&done] { done = true; });
    auto dispose = player->dispose();
    auto again = player->dispose();
    auto start = player->start();
    scheduler.runUntilIdle();
    EXPECT_THAT(dispose, Completes());
    EXPECT_THAT(again, Completes());
    EXPECT_THAT(start, FailsWith<StateError>("Audio player is disposed."));
    EXPECT_TRUE(done) << "completions() closes";
    EXPECT_EQ(backend.count(), 0u);
}

TEST_F(LazyPlayers, DisposedAfterUseItDisposesTheBackendPlayerEvenWhenDroppedMeanwhile) {
    auto player = players();
    auto start = player->start();
    backend.player(0).holdNext(QStringLiteral("dispose"));
    auto dispose = player->dispose();
    player.reset();
    backend.player(0).releaseHeld();
    scheduler.runUntilIdle();
    EXPECT_THAT(dispose, Completes());
    EXPECT_TRUE(backend.player(0).isDisposed());
}

}  // namespace
}  // namespace vexo
