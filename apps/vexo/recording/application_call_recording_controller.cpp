#include "apps/vexo/recording/application_call_recording_controller.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <algorithm>

#include "apps/vexo/files/io_application_local_file_gateway.h"
#include "platform/async/background.h"
#include "vexo_client_contracts/files/vexo_local_file_exception.h"

namespace vexo {

using namespace Qt::StringLiterals;

namespace {

QString phaseName(VexoCallRecordingPlaybackPhase phase) {
    switch (phase) {
        case VexoCallRecordingPlaybackPhase::idle:
            return u"idle"_s;
        case VexoCallRecordingPlaybackPhase::loading:
            return u"loading"_s;
        case VexoCallRecordingPlaybackPhase::ready:
            return u"ready"_s;
        case VexoCallRecordingPlaybackPhase::playing:
            return u"playing"_s;
        case VexoCallRecordingPlaybackPhase::paused:
            return u"paused"_s;
        case VexoCallRecordingPlaybackPhase::failed:
            return u"failed"_s;
    }
    return {};
}

// A plain function, so that the lambda is no temporary of the caller's co_await.
async::Future<bool> replaceFileContentInBackground(QString path, QByteArray bytes) {
    return async::runInBackground([path, bytes] { return replaceFileContent(path, bytes); });
}

QString milliseconds(Duration value) {
    return QString::number(std::chrono::duration_cast<std::chrono::milliseconds>(value).count());
}

QString flag(bool value) {
    return value ? u"true"_s : u"false"_s;
}

// The user's text for an answer that carries no recording; none for one that does.
std::optional<QString> answerProblem(const CallRecordingAnswer &answer) {
    if (answer.status == 401 || answer.status == 403)
        return u"Нет доступа к записи разговора. Повторите вход."_s;
    if (answer.status == 404) return u"Запись разговора не найдена."_s;
    if (answer.status < 200 || answer.status > 299)
        return u"Сервер не отдал запись разговора (HTTP "_s + QString::number(answer.status) + u")."_s;
    if (answer.body.isEmpty()) return u"Сервер вернул пустую запись разговора."_s;
    return std::nullopt;
}

void checkAnswer(const CallRecordingAnswer &answer) {
    if (auto problem = answerProblem(answer)) throw StateError(*problem);
}

// In MiB when whole, else in bytes.
QString sizeText(qint64 bytes) {
    constexpr qint64 mebibyte = 1024 * 1024;
    if (bytes >= mebibyte && bytes % mebibyte == 0) return QString::number(bytes / mebibyte) + u" МиБ"_s;
    return QString::number(bytes) + u" байт"_s;
}

QString tooLargeText(qint64 maxBytes) {
    return u"Запись разговора слишком велика: больше "_s + sizeText(maxBytes) + u"."_s;
}

QString stalledText() {
    return u"Сервер перестал передавать запись разговора: время ожидания истекло."_s;
}

std::exception_ptr abortedError() {
    return std::make_exception_ptr(RecordingRequestAborted());
}

// A state error raised on the way (the answer's and the token's texts, a refused size) and the
// time-out of a silent server are shown as they stand.
QString loadFailureText(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const StateError &failure) {
        return failure.message();
    } catch (const TimeoutError &failure) {
        return failure.message();
    } catch (...) {
        return u"Не удалось загрузить запись разговора."_s;
    }
}

QString errorDescription(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const Error &failure) {
        return failure.toString();
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return u"unknown error"_s;
    }
}

}  // namespace

RecordingRequestAborted::RecordingRequestAborted() : Error(u"Запрос записи разговора прерван."_s) {}

std::optional<QString> callRecordingMediaType(const std::optional<QString> &contentType) {
    if (!contentType) return std::nullopt;
    const auto end = contentType->indexOf(u';');
    return end < 0 ? *contentType : contentType->left(end);
}

