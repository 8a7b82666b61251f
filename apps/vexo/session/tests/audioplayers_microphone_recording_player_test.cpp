#include "apps/vexo/session/audioplayers_microphone_recording_player.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/audio/testing/fake_audio_player.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using async::testing::Completes;
using async::testing::FailsWith;
using audio::AudioPlayerException;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Position = std::optional<async::Duration>;

const QByteArray wav("RIFF....WAVEfmt ");
const QString loadWav = QStringLiteral("setSource bytes audio/wav (16 bytes)");

// A position as a listener saw it: when, and what.
struct Seen {
    async::Duration at;
    Position position;
    friend bool operator==(const Seen &, const Seen &) = default;
    friend std::ostream &operator<<(std::ostream &out, const Seen &seen) {
        out << seen.at.count() / 1000 << " ms: ";
        if (seen.position) return out << seen.position->count() / 1000 << " ms";
        return out << "absent";
    }
};

class AudioplayersMicrophoneRecordingPlayerTest : public ::testing::Test {
protected:
    AudioplayersMicrophoneRecordingPlayerTest() {
        completions_ =
            player_.completions().listen([this](const audio::PlaybackCompleted &) { ++completed_; }, nullptr,
                                         [this] { completionsDone_ = true; });
        positions_ = player_.positions().listen(
            [this](const Position &position) {
                seen_.push_back({scheduler_.elapsed(), position});
            },
            nullptr, [this] { positionsDone_ = true; });
    }

    audio::FakeAudioPlayer &audioPlayer(std::size_t index) { return players_.player(index); }
    int currentPositionCalls(std::size_t index) {
        return static_cast<int>(audioPlayer(index).calls().count(QStringLiteral("currentPosition")));
    }

    async::FakeScheduler scheduler_;
    audio::FakeAudioPlayers players_;
    // Arms each audio player as it is made, before the player under test uses it.
    std::function<void(audio::FakeAudioPlayer &)> prepare_;
    // For each audio player made: whether every earlier one was disposed by then.
    std::vector<bool> earlierDisposedAtCreation_;
    AudioplayersMicrophoneRecordingPlayer player_{[this, make = players_.factory()] {
        bool disposed = true;
        for (std::size_t i = 0; i < players_.count(); ++i) disposed = disposed && audioPlayer(i).isDisposed();
        earlierDisposedAtCreation_.push_back(disposed);
        auto made = make();
        if (prepare_) prepare_(audioPlayer(players_.count() - 1));
        return made;
    }};
    async::StreamSubscription completions_;
    async::StreamSubscription positions_;
    int completed_ = 0;
    bool completionsDone_ = false;
    bool positionsDone_ = false;
    std::vector<Seen> seen_;
};

TEST_F(AudioplayersMicrophoneRecordingPlayerTest, PlaysTheWavOnceFromMemoryAndPollsItsPositionEvery100Ms) {
    prepare_ = [](audio::FakeAudioPlayer &fake) { fake.scriptPositions({0ms, 110ms, 220ms}); };
    auto played = player_.play(wav);
    scheduler_.flushMicrotasks();
    EXPECT_THAT(played, Completes());
    EXPECT_THAT(audioPlayer(0).calls(),
                ElementsAre("setReleaseMode stop", loadWav, "start", "currentPosition"));
    EXPECT_EQ(audioPlayer(0).releaseMode(), audio::AudioReleaseMode::stop);
    EXPECT_TRUE(audioPlayer(0).isPlaying());

    scheduler_.advance(200ms);
    EXPECT_THAT(seen_, ElementsAre(Seen{0ms, 0ms}, Seen{100ms, 110ms}, Seen{200ms, 220ms}));
}

TEST_F(AudioplayersMicrophoneRecordingPlayerTest,
       StopWhileAPlayStepIsQueuedCreatesNoAudioPlayerAndPlaysNothing) {
    auto played = player_.play(wav);
    auto stopped = player_.stop();
    scheduler_.runUntilIdle();
    EXPECT_THAT(played, Completes());
    EXPECT_THAT(stopped, Completes());
    EXPECT_EQ(players_.count(), 0u);
    EXPECT_THAT(seen_, IsEmpty());
}

TEST_F(AudioplayersMicrophoneRecordingPlayerTest,
       StopOverAQueuedSecondPlayStopsTheFirstAtOnceAndAgainInQueueOrder) {
    player_.play(wav).ignore();
    scheduler_.flushMicrotasks();
    audioPlayer(0).clearCalls();

    auto replayed = player_.play(wav);
    auto stopped = player_.stop();
    // At once, before the queue has run anything.
    EXPECT_THAT(audioPlayer(0).calls(), ElementsAre("stop"));
    scheduler_.runUntilIdle();
    EXPECT_THAT(replayed, Completes());
    EXPECT_THAT(stopped, Completes());
    EXPECT_EQ(players_.count(), 1u);
    EXPECT_THAT(audioPlayer(0).calls(), ElementsAre("stop", "release", "stop", "release"));
    EXPECT_FALSE(audioPlayer(0).isPlaying());
}

