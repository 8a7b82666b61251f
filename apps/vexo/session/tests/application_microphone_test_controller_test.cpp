#include "apps/vexo/session/application_microphone_test_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QtEndian>
#include <algorithm>
#include <functional>
#include <map>

#include "apps/vexo/session/vexo_microphone_test_backend.h"
#include "platform/async/fake_scheduler.h"
#include "platform/async/future_utils.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/engine/engine.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling/contracts/microphone_level.h"
#include "vexo_webrtc/testing/scripted_webrtc_plugin.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using async::testing::Completes;
using ::testing::ElementsAre;
using Status = ClientMicrophoneTestStatus;
using Snapshot = RtcMicrophoneRecordingSnapshot;
using SessionSnapshot = MicrophoneTestCallingSource::Snapshot;

const QString profile = QStringLiteral("voiceCommunication");
const QString callMessage = QStringLiteral("Завершите текущий звонок перед проверкой.");
const QString unsupportedMessage = QStringLiteral("Проверка микрофона недоступна в этой сборке.");
const QString levelMessage = QStringLiteral("Не удалось получить уровень микрофона.");

// --- the recording ---

// Five seconds at 8000 Hz mono: half scale in the first 100 ms, full scale in the second, then silence.
QByteArray curveWav() {
    QByteArray bytes(44 + 2 * 40000, '\0');
    bytes.replace(0, 4, "RIFF");
    qToLittleEndian<qint16>(16384, bytes.data() + 44 + 2 * 10);
    qToLittleEndian<qint16>(-32768, bytes.data() + 44 + 2 * 900);
    return bytes;
}
const double halfScale = microphoneMeterLevel(0.5);

bool allZero(const QByteArray &bytes) {
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char byte) { return byte == 0; });
}

// The levels of the n-th snapshot (0 for the start's), so that each differs from the one before.
double inputOf(int n) {
    return 0.1 * (n + 1);
}
double processedOf(int n) {
    return 1.0 / (n + 1);
}

Snapshot levels(int n, RtcMicrophoneRecordingStatus status = RtcMicrophoneRecordingStatus::recording) {
    return {1, status, std::chrono::milliseconds(150 * n), inputOf(n), processedOf(n), profile};
}

// --- fakes ---

class ScriptedRecordingBackend final : public RtcMicrophoneRecordingBackend {
public:
    // By default: a start with levels, `recordingSnapshots` snapshots with levels, then ready.
    std::function<async::Future<Snapshot>()> onStart = [] {
        return async::Future<Snapshot>::completed(levels(0));
    };
    std::function<async::Future<Snapshot>(int n)> onSnapshot = [this](int n) {
        return async::Future<Snapshot>::completed(
            n > recordingSnapshots ? levels(n, RtcMicrophoneRecordingStatus::ready) : levels(n));
    };
    std::function<async::Future<RtcMicrophoneRecording>()> onFinish = [] {
        return async::Future<RtcMicrophoneRecording>::completed(
            RtcMicrophoneRecording(curveWav(), 8000, 1, 5s));
    };
    std::function<async::Future<void>()> onDiscard = [] { return async::Future<void>::completed(); };
    int recordingSnapshots = 3;
    bool held = false;

    std::vector<QString> calls;
    std::vector<async::Duration> snapshotRequestedAt;
    int outstandingSnapshots = 0;
    int mostOutstandingSnapshots = 0;
    // What the last finish answered, as the controller got it.
    std::optional<RtcMicrophoneRecording> finished;