QString callRecordingFileExtension(const std::optional<QString> &mediaType) {
    if (mediaType == u"audio/mpeg"_s || mediaType == u"audio/mp3"_s) return u".mp3"_s;
    if (mediaType == u"audio/ogg"_s) return u".ogg"_s;
    return u".wav"_s;
}

async::Future<bool> saveApplicationRecording(ApplicationFileDialogs &dialogs, QByteArray bytes,
                                             QString fileName) {
    const QStringList extensions{u"mp3"_s, u"ogg"_s, u"wav"_s};
    const auto path = co_await dialogs.saveFile(u"Сохранить запись разговора"_s, fileName, extensions);
    if (!path || path->trimmed().isEmpty()) co_return false;
    // A long recording on a slow share takes a while: the window keeps working meanwhile.
    auto writing = replaceFileContentInBackground(*path, std::move(bytes));
    if (!co_await writing) throw VexoLocalFileException::saveFailed();
    co_return true;
}

ApplicationCallRecordingController::ApplicationCallRecordingController(
    async::Scheduler &scheduler, std::unique_ptr<audio::AudioPlayer> player, ApplicationFileDialogs &dialogs,
    RecordingLog log, Options options)
    : scheduler_(scheduler),
      options_(std::move(options)),
      http_(std::make_unique<QNetworkAccessManager>()),
      player_(std::move(player)),
      dialogs_(dialogs),
      log_(std::move(log)),
      states_(async::StreamController<VexoCallRecordingPlaybackState>::replayLatest(
          async::Delivery::asynchronous, state_)) {
    player_->completions().listen(lifetime_, alive_.guard([this](const audio::PlaybackCompleted &) {
        onPlayerEvent(PlayerEvent::completed);
    }));
}

ApplicationCallRecordingController::~ApplicationCallRecordingController() {
    fireEveryAbort();
    // Replies still running belong to the client; it lets them go on the event loop, after their aborts.
    if (http_) http_.release()->deleteLater();
}

void ApplicationCallRecordingController::publish(VexoCallRecordingPlaybackState next) {
    if (disposed_ || next == state_) return;
    state_ = std::move(next);
    states_.add(state_);
}

void ApplicationCallRecordingController::fireEveryAbort() {
    if (loadAbort_) loadAbort_->cancel(abortedError());
    for (auto &signal : downloadAborts_) signal.cancel(abortedError());
    downloadAborts_.clear();
}

async::Future<void> ApplicationCallRecordingController::open(VexoCallRecordingReference reference) {
    if (disposed_) {
        log(u"open ignored: controller is disposed"_s);
        return async::Future<void>::completed();
    }
    const QString id = QString::number(reference.callId);
    log(u"open requested: callId="_s + id);
    if (current_ == reference) {
        if (loadedBytes_) {
            log(u"open reused loaded recording: callId="_s + id);
            return async::Future<void>::completed();
        }
        if (pendingLoad_) {
            log(u"open joined pending load: callId="_s + id);
            return *pendingLoad_;
        }
    }
    if (loadAbort_) loadAbort_->cancel(abortedError());
    auto loading = load(reference);
    // A load that ended at once has already forgotten itself.
    if (!loading.isCompleted()) pendingLoad_ = loading;
    return loading;
}

