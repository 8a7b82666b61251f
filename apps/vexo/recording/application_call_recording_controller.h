#pragma once

// ApplicationCallRecordingController: the one object behind every recording player and download
// button. It downloads a recording over HTTP with a short-lived access token, plays it from memory
// and keeps the player's state; it also saves recordings through the save dialog.
//   - A GET of the recording address carries the provider's token in its "token" parameter; after
//     401 or 403 it is repeated once with a fresh token and the second answer is final. Only 2xx
//     with a body counts; other answers fail with the user's texts ("Запись разговора не найдена."
//     ...), a load shows them in the failed state, a download raises them to its caller.
//   - open() of the loaded reference completes at once, of the one being loaded joins that load;
//     another reference aborts the running load. One load at a time, any number of downloads.
//   - The downloaded bytes are held once and serve every replay and a download of the same
//     reference without a second request.
//   - A provider change aborts the running load and every download (their callers get
//     RecordingRequestAborted) and forgets the bytes; to none it also closes the player.
//   - Every late result (of a load overtaken by another load, a close, a provider change or
//     dispose()) is dropped; after dispose() every operation returns quietly.
//   - The server's answer is bounded: a recording over Options::maxBytes (by its Content-Length or
//     by the bytes as they arrive) is refused and its request aborted at once, and a request that
//     goes Options::stallTimeout without a byte is aborted as timed out. Both fail with a user's
//     text, so the player shows why.
//   - A press of a player's download button (downloadLoadedRecording) has no caller to show a
//     failure to: with Options::downloadFailed it goes there and the press completes; a save
//     cancelled in the dialog is no failure.
//
//     ApplicationCallRecordingController recordings(scheduler, players(), dialogs, RecordingLog(scheduler));
//     recordings.setAccessTokenProvider(session.callRecordingAccessTokenProvider());
//     co_await recordings.open({.callId = 42, .url = address});   // then togglePlayback()
//
// Use on the UI thread; the Qt event loop carries the HTTP requests.

#include <QByteArray>
#include <QUrl>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "apps/vexo/files/application_file_dialogs.h"
#include "apps/vexo/presentation/call_recording_controller.h"
#include "apps/vexo/recording/recording_log.h"
#include "platform/async/cancellation.h"
#include "platform/async/lifetime.h"
#include "platform/async/timer.h"
#include "platform/audio/audio_player.h"
#include "vexo_client_contracts/operator/call_recording_access_token.h"
#include "vexo_ui/history/presentation/vexo_call_recording_playback.h"

class QNetworkAccessManager;

namespace vexo {

// What a recording request that was aborted (a provider change, dispose) fails with.
class RecordingRequestAborted : public Error {
public:
    RecordingRequestAborted();
};

// The answer of a recording GET.
struct CallRecordingAnswer {
    int status = 0;
    QByteArray body;
    // The content-type header as sent; none without one.
    std::optional<QString> contentType;
};

// The content type up to its first ";", untouched; none without one.
std::optional<QString> callRecordingMediaType(const std::optional<QString> &contentType);
// ".mp3" for audio/mpeg and audio/mp3, ".ogg" for audio/ogg, otherwise ".wav" (compared exactly).
QString callRecordingFileExtension(const std::optional<QString> &mediaType);

// The save dialog for a recording's bytes ("Сохранить запись разговора", audio files only); a
// cancelled dialog or a blank path saves nothing (false). The file is replaced through a temporary
// file beside it, off the UI thread, so a failed write (VexoLocalFileException saveFailed) leaves
// an earlier one whole.
async::Future<bool> saveApplicationRecording(ApplicationFileDialogs &dialogs, QByteArray bytes,
                                             QString fileName);

// The most a recording may hold: two hours of 8 kHz stereo PCM fit with room to spare.
inline constexpr qint64 maxCallRecordingBytes = 256 * 1024 * 1024;
// How long a recording request may go without a byte from the server.
inline constexpr async::Duration callRecordingStallTimeout = std::chrono::seconds(30);

struct ApplicationCallRecordingOptions {
    qint64 maxBytes = maxCallRecordingBytes;
    async::Duration stallTimeout = callRecordingStallTimeout;
    // Where a failed downloadLoadedRecording goes; none: to its caller.
    std::function<void(std::exception_ptr)> downloadFailed = {};
};

class ApplicationCallRecordingController final : public CallRecordingController {
public:
    // How often the position is read while the recording plays.
    static constexpr async::Duration positionInterval = std::chrono::milliseconds(200);