    // Like the engine, which keeps a recording until it is discarded or fetched whole, and answers
    // any start "busy" meanwhile.
    async::Future<Snapshot> startRecording() override {
        calls.push_back("start");
        if (held) {
            return async::Future<Snapshot>::failed(RtcMicrophoneTestException(
                RtcMicrophoneTestErrorCode::busy, "Microphone recording operation rejected."));
        }
        return onStart().then([this](const Snapshot &started) {
            held = true;
            return started;
        });
    }
    async::Future<Snapshot> recordingSnapshot(qint64 generation) override {
        calls.push_back(QStringLiteral("snapshot %1").arg(generation));
        snapshotRequestedAt.push_back(async::Scheduler::current().elapsed());
        mostOutstandingSnapshots = std::max(mostOutstandingSnapshots, ++outstandingSnapshots);
        return onSnapshot(static_cast<int>(snapshotRequestedAt.size())).whenComplete([this] {
            --outstandingSnapshots;
        });
    }
    async::Future<RtcMicrophoneRecording> finishRecording(qint64 generation) override {
        calls.push_back(QStringLiteral("finish %1").arg(generation));
        return onFinish().then([this](const RtcMicrophoneRecording &recording) {
            finished = recording;
            held = false;
            return recording;
        });
    }
    async::Future<void> discardRecording(qint64 generation) override {
        calls.push_back(QStringLiteral("discard %1").arg(generation));
        return onDiscard().then([this] { held = false; });
    }
};

class FakeRecordingPlayer final : public ApplicationMicrophoneRecordingPlayer {
public:
    std::vector<QString> calls;
    QByteArray played;
    bool failPlay = false;
    bool disposed = false;

    async::Future<void> play(QByteArray wav) override {
        calls.push_back("play");
        played = wav;
        if (failPlay) return async::Future<void>::failed(audio::AudioPlayerException("cannot decode"));
        return async::Future<void>::completed();
    }
    async::Future<void> stop() override {
        calls.push_back("stop");
        return async::Future<void>::completed();
    }
    async::Future<void> dispose() override {
        calls.push_back("dispose");
        disposed = true;
        completions_.close().ignore();
        positions_.close().ignore();
        return async::Future<void>::completed();
    }
    async::Stream<audio::PlaybackCompleted> completions() const override { return completions_.stream(); }
    async::Stream<std::optional<async::Duration>> positions() const override { return positions_.stream(); }

    void reach(std::optional<async::Duration> position) { positions_.add(position); }
    void complete() { completions_.add({}); }

private:
    async::StreamController<audio::PlaybackCompleted> completions_{async::Delivery::synchronous};
    async::StreamController<std::optional<async::Duration>> positions_{async::Delivery::synchronous};
};

class FakeCallingSource final : public MicrophoneTestCallingSource {
public:
    SessionSnapshot snapshot() const override { return current_; }
    async::Stream<SessionSnapshot> snapshots() const override { return snapshots_.stream(); }
    bool hasLiveCalls(ControllerId controller) const override {
        const auto it = live_.find(controller);
        return it != live_.end() && it->second;
    }
    async::Stream<bool> liveCallChanges(ControllerId controller) const override {
        return streamOf(controller).stream();
    }

    void setSession(std::optional<ControllerId> controller, bool starting = false) {
        current_ = {controller, starting};
        snapshots_.add(current_);
    }
    // A view state of `controller`.
    void setLiveCalls(ControllerId controller, bool live) {
        live_[controller] = live;
        streamOf(controller).add(live);
    }

private:
    async::StreamController<bool> &streamOf(ControllerId controller) const {
        auto &stream = liveStreams_[controller];
        if (!stream) stream = std::make_unique<async::StreamController<bool>>(async::Delivery::synchronous);
        return *stream;
    }

    SessionSnapshot current_{1, false};
    std::map<ControllerId, bool> live_;
    async::StreamController<SessionSnapshot> snapshots_{async::Delivery::synchronous};
    mutable std::map<ControllerId, std::unique_ptr<async::StreamController<bool>>> liveStreams_;
};

// --- expected states ---