TEST_F(AudioplayersMicrophoneRecordingPlayerTest,
       ASecondPlayDisposesTheFirstAudioPlayerFirstAndIgnoresWhatItReportsLate) {
    prepare_ = [](audio::FakeAudioPlayer &fake) { fake.scriptPositions({40ms}); };
    player_.play(wav).ignore();
    scheduler_.advance(100ms);  // the second query, at 100 ms, is held
    audioPlayer(0).holdNext("currentPosition");
    scheduler_.advance(100ms);
    const std::size_t seenOfFirst = seen_.size();

    auto second = player_.play(wav);
    scheduler_.flushMicrotasks();
    audioPlayer(0).releaseHeld();
    audioPlayer(0).completePlayback();
    scheduler_.flushMicrotasks();

    EXPECT_THAT(second, Completes());
    ASSERT_EQ(players_.count(), 2u);
    EXPECT_THAT(earlierDisposedAtCreation_, ElementsAre(true, true));
    EXPECT_EQ(completed_, 0);
    // What came since is the second player's first answer, at once.
    EXPECT_THAT(std::vector(seen_.begin() + static_cast<std::ptrdiff_t>(seenOfFirst), seen_.end()),
                ElementsAre(Seen{200ms, 40ms}));
    EXPECT_EQ(currentPositionCalls(1), 1);
}

TEST_F(AudioplayersMicrophoneRecordingPlayerTest, ASecondPlayMakesItsAudioPlayerOnlyOnceTheFirstIsDisposed) {
    player_.play(wav).ignore();
    scheduler_.flushMicrotasks();
    audioPlayer(0).holdNext("dispose");
    auto second = player_.play(wav);
    scheduler_.flushMicrotasks();
    EXPECT_EQ(players_.count(), 1u);
    audioPlayer(0).releaseHeld();
    scheduler_.flushMicrotasks();
    EXPECT_THAT(second, Completes());
    EXPECT_EQ(players_.count(), 2u);
}

TEST_F(AudioplayersMicrophoneRecordingPlayerTest,
       AFailedDisposalOfThePreviousAudioPlayerFailsThePlayAndTheNextPlayWorks) {
    player_.play(wav).ignore();
    scheduler_.flushMicrotasks();
    audioPlayer(0).failNext("dispose", AudioPlayerException("device lost"));
    auto second = player_.play(wav);
    scheduler_.flushMicrotasks();
    EXPECT_THAT(second, FailsWith<AudioPlayerException>("device lost"));
    EXPECT_EQ(players_.count(), 1u);

    auto third = player_.play(wav);
    scheduler_.flushMicrotasks();
    EXPECT_THAT(third, Completes());
    ASSERT_EQ(players_.count(), 2u);
    EXPECT_TRUE(audioPlayer(1).isPlaying());
}

TEST_F(AudioplayersMicrophoneRecordingPlayerTest,
       AQueryAnsweredAfter600MsYieldsAbsentPositionsAndTheNextQueryComes100MsLater) {
    prepare_ = [](audio::FakeAudioPlayer &fake) {
        fake.scriptPositions({20ms, 700ms});
        fake.holdNext("currentPosition");
    };
    player_.play(wav).ignore();
    scheduler_.flushMicrotasks();
    scheduler_.advance(600ms);
    audioPlayer(0).releaseHeld();
    scheduler_.flushMicrotasks();
    EXPECT_THAT(seen_, ElementsAre(Seen{500ms, std::nullopt}, Seen{600ms, std::nullopt}));

    scheduler_.advance(99ms);
    EXPECT_EQ(currentPositionCalls(0), 1) << "two queries at once, or the next one early";
    scheduler_.advance(1ms);
    EXPECT_EQ(currentPositionCalls(0), 2);
    EXPECT_EQ(seen_.back(), (Seen{700ms, 700ms}));
}

TEST_F(AudioplayersMicrophoneRecordingPlayerTest, AFailedPositionQueryCountsAsAbsent) {
    prepare_ = [](audio::FakeAudioPlayer &fake) {
        fake.scriptPositions({30ms});
        fake.failNextPosition(AudioPlayerException("no position"));
    };
    player_.play(wav).ignore();
    scheduler_.advance(100ms);
    EXPECT_THAT(seen_, ElementsAre(Seen{0ms, std::nullopt}, Seen{100ms, 30ms}));
    EXPECT_THAT(scheduler_.uncaughtErrors(), IsEmpty());
}

TEST_F(AudioplayersMicrophoneRecordingPlayerTest,
       TheCompletionOfTheCurrentPlaybackIsEmittedOnceAndEndsPolling) {
    player_.play(wav).ignore();
    scheduler_.advance(100ms);
    audioPlayer(0).completePlayback();
    scheduler_.flushMicrotasks();
    EXPECT_EQ(completed_, 1);
    const int queries = currentPositionCalls(0);
    const std::size_t seen = seen_.size();
    scheduler_.advance(1s);
    EXPECT_EQ(currentPositionCalls(0), queries);
    EXPECT_EQ(seen_.size(), seen);
}

