#include "apps/vexo/session/application_microphone_test_controller.h"

#include <cmath>
#include <exception>

#include "apps/vexo/session/audioplayers_microphone_recording_player.h"
#include "apps/vexo/session/microphone_recording_levels.h"
#include "platform/async/background.h"
#include "platform/async/future_utils.h"
#include "platform/audio/qt_audio_player.h"

namespace vexo {

namespace {

using namespace std::chrono_literals;
using Status = ClientMicrophoneTestStatus;

constexpr async::Duration levelPollInterval = 150ms;
constexpr async::Duration snapshotTimeout = 500ms;
constexpr async::Duration noDataLimit = 10s;
constexpr qint64 curveBucketMicros = 100'000;

const QString unsupportedMessage = QStringLiteral("Проверка микрофона недоступна в этой сборке.");
const QString callActiveMessage = QStringLiteral("Завершите текущий звонок перед проверкой.");
const QString startFailedMessage = QStringLiteral("Не удалось запустить проверку микрофона.");
const QString recordFailedMessage = QStringLiteral("Не удалось записать звук микрофона.");
const QString noDataMessage = QStringLiteral("Микрофон не передаёт данные. Проверьте подключение.");
const QString levelFailedMessage = QStringLiteral("Не удалось получить уровень микрофона.");
const QString preparingMessage = QStringLiteral("Подготовка записи…");
const QString noSoundMessage = QStringLiteral("Микрофон не передал звук для записи.");
const QString curveFailedMessage = QStringLiteral("Не удалось подготовить запись микрофона.");
const QString stopFailedMessage = QStringLiteral("Не удалось остановить проверку микрофона.");
const QString playFailedMessage = QStringLiteral("Не удалось воспроизвести запись микрофона.");

// A level the plugin reported, as the meter shows it; nothing for one that is absent or unusable.
std::optional<double> shownLevel(const std::optional<double> &level) {
    if (!level || !std::isfinite(*level) || *level < 0) return std::nullopt;
    return microphoneMeterLevel(*level);
}

// Whether `future` succeeded, once it has completed.
async::Future<bool> succeeded(async::Future<void> future) {
    try {
        co_await std::move(future);
    } catch (...) {
        co_return false;
    }
    co_return true;
}

// The level curve, measured by a worker on bytes of its own (copied here, before it starts), which it
// wipes when done; what comes back is a copy.
async::Future<std::vector<double>> measureInBackground(const RtcMicrophoneRecording &recording) {
    RtcMicrophoneRecording own(recording.wav(), recording.sampleRate(), recording.channelCount(),
                               recording.duration());
    return async::runInBackground([own = std::move(own)]() {
        std::vector<double> levels;
        try {
            levels = buildMicrophoneRecordingLevels(own);
        } catch (...) {
            own.overwriteWithZeros();
            throw;
        }
        own.overwriteWithZeros();
        return levels;
    });
}

std::optional<RtcMicrophoneTestErrorCode> microphoneCodeOf(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const RtcMicrophoneTestException &e) {
        return e.code();
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

ApplicationMicrophoneTestController::ApplicationMicrophoneTestController(
    std::shared_ptr<RtcMicrophoneRecordingBackend> backend, MicrophoneTestCallingSource *callingSource)
    : ApplicationMicrophoneTestController(
          std::move(backend), callingSource,
          std::make_unique<AudioplayersMicrophoneRecordingPlayer>(audio::qtAudioPlayers())) {}

ApplicationMicrophoneTestController::ApplicationMicrophoneTestController(
    std::shared_ptr<RtcMicrophoneRecordingBackend> backend, MicrophoneTestCallingSource *callingSource,
    std::unique_ptr<ApplicationMicrophoneRecordingPlayer> player)
    : scheduler_(async::Scheduler::current()),
      backend_(std::move(backend)),
      callingSource_(callingSource),
      player_(std::move(player)) {
    completionSubscription_ = player_->completions().listen(
        alive_.guard([this](const audio::PlaybackCompleted &) { onCompletion(); }));
    positionSubscription_ = player_->positions().listen(
        alive_.guard([this](const std::optional<async::Duration> &position) { onPosition(position); }));
    if (!callingSource_) {
        setCallActive(false);
        return;
    }
    sessionSubscription_ = callingSource_->snapshots().listen(
        alive_.guard([this](const MicrophoneTestCallingSource::Snapshot &snapshot) { onSession(snapshot); }));
    onSession(callingSource_->snapshot());
}

ApplicationMicrophoneTestController::~ApplicationMicrophoneTestController() {
    // Dropped without dispose(): at least the kept sound does not outlive us.
    dropKept();
}

// --- start and the run ---

async::Future<void> ApplicationMicrophoneTestController::startTest() {
    if (disposed_ || unsupported_ || callActive_ || isBusy()) return async::Future<void>::completed();
    dropKept();
    running_ = true;
    const int operation = ++operation_;
    restartStopwatch();
    auto next = stateWith(Status::starting);
    next.canStart = true;
    publish(next);
    return queue_.run([this, alive = alive_.token(), operation]() -> async::Future<void> {
        if (!alive) return async::Future<void>::completed();
        return startStep(operation);
    });
}

async::Future<void> ApplicationMicrophoneTestController::startStep(int operation) {
    if (!isCurrentRun(operation)) co_return;
    const auto alive = alive_.token();
    std::exception_ptr failure;
    try {
        co_await player_->stop();
        if (!alive || !isCurrentRun(operation)) co_return;
        const RtcMicrophoneRecordingSnapshot started = co_await backend_->startRecording();
        if (!alive) co_return;
        generation_ = started.generation;
        if (!isCurrentRun(operation)) {
            co_await release();
            co_return;
        }
        co_await applySnapshot(operation, started);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive || !isCurrentRun(operation)) co_return;
    switch (microphoneCodeOf(failure).value_or(RtcMicrophoneTestErrorCode::failed)) {
        case RtcMicrophoneTestErrorCode::unsupported:
            unsupported_ = true;
            running_ = false;
            publishIdle();
            break;
        case RtcMicrophoneTestErrorCode::busy:
            // The microphone is taken by a call the calling session has not told us of yet; the next
            // call-state update decides again.
            setCallActive(true);
            break;
        case RtcMicrophoneTestErrorCode::stale:
        case RtcMicrophoneTestErrorCode::failed:
            co_await failRun(operation, startFailedMessage);
            break;
    }
}

async::Future<void> ApplicationMicrophoneTestController::applySnapshot(
    int operation, RtcMicrophoneRecordingSnapshot snapshot) {
    if (snapshot.generation != generation_ || snapshot.status == RtcMicrophoneRecordingStatus::failed ||
        snapshot.status == RtcMicrophoneRecordingStatus::stopped) {
        co_await failRun(operation, recordFailedMessage);
        co_return;
    }
    if (snapshot.status == RtcMicrophoneRecordingStatus::ready) {
        co_await finishRun(operation, std::move(snapshot));
        co_return;
    }
    const std::optional<double> input = shownLevel(snapshot.inputLevel);
    const std::optional<double> processed = shownLevel(snapshot.processedLevel);
    const bool bothLevels = input && processed;
    if (bothLevels) restartStopwatch();
    if (!bothLevels && scheduler_.elapsed() - levelsSeenAt_ >= noDataLimit) {
        co_await failRun(operation, noDataMessage);
        co_return;
    }
    auto next = stateWith(snapshot.status == RtcMicrophoneRecordingStatus::recording ? Status::recording
                                                                                     : Status::starting);
    next.inputLevel = input;
    next.processedLevel = processed;
    next.profile = snapshot.profile;
    next.canStart = true;
    next.isSupported = true;
    publish(next);
    armPoll(operation);
}

// A ready recording: fetched, measured and kept. A failure to fetch it reaches the step that applied
// the snapshot, which fails the run with its own message.
async::Future<void> ApplicationMicrophoneTestController::finishRun(int operation,
                                                                   RtcMicrophoneRecordingSnapshot snapshot) {
    const auto alive = alive_.token();
    auto preparing = stateWith(Status::stopping);
    preparing.message = preparingMessage;
    preparing.isSupported = true;
    publish(preparing);
    const RtcMicrophoneRecording recording = co_await backend_->finishRecording(*generation_);
    if (!alive) {
        recording.overwriteWithZeros();
        co_return;
    }
    // Fetched whole, the recording is the engine's no longer: nothing is left to release.
    generation_.reset();
    if (!isCurrentRun(operation)) {
        recording.overwriteWithZeros();
        co_return;
    }
    if (recording.wav().isEmpty() || recording.duration() <= async::Duration::zero()) {
        recording.overwriteWithZeros();
        co_await failRun(operation, noSoundMessage);
        co_return;
    }
    std::vector<double> curve;
    bool measured = true;
    try {
        curve = co_await measureInBackground(recording);
    } catch (...) {
        measured = false;
    }
    if (!alive) {
        recording.overwriteWithZeros();
        co_return;
    }
    if (!measured) {
        recording.overwriteWithZeros();
        co_await failRun(operation, curveFailedMessage);
        co_return;
    }
    if (disposed_ || !isCurrentRun(operation)) {
        recording.overwriteWithZeros();
        co_return;
    }
    kept_ = recording;
    curve_ = std::move(curve);
    keptProfile_ = snapshot.profile;
    running_ = false;
    publishIdle();
}

void ApplicationMicrophoneTestController::armPoll(int operation) {
    pollTimer_ = scheduler_.schedule(levelPollInterval, alive_.guard([this, operation] {
        if (!isCurrentRun(operation)) return;
        queue_
            .run([this, alive = alive_.token(), operation]() -> async::Future<void> {
                if (!alive) return async::Future<void>::completed();
                return pollStep(operation);
            })
            .ignore();
    }));
}

async::Future<void> ApplicationMicrophoneTestController::pollStep(int operation) {
    if (!isCurrentRun(operation) || !generation_) co_return;
    const auto alive = alive_.token();
    bool failed = false;
    try {
        const RtcMicrophoneRecordingSnapshot snapshot =
            co_await async::timeout(backend_->recordingSnapshot(*generation_), snapshotTimeout);
        if (!alive || !isCurrentRun(operation)) co_return;
        co_await applySnapshot(operation, snapshot);
    } catch (...) {
        failed = true;
    }
    if (failed && alive) co_await failRun(operation, levelFailedMessage);
}

async::Future<void> ApplicationMicrophoneTestController::failRun(int operation, QString message) {
    if (!isCurrentRun(operation)) co_return;
    const auto alive = alive_.token();
    running_ = false;
    pollTimer_.cancel();
    auto stopping = stateWith(Status::stopping);
    stopping.message = message;
    publish(stopping);
    bool released = true;
    try {
        co_await release();
    } catch (...) {
        released = false;
    }
    if (!alive || disposed_ || operation != operation_) co_return;
    // A recording that could not be released stays held, and a new start waits for a stop to end it.
    auto failed = stateWith(Status::failed);
    failed.message = message;
    failed.canStart = released && !callActive_;
    publish(failed);
}

async::Future<void> ApplicationMicrophoneTestController::release() {
    if (!generation_) co_return;
    const auto alive = alive_.token();
    const qint64 generation = *generation_;
    co_await backend_->discardRecording(generation);
    if (alive && generation_ == generation) generation_.reset();
}

void ApplicationMicrophoneTestController::restartStopwatch() {
    levelsSeenAt_ = scheduler_.elapsed();
}

// --- stop, discard, play ---

async::Future<void> ApplicationMicrophoneTestController::stopTest() {
    const bool wasRunning = running_;
    const bool wasPlaying = playing_;
    running_ = false;
    playing_ = false;
    ++operation_;
    ++playback_;
    pollTimer_.cancel();
    auto playerStopped = succeeded(player_->stop());
    if (!disposed_ && (generation_ || wasRunning || wasPlaying)) publish(stateWith(Status::stopping));
    return queue_.run([this, alive = alive_.token(), playerStopped]() -> async::Future<void> {
        if (!alive) return async::Future<void>::completed();
        return stopStep(playerStopped);
    });
}

async::Future<void> ApplicationMicrophoneTestController::stopStep(async::Future<bool> playerStopped) {
    const auto alive = alive_.token();
    bool stopped = co_await playerStopped;
    if (!alive) co_return;
    try {
        co_await release();
    } catch (...) {
        stopped = false;
    }
    if (!alive || disposed_) co_return;
    if (stopped) {
        publishIdle();
        co_return;
    }
    auto failed = stateWith(Status::failed);
    failed.message = stopFailedMessage;
    publish(failed);
}

async::Future<void> ApplicationMicrophoneTestController::discardRecording() {
    auto stopped = stopTest();
    dropKept();
    return stopped;
}

void ApplicationMicrophoneTestController::dropKept() {
    if (kept_) kept_->overwriteWithZeros();
    kept_.reset();
    curve_.clear();
    keptProfile_.reset();
}

async::Future<void> ApplicationMicrophoneTestController::playRecording() {
    if (disposed_ || callActive_ || isBusy() || !kept_) return async::Future<void>::completed();
    playing_ = true;
    const int playback = ++playback_;
    auto next = stateWith(Status::playing);
    next.profile = keptProfile_;
    next.canStart = true;
    next.isSupported = true;
    next.hasRecording = true;
    publish(next);
    // The player gets bytes of its own: ours are wiped when the recording is dropped, perhaps while the
    // player is still letting go of its copy.
    return playStep(playback, kept_->wavCopy());
}

async::Future<void> ApplicationMicrophoneTestController::playStep(int playback, QByteArray wav) {
    const auto alive = alive_.token();
    bool failed = false;
    try {
        co_await player_->play(std::move(wav));
    } catch (...) {
        failed = true;
    }
    if (!failed || !alive || playback != playback_) co_return;
    playing_ = false;
    const bool stopped = co_await succeeded(player_->stop());
    if (!alive || disposed_ || playback != playback_) co_return;
    auto next = stateWith(Status::failed);
    next.message = playFailedMessage;
    next.canStart = stopped;
    next.isSupported = true;
    next.hasRecording = kept_.has_value();
    publish(next);
}

void ApplicationMicrophoneTestController::onPosition(const std::optional<async::Duration> &position) {
    if (!playing_ || !kept_) return;
    std::optional<double> level;
    if (position && position->count() >= 0) {
        const auto index = static_cast<std::size_t>(position->count() / curveBucketMicros);
        level = index < curve_.size() ? curve_[index] : 0.0;
    }
    if (level == state_.processedLevel) return;
    auto next = stateWith(Status::playing);
    next.processedLevel = level;
    next.profile = keptProfile_;
    next.canStart = true;
    next.isSupported = true;
    next.hasRecording = true;
    publish(next);
}

void ApplicationMicrophoneTestController::onCompletion() {
    if (playing_) stopTest().ignore();
}

// --- following calls ---

void ApplicationMicrophoneTestController::onSession(const MicrophoneTestCallingSource::Snapshot &snapshot) {
    if (disposed_) return;
    if (snapshot.controller != followed_) {
        if (isBusy() || kept_) discardRecording().ignore();
        liveCallsSubscription_ = {};
        followed_ = snapshot.controller;
        if (followed_) {
            const ControllerId controller = *followed_;
            liveCallsSubscription_ = callingSource_->liveCallChanges(controller)
                                         .listen(alive_.guard([this, controller](const bool &live) {
                                             onLiveCalls(controller, live);
                                         }));
            setCallActive(callingSource_->hasLiveCalls(controller));
        } else {
            setCallActive(false);
        }
    }
    setCallActive(snapshot.starting || (followed_ && callingSource_->hasLiveCalls(*followed_)));
}

void ApplicationMicrophoneTestController::onLiveCalls(ControllerId controller, bool live) {
    if (disposed_ || followed_ != controller) return;
    setCallActive(live || callingSource_->snapshot().starting);
}

void ApplicationMicrophoneTestController::setCallActive(bool active) {
    if (disposed_) return;
    const bool was = callActive_;
    callActive_ = active;
    if (active && (!was || isBusy() || kept_)) {
        discardRecording().ignore();
        return;
    }
    if (!isBusy()) publishIdle();
}

// --- publishing ---

// Until the first call-state update: nothing known of the plugin yet.
ClientMicrophoneTestState ApplicationMicrophoneTestController::initialState() {
    ClientMicrophoneTestState initial;
    initial.canStart = true;
    return initial;
}

// The flags every state shares; the caller sets what differs.
ClientMicrophoneTestState ApplicationMicrophoneTestController::stateWith(
    ClientMicrophoneTestStatus status) const {
    ClientMicrophoneTestState next;
    next.status = status;
    next.recordingMode = true;
    next.isSupported = !unsupported_;
    return next;
}

void ApplicationMicrophoneTestController::publishIdle() {
    const bool blocked = unsupported_ || callActive_;
    auto next = stateWith(blocked ? Status::unavailable : kept_ ? Status::ready : Status::idle);
    if (unsupported_) {
        next.message = unsupportedMessage;
    } else if (callActive_) {
        next.message = callActiveMessage;
    }
    next.profile = keptProfile_;
    next.canStart = !blocked;
    next.hasRecording = kept_.has_value();
    publish(next);
}

void ApplicationMicrophoneTestController::publish(ClientMicrophoneTestState next) {
    if (disposed_ || next == state_) return;
    state_ = std::move(next);
    states_.add(state_);
}

// --- dispose ---

async::Future<void> ApplicationMicrophoneTestController::dispose() {
    if (!disposal_) disposal_ = disposeOnce();
    return *disposal_;
}

async::Future<void> ApplicationMicrophoneTestController::disposeOnce() {
    const auto alive = alive_.token();
    disposed_ = true;
    sessionSubscription_ = {};
    liveCallsSubscription_ = {};
    co_await discardRecording();
    if (!alive) co_return;
    completionSubscription_ = {};
    positionSubscription_ = {};
    std::exception_ptr failure;
    try {
        co_await player_->dispose();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    states_.close().ignore();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace vexo