ClientMicrophoneTestState stateOf(Status status, bool canStart, bool hasRecording = false) {
    ClientMicrophoneTestState state;
    state.status = status;
    state.canStart = canStart;
    state.recordingMode = true;
    state.isSupported = true;
    state.hasRecording = hasRecording;
    return state;
}
ClientMicrophoneTestState idle() {
    return stateOf(Status::idle, true);
}
ClientMicrophoneTestState starting() {
    return stateOf(Status::starting, true);
}
ClientMicrophoneTestState recording(int n) {
    auto state = stateOf(Status::recording, true);
    state.inputLevel = microphoneMeterLevel(inputOf(n));
    state.processedLevel = microphoneMeterLevel(processedOf(n));
    state.profile = profile;
    return state;
}
ClientMicrophoneTestState stopping(std::optional<QString> message = {}) {
    auto state = stateOf(Status::stopping, false);
    state.message = std::move(message);
    return state;
}
ClientMicrophoneTestState preparing() {
    return stopping(QStringLiteral("Подготовка записи…"));
}
ClientMicrophoneTestState ready() {
    auto state = stateOf(Status::ready, true, true);
    state.profile = profile;
    return state;
}
ClientMicrophoneTestState playing(std::optional<double> level) {
    auto state = stateOf(Status::playing, true, true);
    state.processedLevel = level;
    state.profile = profile;
    return state;
}
ClientMicrophoneTestState failed(const QString &message, bool canStart = true, bool hasRecording = false) {
    auto state = stateOf(Status::failed, canStart, hasRecording);
    state.message = message;
    return state;
}
ClientMicrophoneTestState unavailable(const QString &message) {
    auto state = stateOf(Status::unavailable, false);
    state.message = message;
    state.isSupported = message != unsupportedMessage;
    return state;
}

// --- the fixture ---

class ApplicationMicrophoneTestControllerTest : public ::testing::Test {
protected:
    ~ApplicationMicrophoneTestControllerTest() override {
        if (controller_) {
            auto disposed = controller_->dispose();
            scheduler_.runUntilIdle();
        }
    }

    void make(std::shared_ptr<RtcMicrophoneRecordingBackend> backend = {}, bool withCallingSource = true) {
        auto player = std::make_unique<FakeRecordingPlayer>();
        player_ = player.get();
        controller_ = std::make_unique<ApplicationMicrophoneTestController>(
            backend ? std::move(backend) : backend_, withCallingSource ? &calling_ : nullptr,
            std::move(player));
        published_.clear();
        states_ = controller_->states().listen([this](const ClientMicrophoneTestState &state) {
            published_.push_back(state);
            publishedAt_.push_back(scheduler_.elapsed());
        });
        scheduler_.flushMicrotasks();
    }
    ApplicationMicrophoneTestController &controller() { return *controller_; }

    // Starts a run and lets it record until the controller keeps the recording.
    void recordToReady() {
        auto started = controller().startTest();
        scheduler_.advance(1s);
        ASSERT_EQ(controller().state(), ready());
        published_.clear();
        backend_->calls.clear();
    }
    std::vector<ClientMicrophoneTestState> takePublished() { return std::exchange(published_, {}); }

    async::FakeScheduler scheduler_;
    std::shared_ptr<ScriptedRecordingBackend> backend_ = std::make_shared<ScriptedRecordingBackend>();
    FakeCallingSource calling_;
    FakeRecordingPlayer *player_ = nullptr;
    std::unique_ptr<ApplicationMicrophoneTestController> controller_;
    std::vector<ClientMicrophoneTestState> published_;
    std::vector<async::Duration> publishedAt_;
    async::StreamSubscription states_;
};

TEST_F(ApplicationMicrophoneTestControllerTest,
       BeginsIdleAndStartableBeforeTheFirstCallStateUpdateSaysSupported) {
    async::FakeScheduler scheduler;
    ApplicationMicrophoneTestController controller(backend_, nullptr,
                                                   std::make_unique<FakeRecordingPlayer>());
    // The first call-state update has already replaced the initial state by the idle one.
    EXPECT_EQ(controller.state(), idle());
    ClientMicrophoneTestState initial;
    initial.canStart = true;
    EXPECT_NE(controller.state(), initial);
    auto disposed = controller.dispose();
    scheduler.runUntilIdle();
}