async::Future<void> ApplicationCallRecordingController::load(VexoCallRecordingReference reference) {
    const auto generation = ++generation_;
    async::CancellationSignal abort;
    loadAbort_ = abort;
    current_ = reference;
    loadedBytes_.reset();
    loadedMediaType_.reset();
    stopped_ = false;
    followPosition(false);
    publish({.phase = VexoCallRecordingPlaybackPhase::loading});
    const auto alive = alive_.token();
    const QString id = QString::number(reference.callId);
    const auto current = [this, alive, generation] {
        return alive && !disposed_ && generation == generation_;
    };
    std::exception_ptr failure;
    try {
        co_await player_->stop();
        if (!alive) co_return;
        co_await player_->release();
        if (!alive) co_return;
        const CallRecordingAnswer answer = co_await getWithAccessToken(reference.url, abort);
        if (!alive) co_return;
        log(u"recording response received: callId="_s + id + u" status="_s + QString::number(answer.status) +
            u" bytes="_s + QString::number(answer.body.size()));
        if (current()) {
            checkAnswer(answer);
            const auto mediaType = callRecordingMediaType(answer.contentType);
            co_await player_->setSource(
                audio::AudioSource::bytes(answer.body, mediaType.value_or(QString())));
            if (current()) {
                loadedBytes_ = answer.body;
                loadedMediaType_ = mediaType;
                const auto duration = co_await player_->duration();
                if (current()) {
                    const Duration length = duration.value_or(Duration::zero());
                    publish({.phase = VexoCallRecordingPlaybackPhase::ready, .duration = length});
                    log(u"recording prepared: callId="_s + id + u" durationMs="_s + milliseconds(length) +
                        u" mimeType="_s + mediaType.value_or(u"-"_s));
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    if (failure && current()) {
        log(u"recording load failed: callId="_s + id + u" error="_s + errorDescription(failure));
        publish({.phase = VexoCallRecordingPlaybackPhase::failed, .errorMessage = loadFailureText(failure)});
    }
    if (loadAbort_ == abort) {
        loadAbort_.reset();
        pendingLoad_.reset();
    }
}

async::Future<void> ApplicationCallRecordingController::close() {
    if (disposed_) co_return;
    ++generation_;
    if (loadAbort_) loadAbort_->cancel(abortedError());
    loadAbort_.reset();
    pendingLoad_.reset();
    current_.reset();
    loadedBytes_.reset();
    loadedMediaType_.reset();
    stopped_ = false;
    co_await closePlayer();
}

async::Future<void> ApplicationCallRecordingController::closePlayer() {
    followPosition(false);
    const auto alive = alive_.token();
    co_await player_->stop();
    if (!alive || disposed_) co_return;
    co_await player_->release();
    if (!alive || disposed_) co_return;
    publish({});
}

async::Future<void> ApplicationCallRecordingController::downloadRecording(
    VexoCallRecordingReference reference) {
    if (disposed_) co_return;
    const QString id = QString::number(reference.callId);
    log(u"download requested: callId="_s + id);
    QByteArray bytes;
    std::optional<QString> mediaType;
    const auto alive = alive_.token();
    if (current_ == reference && loadedBytes_) {
        log(u"download reused loaded recording: callId="_s + id);
        bytes = *loadedBytes_;
        mediaType = loadedMediaType_;
    } else {
        async::CancellationSignal abort;
        downloadAborts_.push_back(abort);
        std::exception_ptr failure;
        CallRecordingAnswer answer;
        try {
            answer = co_await getWithAccessToken(reference.url, abort);
        } catch (...) {
            failure = std::current_exception();
        }
        if (alive) std::erase(downloadAborts_, abort);
        if (failure) std::rethrow_exception(failure);
        if (!alive) co_return;
        log(u"download response received: callId="_s + id + u" status="_s + QString::number(answer.status) +
            u" bytes="_s + QString::number(answer.body.size()));
        if (disposed_) co_return;
        checkAnswer(answer);
        bytes = std::move(answer.body);
        mediaType = callRecordingMediaType(answer.contentType);
    }
    if (disposed_) co_return;
    const bool saved = co_await saveApplicationRecording(
        dialogs_, std::move(bytes), u"call-"_s + id + callRecordingFileExtension(mediaType));
    if (!alive) co_return;
    log((saved ? u"download completed: callId="_s : u"download cancelled: callId="_s) + id);
}

async::Future<void> ApplicationCallRecordingController::downloadLoadedRecording() {
    if (disposed_ || !current_) return async::Future<void>::completed();
    if (!options_.downloadFailed) return downloadRecording(*current_);
    return reportDownloadFailure(downloadRecording(*current_));
}

async::Future<void> ApplicationCallRecordingController::reportDownloadFailure(async::Future<void> download) {
    const QString id = QString::number(current_->callId);
    const auto alive = alive_.token();
    std::exception_ptr failure;
    try {
        co_await download;
    } catch (...) {
        failure = std::current_exception();
    }
    // A download ended by dispose() has nobody left to tell.
    if (!failure || !alive || disposed_) co_return;
    log(u"download failed: callId="_s + id + u" error="_s + errorDescription(failure));
    options_.downloadFailed(failure);
}

void ApplicationCallRecordingController::setAccessTokenProvider(
    std::shared_ptr<CallRecordingAccessTokenProvider> provider) {
    if (disposed_ || provider == provider_) return;
    provider_ = std::move(provider);
    ++generation_;
    fireEveryAbort();
    loadAbort_.reset();
    pendingLoad_.reset();
    loadedBytes_.reset();
    loadedMediaType_.reset();
    if (!provider_) {
        current_.reset();
        stopped_ = false;
        closePlayer().ignore();
    }
}

async::Future<CallRecordingAccessToken> ApplicationCallRecordingController::accessToken(bool forceRefresh) {
    auto provider = provider_;
    if (!provider) {
        log(u"token request failed: provider is not bound"_s);
        throw StateError(u"Сессия API недоступна. Повторите вход для загрузки записи."_s);
    }
    log(u"token requested: forceRefresh="_s + flag(forceRefresh));
    const auto result = co_await provider->accessToken(forceRefresh);
    if (result.isFailure()) throw StateError(u"Не удалось получить доступ к записи разговора."_s);
    co_return result.value();
}

async::Future<CallRecordingAnswer> ApplicationCallRecordingController::getWithAccessToken(
    QUrl address, async::CancellationSignal abort) {
    const auto alive = alive_.token();
    const auto token = co_await accessToken(false);
    if (abort.isCancelled() || !alive)
        std::rethrow_exception(abort.reason() ? abort.reason() : abortedError());
    auto answer = co_await get(withRecordingAccessToken(address, token), abort);
    if (answer.status != 401 && answer.status != 403) co_return answer;
    if (!alive) std::rethrow_exception(abortedError());
    const auto fresh = co_await accessToken(true);
    if (abort.isCancelled() || !alive)
        std::rethrow_exception(abort.reason() ? abort.reason() : abortedError());
    co_return co_await get(withRecordingAccessToken(address, fresh), abort);
}

async::Future<CallRecordingAnswer> ApplicationCallRecordingController::get(QUrl address,
                                                                           async::CancellationSignal abort) {
    if (!http_) throw RecordingRequestAborted();
    // The request carries nothing but its address: no body, no headers of ours.
    QPointer<QNetworkReply> reply = http_->get(QNetworkRequest(address));
    auto completer = std::make_shared<async::Completer<CallRecordingAnswer>>();
    auto answer = completer->future();
    // What the reply's handlers share: the body taken as it arrives, into one buffer of the
    // announced length, so that the recording is held once and not also in the reply's own chunks;
    // why the request was ended early, if it was; the time-out of a silent server.
    enum class Ended { no, tooLarge, stalled };
    struct Transfer {
        QByteArray body;
        Ended ended = Ended::no;
        async::Timer stall;
    };
    auto transfer = std::make_shared<Transfer>();
    const qint64 maxBytes = options_.maxBytes;
    const auto end = [reply](Transfer &state, Ended why) {
        if (state.ended != Ended::no || !reply) return;
        state.ended = why;
        state.stall.cancel();
        state.body = QByteArray();
        reply->abort();
    };
    const auto rearm = [&scheduler = scheduler_, stallTimeout = options_.stallTimeout, end,
                        weak = std::weak_ptr<Transfer>(transfer)] {
        auto state = weak.lock();
        if (!state || state->ended != Ended::no) return;
        state->stall = scheduler.schedule(stallTimeout, [end, weak] {
            if (auto expired = weak.lock()) end(*expired, Ended::stalled);
        });
    };
    rearm();
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, transfer, maxBytes, end, rearm] {
        rearm();
        const auto length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!length.isValid()) return;
        if (length.toLongLong() > maxBytes) return end(*transfer, Ended::tooLarge);
        if (transfer->body.isEmpty()) transfer->body.reserve(length.toLongLong());
    });
    // At most one byte past the limit is ever taken in.
    const auto take = [reply, maxBytes](Transfer &state) {
        if (state.ended != Ended::no) return;
        state.body.append(reply->read(std::min(reply->bytesAvailable(), maxBytes + 1 - state.body.size())));
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [transfer, maxBytes, end, rearm, take] {
        rearm();
        take(*transfer);
        if (transfer->body.size() > maxBytes) end(*transfer, Ended::tooLarge);
    });
    QObject::connect(
        reply, &QNetworkReply::finished, reply, [reply, completer, abort, transfer, maxBytes, take] {
            reply->deleteLater();
            transfer->stall.cancel();
            if (abort.isCancelled())
                return completer->completeError(abort.reason() ? abort.reason() : abortedError());
            take(*transfer);
            if (transfer->body.size() > maxBytes) transfer->ended = Ended::tooLarge;
            if (transfer->ended == Ended::tooLarge)
                return completer->completeError(StateError(tooLargeText(maxBytes)));
            if (transfer->ended == Ended::stalled)
                return completer->completeError(TimeoutError(stalledText()));
            const auto status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (!status.isValid()) return completer->completeError(Error(reply->errorString()));
            CallRecordingAnswer result{
                .status = status.toInt(), .body = std::move(transfer->body), .contentType = std::nullopt};
            if (reply->hasRawHeader("content-type"))
                result.contentType = QString::fromLatin1(reply->rawHeader("content-type"));
            completer->complete(std::move(result));
        });
    // The reply's own abort error is what its caller then sees.
    abort.whenCancelled()
        .then([reply] {
            if (reply) reply->abort();
        })
        .ignore();
    return answer;
}

void ApplicationCallRecordingController::onPlayerEvent(PlayerEvent event) {
    static constexpr std::pair<PlayerEvent, const char *> names[] = {{PlayerEvent::playing, "playing"},
                                                                     {PlayerEvent::paused, "paused"},
                                                                     {PlayerEvent::stopped, "stopped"},
                                                                     {PlayerEvent::completed, "completed"},
                                                                     {PlayerEvent::disposed, "disposed"}};
    const auto name =
        std::find_if(std::begin(names), std::end(names), [event](const auto &n) { return n.first == event; });
    log(u"player state changed: "_s + QLatin1String(name->second));
    using Phase = VexoCallRecordingPlaybackPhase;
    if (disposed_) return;
    switch (state_.phase) {
        case Phase::idle:
        case Phase::loading:
        case Phase::failed:
            return;
        case Phase::ready:
        case Phase::playing:
        case Phase::paused:
            break;
    }
    VexoCallRecordingPlaybackState next{
        .phase = state_.phase, .position = state_.position, .duration = state_.duration};
    switch (event) {
        case PlayerEvent::playing:
            next.phase = Phase::playing;
            break;
        case PlayerEvent::paused:
            next.phase = Phase::paused;
            break;
        case PlayerEvent::stopped:
            next.phase = Phase::ready;
            break;
        case PlayerEvent::completed:
            next.phase = Phase::ready;
            next.position = Duration::zero();
            break;
        case PlayerEvent::disposed:
            next = {};
            break;
    }
    followPosition(next.phase == Phase::playing);
    publish(next);
}

void ApplicationCallRecordingController::followPosition(bool playing) {
    if (!playing) {
        positionTimer_.cancel();
        return;
    }
    if (positionTimer_.isActive()) return;
    positionTimer_ = scheduler_.schedulePeriodic(positionInterval, alive_.guard([this] { readPosition(); }));
}

void ApplicationCallRecordingController::readPosition() {
    if (readingPosition_ || disposed_) return;
    readingPosition_ = true;
    player_->currentPosition().onComplete(
        alive_.guard([this](const async::Future<std::optional<Duration>> &read) {
            readingPosition_ = false;
            if (disposed_ || !read.hasValue() || !read.value()) return;
            if (state_.phase != VexoCallRecordingPlaybackPhase::playing) return;
            auto next = state_;
            next.position = *read.value();
            publish(next);
        }));
}

async::Future<void> ApplicationCallRecordingController::seekTo(Duration position) {
    if (!loadedBytes_ || disposed_) {
        log(u"seek ignored: controller is unavailable"_s);
        co_return;
    }
    log(u"seek requested: positionMs="_s + milliseconds(position));
    const auto alive = alive_.token();
    co_await player_->seek(position);
    if (!alive || disposed_) co_return;
    auto next = state_;
    next.position = position;
    publish(next);
    log(u"seek completed: positionMs="_s + milliseconds(position));
}

async::Future<void> ApplicationCallRecordingController::stopPlayback() {
    log(u"stop requested: phase="_s + phaseName(state_.phase) + u" positionMs="_s +
        milliseconds(state_.position));
    if (disposed_) {
        log(u"stop ignored: controller is disposed"_s);
        co_return;
    }
    if (!loadedBytes_) {
        log(u"stop ignored: recording bytes are unavailable"_s);
        co_return;
    }
    followPosition(false);
    const auto alive = alive_.token();
    co_await player_->stop();
    if (!alive || disposed_) co_return;
    // The decoder is let go until the next play, which loads the bytes again.
    co_await player_->release();
    if (!alive || disposed_) co_return;
    stopped_ = true;
    publish({.phase = VexoCallRecordingPlaybackPhase::ready, .duration = state_.duration});
    log(u"stop completed: position reset to zero"_s);
}

async::Future<void> ApplicationCallRecordingController::toggle() {
    log(u"playback toggle requested: phase="_s + phaseName(state_.phase) + u" positionMs="_s +
        milliseconds(state_.position) + u" stopped="_s + flag(stopped_) + u" hasBytes="_s +
        flag(loadedBytes_.has_value()));
    if (disposed_) {
        log(u"playback toggle ignored: controller is disposed"_s);
        co_return;
    }
    if (!loadedBytes_) {
        log(u"playback toggle ignored: recording bytes are unavailable"_s);
        co_return;
    }
    const auto alive = alive_.token();
    if (state_.phase == VexoCallRecordingPlaybackPhase::playing) {
        log(u"pause requested"_s);
        co_await player_->pause();
        if (!alive) co_return;
        log(u"pause completed"_s);
        onPlayerEvent(PlayerEvent::paused);
        co_return;
    }
    if (!stopped_ && state_.duration > Duration::zero() && state_.position >= state_.duration) {
        co_await player_->seek(Duration::zero());
        if (!alive || disposed_) co_return;
        auto next = state_;
        next.position = Duration::zero();
        publish(next);
    }
    if (stopped_) {
        log(u"restoring audio source after stop"_s);
        const QByteArray bytes = *loadedBytes_;
        co_await player_->setSource(audio::AudioSource::bytes(bytes, loadedMediaType_.value_or(QString())));
        if (!alive || disposed_) co_return;
        const Duration position = state_.position;
        co_await player_->seek(position);
        if (!alive || disposed_) co_return;
        stopped_ = false;
        log(u"audio source restored after stop: positionMs="_s + milliseconds(position));
    }
    log(u"resume requested"_s);
    co_await player_->start();
    if (!alive) co_return;
    log(u"resume completed"_s);
    onPlayerEvent(PlayerEvent::playing);
}

void ApplicationCallRecordingController::dispose() {
    if (disposal_) return;
    disposed_ = true;
    ++generation_;
    fireEveryAbort();
    loadAbort_.reset();
    pendingLoad_.reset();
    positionTimer_.cancel();
    lifetime_.end();
    auto playerDisposal = player_->dispose();
    if (http_) http_.release()->deleteLater();
    auto closing = states_.close();
    disposal_ = playerDisposal.then([closing] { return closing; });
}

}  // namespace vexo