TEST(AudioplayersMicrophoneRecordingPlayer, ACompletionThatArrivesAfterANewerStepIsIgnored) {
    // The audio player reports its completion asynchronously: a play, stop or dispose may come
    // between the end of playback and the report.
    struct Case {
        const char *name;
        std::function<void(AudioplayersMicrophoneRecordingPlayer &)> step;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"play", [](auto &player) { player.play(wav).ignore(); }},
             {"stop", [](auto &player) { player.stop().ignore(); }},
             {"dispose", [](auto &player) { player.dispose().ignore(); }},
         }) {
        SCOPED_TRACE(c.name);
        async::FakeScheduler scheduler;
        audio::FakeAudioPlayers players;
        AudioplayersMicrophoneRecordingPlayer player(players.factory());
        int completed = 0;
        auto subscription =
            player.completions().listen([&](const audio::PlaybackCompleted &) { ++completed; });
        player.play(wav).ignore();
        scheduler.flushMicrotasks();
        players.player(0).completePlayback();
        c.step(player);
        scheduler.advance(1s);
        EXPECT_EQ(completed, 0);
    }
}

TEST_F(AudioplayersMicrophoneRecordingPlayerTest,
       AFailedLoadDisposesAndForgetsTheNewAudioPlayerAndTheNextPlayWorks) {
    prepare_ = [this](audio::FakeAudioPlayer &fake) {
        if (players_.count() == 1) fake.failNext("setSource", AudioPlayerException("cannot decode"));
    };
    auto failed = player_.play(wav);
    scheduler_.flushMicrotasks();
    EXPECT_THAT(failed, FailsWith<AudioPlayerException>("cannot decode"));
    EXPECT_THAT(audioPlayer(0).calls(), ElementsAre("setReleaseMode stop", loadWav, "dispose"));

    auto played = player_.play(wav);
    scheduler_.flushMicrotasks();
    EXPECT_THAT(played, Completes());
    EXPECT_THAT(audioPlayer(0).calls(), ElementsAre("setReleaseMode stop", loadWav, "dispose"));
    EXPECT_TRUE(audioPlayer(1).isPlaying());
}

TEST_F(AudioplayersMicrophoneRecordingPlayerTest,
       AQueuedStopThatFailsDisposesTheAudioPlayerAndTheQueueGoesOn) {
    player_.play(wav).ignore();
    scheduler_.flushMicrotasks();
    audioPlayer(0).clearCalls();
    auto stopped = player_.stop();  // the immediate stop is made here
    audioPlayer(0).failNext("stop", AudioPlayerException("device lost"));
    auto played = player_.play(wav);
    scheduler_.flushMicrotasks();

    EXPECT_THAT(stopped, FailsWith<AudioPlayerException>("device lost"));
    EXPECT_THAT(audioPlayer(0).calls(), ElementsAre("stop", "release", "stop", "dispose"));
    EXPECT_THAT(played, Completes());
    EXPECT_TRUE(audioPlayer(1).isPlaying());
}

TEST_F(AudioplayersMicrophoneRecordingPlayerTest,
       DisposeClosesBothStreamsWhenStoppingFailedAndPassesTheFailureOn) {
    player_.play(wav).ignore();
    scheduler_.flushMicrotasks();
    auto disposed = player_.dispose();
    audioPlayer(0).failNext("stop", AudioPlayerException("device lost"));
    scheduler_.runUntilIdle();

    EXPECT_THAT(disposed, FailsWith<AudioPlayerException>("device lost"));
    EXPECT_TRUE(audioPlayer(0).isDisposed());
    EXPECT_TRUE(completionsDone_);
    EXPECT_TRUE(positionsDone_);
    EXPECT_EQ(player_.dispose(), disposed);

    auto later = player_.play(wav);
    scheduler_.runUntilIdle();
    EXPECT_THAT(later, Completes());
    EXPECT_EQ(players_.count(), 1u);
}

TEST_F(AudioplayersMicrophoneRecordingPlayerTest,
       DisposePassesOnAFailedDisposalOfTheAudioPlayerAfterClosingTheStreams) {
    player_.play(wav).ignore();
    scheduler_.flushMicrotasks();
    audioPlayer(0).failNext("dispose", AudioPlayerException("device lost"));
    auto disposed = player_.dispose();
    scheduler_.runUntilIdle();
    EXPECT_THAT(disposed, FailsWith<AudioPlayerException>("device lost"));
    EXPECT_TRUE(completionsDone_);
    EXPECT_TRUE(positionsDone_);
}

TEST_F(AudioplayersMicrophoneRecordingPlayerTest, DisposeStopsAndDisposesTheAudioPlayer) {
    player_.play(wav).ignore();
    scheduler_.flushMicrotasks();
    audioPlayer(0).clearCalls();
    auto disposed = player_.dispose();
    scheduler_.runUntilIdle();
    EXPECT_THAT(disposed, Completes());
    EXPECT_THAT(audioPlayer(0).calls(), ElementsAre("stop", "release", "stop", "release", "dispose"));
    EXPECT_TRUE(completionsDone_);
    EXPECT_TRUE(positionsDone_);
}

}  // namespace
}  // namespace vexo