TEST_F(ApplicationMicrophoneTestControllerTest, TheWholePathRecordsPlaysBackAndEndsReady) {
    // Each snapshot takes 40 ms to answer, so the next is asked for 150 ms after the answer.
    backend_->onSnapshot = [this](int n) {
        return async::delay(scheduler_, 40ms).then([this, n] {
            return n > backend_->recordingSnapshots ? levels(n, RtcMicrophoneRecordingStatus::ready)
                                                    : levels(n);
        });
    };
    make();
    auto started = controller().startTest();
    scheduler_.advance(2s);
    EXPECT_THAT(started, Completes());
    EXPECT_THAT(published_, ElementsAre(starting(), recording(0), recording(1), recording(2), recording(3),
                                        preparing(), ready()));
    EXPECT_THAT(publishedAt_, ElementsAre(0ms, 0ms, 190ms, 380ms, 570ms, 760ms, 760ms));
    EXPECT_THAT(backend_->snapshotRequestedAt, ElementsAre(150ms, 340ms, 530ms, 720ms));
    EXPECT_EQ(backend_->mostOutstandingSnapshots, 1);
    EXPECT_THAT(backend_->calls,
                ElementsAre("start", "snapshot 1", "snapshot 1", "snapshot 1", "snapshot 1", "finish 1"));

    published_.clear();
    auto played = controller().playRecording();
    scheduler_.flushMicrotasks();
    EXPECT_THAT(played, Completes());
    EXPECT_EQ(player_->played, curveWav());
    player_->reach(50ms);
    player_->reach(199ms);
    player_->reach(200ms);
    player_->reach(4999ms);  // still 0: nothing new to show
    player_->complete();
    scheduler_.runUntilIdle();
    EXPECT_THAT(published_, ElementsAre(playing(std::nullopt), playing(halfScale), playing(1.0), playing(0.0),
                                        stopping(), ready()));
    EXPECT_EQ(player_->calls.back(), "stop");
}

TEST_F(ApplicationMicrophoneTestControllerTest,
       ARecordingFetchedWholeIsNotDiscardedAndTheNextStartRecordsAgain) {
    make();
    recordToReady();
    auto again = controller().startTest();
    scheduler_.advance(10ms);
    EXPECT_THAT(published_, ElementsAre(starting(), recording(0)));
    EXPECT_THAT(backend_->calls, ElementsAre("start"));
    scheduler_.advance(1s);
    EXPECT_EQ(controller().state(), ready());
}

TEST_F(ApplicationMicrophoneTestControllerTest, ASecondStartWhileOneRunsAndAPlayWithoutRecordingDoNothing) {
    make();
    auto played = controller().playRecording();
    scheduler_.flushMicrotasks();
    EXPECT_THAT(played, Completes());
    EXPECT_TRUE(published_.empty());
    EXPECT_TRUE(player_->calls.empty());

    auto first = controller().startTest();
    scheduler_.advance(100ms);
    auto second = controller().startTest();
    auto playedMeanwhile = controller().playRecording();
    scheduler_.advance(10ms);
    EXPECT_THAT(second, Completes());
    EXPECT_THAT(published_, ElementsAre(starting(), recording(0)));
    EXPECT_THAT(backend_->calls, ElementsAre("start"));
    EXPECT_THAT(player_->calls, ElementsAre("stop"));
}

TEST_F(ApplicationMicrophoneTestControllerTest, StartingWhileACallIsLivePublishesNothingNew) {
    calling_.setLiveCalls(1, true);
    make();
    EXPECT_EQ(controller().state(), unavailable(callMessage));
    auto started = controller().startTest();
    scheduler_.runUntilIdle();
    EXPECT_THAT(started, Completes());
    EXPECT_TRUE(published_.empty());
    EXPECT_TRUE(backend_->calls.empty());
}

TEST_F(ApplicationMicrophoneTestControllerTest, TheSessionStartingCountsAsALiveCall) {
    make();
    calling_.setSession(1, true);
    scheduler_.flushMicrotasks();
    EXPECT_EQ(controller().state(), unavailable(callMessage));
    auto started = controller().startTest();
    scheduler_.runUntilIdle();
    EXPECT_TRUE(backend_->calls.empty());

    // A view state without calls does not clear it while the session is still starting.
    calling_.setLiveCalls(1, false);
    scheduler_.flushMicrotasks();
    EXPECT_EQ(controller().state(), unavailable(callMessage));
    calling_.setSession(1, false);
    scheduler_.flushMicrotasks();
    EXPECT_EQ(controller().state(), idle());
}