    using Options = ApplicationCallRecordingOptions;

    // The dialogs must outlive the controller.
    ApplicationCallRecordingController(async::Scheduler &scheduler,
                                       std::unique_ptr<audio::AudioPlayer> player,
                                       ApplicationFileDialogs &dialogs, RecordingLog log,
                                       Options options = {});
    ~ApplicationCallRecordingController() override;
    ApplicationCallRecordingController(const ApplicationCallRecordingController &) = delete;
    ApplicationCallRecordingController &operator=(const ApplicationCallRecordingController &) = delete;

    const VexoCallRecordingPlaybackState &state() const override { return state_; }
    async::Stream<VexoCallRecordingPlaybackState> states() const override { return states_.stream(); }

    async::Future<void> open(VexoCallRecordingReference reference) override;
    async::Future<void> close() override;
    // Downloads the recording (or takes the loaded bytes of the same reference) and saves it as
    // "call-<id><extension>"; failures reach the caller.
    async::Future<void> downloadRecording(VexoCallRecordingReference reference) override;
    // The same for the current reference; failures go to Options::downloadFailed when given.
    async::Future<void> downloadLoadedRecording() override;
    void setAccessTokenProvider(std::shared_ptr<CallRecordingAccessTokenProvider> provider) override;

    // The player's controls; the futures fail with the audio player's errors. The interface's
    // forms drop them, so such an error reaches the scheduler's handler.
    async::Future<void> seekTo(Duration position);
    async::Future<void> stopPlayback();
    async::Future<void> toggle();
    void seek(Duration position) override { (void)seekTo(position); }
    void stop() override { (void)stopPlayback(); }
    void togglePlayback() override { (void)toggle(); }

    // Aborts every request, disposes the player and closes the states; once.
    void dispose() override;
    // Completes once the player is disposed and the states are closed; a valid future after dispose().
    async::Future<void> disposal() const { return disposal_.value_or(async::Future<void>()); }

    // The authorised GET: the download protocol above, both requests abortable by `abort`.
    async::Future<CallRecordingAnswer> getWithAccessToken(QUrl address, async::CancellationSignal abort);

private:
    enum class PlayerEvent { playing, paused, stopped, completed, disposed };

    async::Future<void> load(VexoCallRecordingReference reference);
    async::Future<CallRecordingAccessToken> accessToken(bool forceRefresh);
    async::Future<CallRecordingAnswer> get(QUrl address, async::CancellationSignal abort);
    async::Future<void> closePlayer();
    void fireEveryAbort();
    void onPlayerEvent(PlayerEvent event);
    void followPosition(bool playing);
    void readPosition();
    void publish(VexoCallRecordingPlaybackState next);
    void log(const QString &message) const { log_.write(message); }

    async::Future<void> reportDownloadFailure(async::Future<void> download);

    async::Scheduler &scheduler_;
    Options options_;
    std::shared_ptr<CallRecordingAccessTokenProvider> provider_;
    std::unique_ptr<QNetworkAccessManager> http_;
    std::unique_ptr<audio::AudioPlayer> player_;
    ApplicationFileDialogs &dialogs_;
    RecordingLog log_;
    std::optional<VexoCallRecordingReference> current_;
    std::optional<QByteArray> loadedBytes_;
    std::optional<QString> loadedMediaType_;
    std::optional<async::Future<void>> pendingLoad_;
    std::optional<async::CancellationSignal> loadAbort_;
    std::vector<async::CancellationSignal> downloadAborts_;
    quint64 generation_ = 0;
    bool disposed_ = false;
    bool stopped_ = false;
    bool readingPosition_ = false;
    std::optional<async::Future<void>> disposal_;
    VexoCallRecordingPlaybackState state_;
    async::StreamController<VexoCallRecordingPlaybackState> states_;
    async::Timer positionTimer_;
    async::Lifetime lifetime_;
    async::Alive alive_;
};

}  // namespace vexo