TEST_F(ApplicationMicrophoneTestControllerTest,
       ACallArrivingDuringARecordingStopsItAndDiscardsTheNativeRecording) {
    make();
    auto started = controller().startTest();
    scheduler_.advance(200ms);
    published_.clear();
    calling_.setLiveCalls(1, true);
    scheduler_.advance(2s);
    EXPECT_THAT(published_, ElementsAre(stopping(), unavailable(callMessage)));
    EXPECT_EQ(std::count(backend_->calls.begin(), backend_->calls.end(), "discard 1"), 1);
    EXPECT_EQ(backend_->calls.back(), "discard 1");
    EXPECT_EQ(std::count(backend_->calls.begin(), backend_->calls.end(), "finish 1"), 0);

    // The call ends: the check can be started again.
    calling_.setLiveCalls(1, false);
    scheduler_.flushMicrotasks();
    EXPECT_EQ(controller().state(), idle());
}

TEST_F(ApplicationMicrophoneTestControllerTest, AChangeOfTheFollowedControllerDiscardsAKeptRecording) {
    make();
    recordToReady();
    const QByteArray kept = backend_->finished->wav();
    calling_.setSession(2);
    scheduler_.runUntilIdle();
    EXPECT_TRUE(allZero(kept));
    EXPECT_EQ(controller().state(), idle());
    // Only the new controller's view states count now.
    calling_.setLiveCalls(1, true);
    scheduler_.flushMicrotasks();
    EXPECT_EQ(controller().state(), idle());
    calling_.setLiveCalls(2, true);
    scheduler_.flushMicrotasks();
    EXPECT_EQ(controller().state(), unavailable(callMessage));
}

TEST_F(ApplicationMicrophoneTestControllerTest, AMicrophoneBusyAtTheStartIsTreatedAsALiveCall) {
    backend_->onStart = [] {
        return async::Future<Snapshot>::failed(
            RtcMicrophoneTestException(RtcMicrophoneTestErrorCode::busy, "Microphone is in use."));
    };
    make();
    auto started = controller().startTest();
    scheduler_.runUntilIdle();
    EXPECT_THAT(published_, ElementsAre(starting(), stopping(), unavailable(callMessage)));
    // Until the next call-state update says otherwise.
    calling_.setLiveCalls(1, false);
    scheduler_.flushMicrotasks();
    EXPECT_EQ(controller().state(), idle());
}

TEST_F(ApplicationMicrophoneTestControllerTest, APluginWithoutTheFeatureLeavesTheCheckUnavailable) {
    struct Case {
        const char *name;
        bool plugin;
    };
    for (const Case &c : {Case{"no handler on the channel", false}, Case{"code unsupported", true}}) {
        SCOPED_TRACE(c.name);
        async::FakeScheduler scheduler;
        engine::Engine engine{scheduler};
        std::optional<ScriptedWebRtcPlugin> plugin;
        if (c.plugin) {
            plugin.emplace(engine);
            plugin->answerError("microphoneRecording.v1.start", "unsupported", QStringLiteral("No capture."));
        }
        FakeCallingSource calling;
        ApplicationMicrophoneTestController controller(createVexoMicrophoneTestBackend(engine.messenger()),
                                                       &calling, std::make_unique<FakeRecordingPlayer>());
        auto started = controller.startTest();
        scheduler.runUntilIdle();
        EXPECT_EQ(controller.state(), unavailable(unsupportedMessage));
        EXPECT_FALSE(controller.state().canStart);
        EXPECT_FALSE(controller.state().isSupported);
        // And so it stays, whatever the calls do.
        calling.setLiveCalls(1, true);
        calling.setLiveCalls(1, false);
        auto again = controller.startTest();
        scheduler.runUntilIdle();
        EXPECT_EQ(controller.state(), unavailable(unsupportedMessage));
        if (plugin) {
            EXPECT_EQ(plugin->requests().size(), 1U);
        }
        auto disposed = controller.dispose();
        scheduler.runUntilIdle();
    }
}

TEST_F(ApplicationMicrophoneTestControllerTest,
       SnapshotsWithoutBothLevelsFailTheRunTenSecondsAfterTheLastLevels) {
    const auto withoutProcessed = [](int n) {
        Snapshot snapshot = levels(n);
        snapshot.processedLevel.reset();
        return snapshot;
    };
    backend_->onStart = [withoutProcessed] {
        return async::Future<Snapshot>::completed(withoutProcessed(0));
    };
    backend_->onSnapshot = [withoutProcessed](int n) {
        return async::Future<Snapshot>::completed(withoutProcessed(n));
    };
    make();
    auto started = controller().startTest();
    // Snapshots are applied every 150 ms: at 9900 ms the last one before the limit, at 10050 ms the first
    // after.
    scheduler_.advance(10049ms);
    EXPECT_EQ(controller().state().status, Status::recording);
    EXPECT_EQ(controller().state().processedLevel, std::nullopt);
    scheduler_.advance(1ms);
    EXPECT_EQ(controller().state(),
              failed(QStringLiteral("Микрофон не передаёт данные. Проверьте подключение.")));
    EXPECT_EQ(backend_->calls.back(), "discard 1");

    // Both levels restart the stopwatch: one snapshot with them at 3 s puts the limit at 13 s.
    backend_->calls.clear();
    backend_->snapshotRequestedAt.clear();
    backend_->onSnapshot = [withoutProcessed](int n) {
        return async::Future<Snapshot>::completed(n == 20 ? levels(n) : withoutProcessed(n));
    };
    const async::Duration restartAt = scheduler_.elapsed();
    auto restarted = controller().startTest();
    scheduler_.advance(12999ms);
    EXPECT_EQ(controller().state().status, Status::recording);
    scheduler_.advance(300ms);
    EXPECT_EQ(controller().state().status, Status::failed);
    EXPECT_EQ(backend_->snapshotRequestedAt[19] - restartAt, 3s);
}

TEST_F(ApplicationMicrophoneTestControllerTest, ASnapshotAnsweredAfterFiveHundredMillisecondsFailsTheRun) {
    backend_->onSnapshot = [this](int) {
        return async::delay(scheduler_, 501ms).then([] { return levels(1); });
    };
    make();
    auto started = controller().startTest();
    scheduler_.advance(649ms);
    EXPECT_EQ(controller().state(), recording(0));
    scheduler_.advance(1ms);
    EXPECT_EQ(controller().state(), failed(levelMessage));
    scheduler_.advance(1s);
    EXPECT_EQ(controller().state(), failed(levelMessage));
    EXPECT_THAT(backend_->calls, ElementsAre("start", "snapshot 1", "discard 1"));
}

TEST_F(ApplicationMicrophoneTestControllerTest, EndingsOfTheRunAfterReadyFailWithTheirMessages) {
    struct Case {
        const char *name;
        std::function<async::Future<RtcMicrophoneRecording>()> finish;
        QString message;
    };
    const std::vector<Case> cases{
        {"a failing finish from a poll step",
         [] {
             return async::Future<RtcMicrophoneRecording>::failed(
                 RtcMicrophoneTestException(RtcMicrophoneTestErrorCode::failed, "Finish failed."));
         },
         levelMessage},
        {"an empty WAV",
         [] {
             return async::Future<RtcMicrophoneRecording>::completed(RtcMicrophoneRecording({}, 8000, 1, 5s));
         },
         QStringLiteral("Микрофон не передал звук для записи.")},
        {"no duration",
         [] {
             return async::Future<RtcMicrophoneRecording>::completed(
                 RtcMicrophoneRecording(curveWav(), 8000, 1, 0ms));
         },
         QStringLiteral("Микрофон не передал звук для записи.")},
        {"a curve error",
         [] {
             return async::Future<RtcMicrophoneRecording>::completed(
                 RtcMicrophoneRecording(curveWav().chopped(1), 8000, 1, 5s));
         },
         QStringLiteral("Не удалось подготовить запись микрофона.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend_ = std::make_shared<ScriptedRecordingBackend>();
        backend_->onFinish = c.finish;
        make();
        auto started = controller().startTest();
        scheduler_.advance(2s);
        EXPECT_EQ(controller().state(), failed(c.message));
        EXPECT_EQ(published_[published_.size() - 2], stopping(c.message));
        if (backend_->finished) {
            EXPECT_TRUE(allZero(backend_->finished->wav()));
        }
        auto disposed = controller_->dispose();
        scheduler_.runUntilIdle();
    }
}

TEST_F(ApplicationMicrophoneTestControllerTest, AFailedReleaseRefusesStartsUntilAStopReleasesTheRecording) {
    backend_->onSnapshot = [](int) {
        return async::Future<Snapshot>::completed(levels(1, RtcMicrophoneRecordingStatus::failed));
    };
    backend_->onDiscard = [] {
        return async::Future<void>::failed(
            RtcMicrophoneTestException(RtcMicrophoneTestErrorCode::failed, "Cannot discard."));
    };
    make();
    auto started = controller().startTest();
    scheduler_.advance(1s);
    EXPECT_EQ(controller().state(), failed(QStringLiteral("Не удалось записать звук микрофона."), false));

    backend_->calls.clear();
    auto refused = controller().startTest();
    scheduler_.advance(1s);
    EXPECT_TRUE(backend_->calls.empty());

    backend_->onDiscard = [] { return async::Future<void>::completed(); };
    auto stopped = controller().stopTest();
    scheduler_.runUntilIdle();
    EXPECT_THAT(backend_->calls, ElementsAre("discard 1"));
    EXPECT_EQ(controller().state(), idle());
    backend_->onSnapshot = [](int n) { return async::Future<Snapshot>::completed(levels(n)); };
    auto allowed = controller().startTest();
    scheduler_.advance(10ms);
    EXPECT_EQ(controller().state(), recording(0));
}

TEST_F(ApplicationMicrophoneTestControllerTest, DiscardingZeroesEveryByteOfTheKeptRecording) {
    make();
    recordToReady();
    const QByteArray kept = backend_->finished->wav();
    ASSERT_FALSE(allZero(kept));
    auto discarded = controller().discardRecording();
    scheduler_.runUntilIdle();
    EXPECT_THAT(discarded, Completes());
    EXPECT_EQ(kept.size(), 44 + 80000);
    EXPECT_TRUE(allZero(kept));
    EXPECT_EQ(controller().state(), idle());
    // Nothing left to play.
    auto played = controller().playRecording();
    scheduler_.runUntilIdle();
    EXPECT_EQ(std::count(player_->calls.begin(), player_->calls.end(), "play"), 0);
}

TEST_F(ApplicationMicrophoneTestControllerTest, PlaybackShowsZeroPastTheCurveAndNoLevelWithoutAPosition) {
    make();
    recordToReady();
    auto played = controller().playRecording();
    player_->reach(150ms);
    player_->reach(6s);
    player_->reach(std::nullopt);
    player_->reach(-1ms);  // the same: no level
    scheduler_.flushMicrotasks();
    EXPECT_THAT(published_,
                ElementsAre(playing(std::nullopt), playing(1.0), playing(0.0), playing(std::nullopt)));
}

TEST_F(ApplicationMicrophoneTestControllerTest, AFailingPlayIsPublishedWithTheRecordingStillKept) {
    make();
    recordToReady();
    player_->failPlay = true;
    auto played = controller().playRecording();
    scheduler_.runUntilIdle();
    EXPECT_THAT(played, Completes());
    EXPECT_THAT(published_, ElementsAre(playing(std::nullopt),
                                        failed(QStringLiteral("Не удалось воспроизвести запись микрофона."),
                                               true, true)));
    EXPECT_EQ(player_->calls.back(), "stop");
}

TEST_F(ApplicationMicrophoneTestControllerTest, AfterDisposeNothingIsPublishedAndThePlayerIsDisposed) {
    make();
    auto started = controller().startTest();
    scheduler_.advance(200ms);
    published_.clear();
    bool closed = false;
    auto done = controller().states().listen([](const ClientMicrophoneTestState &) {}, nullptr,
                                             [&closed] { closed = true; });
    auto disposed = controller().dispose();
    scheduler_.runUntilIdle();
    EXPECT_THAT(disposed, Completes());
    EXPECT_TRUE(player_->disposed);
    EXPECT_TRUE(closed);
    EXPECT_EQ(backend_->calls.back(), "discard 1");
    calling_.setLiveCalls(1, true);
    auto afterwards = controller().startTest();
    scheduler_.advance(1s);
    EXPECT_TRUE(published_.empty());
    EXPECT_EQ(controller().dispose(), disposed);
}

}  // namespace
}  // namespace vexo
