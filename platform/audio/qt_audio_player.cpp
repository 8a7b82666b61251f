#include "platform/audio/qt_audio_player.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace vexo::audio {

namespace {

StateError disposedError() {
    return StateError(QStringLiteral("Audio player is disposed."));
}

// The name the backend sees for bytes in memory: some backends choose their demuxer by the suffix.
QUrl memoryName(const QString &mimeType) {
    static const std::pair<const char *, const char *> suffixes[] = {
        {"audio/wav", "wav"}, {"audio/x-wav", "wav"}, {"audio/wave", "wav"},  {"audio/mpeg", "mp3"},
        {"audio/mp3", "mp3"}, {"audio/ogg", "ogg"},   {"audio/opus", "opus"}, {"audio/flac", "flac"},
    };
    const QString type = mimeType.trimmed().toLower();
    for (const auto &[media, suffix] : suffixes) {
        if (type == QLatin1String(media)) return QUrl(QStringLiteral("memory.") + QLatin1String(suffix));
    }
    return QUrl(QStringLiteral("memory"));
}

}  // namespace

struct QtAudioPlayer::Impl {
    // Made with the first source: the first player of the process loads the media backend and
    // connects to the sound server, which a program that has played nothing yet does without.
    // The output outlives the player that plays into it.
    std::unique_ptr<QAudioOutput> output;
    std::unique_ptr<QMediaPlayer> player;
    float volume = 1.0F;
    std::unique_ptr<QIODevice> device;
    // What the backend was given, so that a loop can give it again: the address, or for bytes in
    // memory the name beside the device.
    QUrl source;
    AudioReleaseMode mode = AudioReleaseMode::stop;
    bool hasSource = false;
    bool playing = false;
    bool disposed = false;
    // Raised by every stop, release and new source, so that a loop restart queued before is dropped.
    quint64 generation = 0;
    std::optional<async::Completer<void>> loading;
    async::StreamController<PlaybackCompleted> completions{async::Delivery::asynchronous};
    async::Future<void> disposal;

    QMediaPlayer &media() {
        if (!player) {
            output = std::make_unique<QAudioOutput>();
            output->setVolume(volume);
            player = std::make_unique<QMediaPlayer>();
            player->setAudioOutput(output.get());
            QObject::connect(player.get(), &QMediaPlayer::mediaStatusChanged, player.get(),
                             [this](QMediaPlayer::MediaStatus status) { onStatus(status); });
            QObject::connect(player.get(), &QMediaPlayer::errorOccurred, player.get(),
                             [this](QMediaPlayer::Error, const QString &text) { onError(text); });
        }
        return *player;
    }

    void setVolume(float value) {
        volume = value;
        if (output) output->setVolume(value);
    }

    void finishLoading(std::optional<QString> failure = {}) {
        if (!loading) return;
        async::Completer<void> completer = std::move(*loading);
        loading.reset();
        if (failure) {
            completer.completeError(AudioPlayerException(*failure));
        } else {
            completer.complete();
        }
    }

    void onStatus(QMediaPlayer::MediaStatus status) {
        switch (status) {
            case QMediaPlayer::LoadedMedia:
            case QMediaPlayer::BufferingMedia:
            case QMediaPlayer::BufferedMedia:
                finishLoading();
                break;
            case QMediaPlayer::InvalidMedia: {
                const QString text = player->errorString();
                finishLoading(text.isEmpty() ? QStringLiteral("The source cannot be played.") : text);
                break;
            }
            case QMediaPlayer::EndOfMedia:
                onEnd();
                break;
            case QMediaPlayer::NoMedia:
            case QMediaPlayer::LoadingMedia:
            case QMediaPlayer::StalledMedia:
                break;
        }
    }

    void onError(const QString &text) {
        if (loading) {
            finishLoading(text.isEmpty() ? QStringLiteral("The source cannot be played.") : text);
            return;
        }
        playing = false;
    }

    void onEnd() {
        if (!playing) return;
        if (mode == AudioReleaseMode::stop) {
            playing = false;
            completions.add(PlaybackCompleted{});
            return;
        }
        // Each round is a first playback of the source, given anew: on Qt 6.4's GStreamer backend a
        // seek back to the start after the end, and its own looping (setLoops) alike, go on reporting
        // rounds and positions after one or two of them while nothing more is heard. Restarting
        // inside the end-of-media signal makes the FFmpeg backend report the end again at once,
        // without a sound; from the event loop both backends play the source again.
        const quint64 current = generation;
        QTimer::singleShot(0, player.get(), [this, current] {
            if (current != generation || !playing) return;
            replay();
        });
    }

    void giveSource() {
        if (device) {
            device->seek(0);
            media().setSourceDevice(device.get(), source);
        } else {
            media().setSource(source);
        }
    }

    void replay() {
        player->setSource(QUrl());
        giveSource();
        player->play();
    }

    void dropSource() {
        ++generation;
        playing = false;
        if (player) {
            player->stop();
            if (hasSource || device) player->setSource(QUrl());
        }
        device.reset();
        source.clear();
        hasSource = false;
        finishLoading();
    }
};

QtAudioPlayer::QtAudioPlayer() : impl_(std::make_unique<Impl>()) {}

QtAudioPlayer::~QtAudioPlayer() {
    impl_->dropSource();
}

async::Future<void> QtAudioPlayer::setReleaseMode(AudioReleaseMode mode) {
    if (impl_->disposed) return async::Future<void>::failed(disposedError());
    impl_->mode = mode;
    return async::Future<void>::completed();
}

async::Future<void> QtAudioPlayer::setVolume(double volume) {
    if (impl_->disposed) return async::Future<void>::failed(disposedError());
    impl_->setVolume(static_cast<float>(std::isnan(volume) ? 0.0 : std::clamp(volume, 0.0, 1.0)));
    return async::Future<void>::completed();
}

async::Future<void> QtAudioPlayer::setSource(AudioSource source) {
    if (impl_->disposed) return async::Future<void>::failed(disposedError());
    Impl &d = *impl_;
    d.dropSource();
    switch (source.kind()) {
        case AudioSource::Kind::asset: {
            const QString path = assetResourcePath(source.location());
            if (!QFile::exists(path)) {
                return async::Future<void>::failed(
                    AudioPlayerException(QStringLiteral("No asset named ") + source.location() + "."));
            }
            d.source = QUrl(QStringLiteral("qrc") + path);
            break;
        }
        case AudioSource::Kind::localFile:
            if (!QFileInfo(source.location()).isFile()) {
                return async::Future<void>::failed(
                    AudioPlayerException(QStringLiteral("No file at ") + source.location() + "."));
            }
            d.source = QUrl::fromLocalFile(source.location());
            break;
        case AudioSource::Kind::url:
            d.source = QUrl(source.location());
            break;
        case AudioSource::Kind::bytes: {
            auto buffer = std::make_unique<QBuffer>();
            buffer->setData(source.data());
            buffer->open(QIODevice::ReadOnly);
            d.device = std::move(buffer);
            d.source = memoryName(source.mimeType());
            break;
        }
    }
    d.giveSource();
    d.hasSource = true;
    d.loading.emplace();
    auto loaded = d.loading->future();
    // A backend that opens the source inside setSource() has reported already.
    if (d.player->error() != QMediaPlayer::NoError) {
        d.onError(d.player->errorString());
    } else {
        d.onStatus(d.player->mediaStatus());
    }
    return loaded;
}

async::Future<void> QtAudioPlayer::start() {
    if (impl_->disposed) return async::Future<void>::failed(disposedError());
    if (impl_->hasSource) {
        impl_->playing = true;
        impl_->player->play();
    }
    return async::Future<void>::completed();
}

async::Future<void> QtAudioPlayer::pause() {
    if (impl_->disposed) return async::Future<void>::failed(disposedError());
    ++impl_->generation;
    impl_->playing = false;
    if (impl_->hasSource) impl_->player->pause();
    return async::Future<void>::completed();
}

async::Future<void> QtAudioPlayer::seek(async::Duration position) {
    if (impl_->disposed) return async::Future<void>::failed(disposedError());
    if (impl_->hasSource) {
        const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(position).count();
        const qint64 length = impl_->player->duration();
        impl_->player->setPosition(std::clamp<qint64>(milliseconds, 0, length > 0 ? length : milliseconds));
    }
    return async::Future<void>::completed();
}

async::Future<void> QtAudioPlayer::stop() {
    if (impl_->disposed) return async::Future<void>::failed(disposedError());
    ++impl_->generation;
    impl_->playing = false;
    if (impl_->player) impl_->player->stop();
    return async::Future<void>::completed();
}

async::Future<void> QtAudioPlayer::release() {
    if (impl_->disposed) return async::Future<void>::failed(disposedError());
    impl_->dropSource();
    return async::Future<void>::completed();
}

async::Future<std::optional<async::Duration>> QtAudioPlayer::currentPosition() {
    using Result = std::optional<async::Duration>;
    if (impl_->disposed) return async::Future<Result>::failed(disposedError());
    if (!impl_->hasSource) return async::Future<Result>::completed(Result{});
    return async::Future<Result>::completed(
        Result{std::chrono::milliseconds(std::max<qint64>(0, impl_->player->position()))});
}

async::Future<std::optional<async::Duration>> QtAudioPlayer::duration() {
    using Result = std::optional<async::Duration>;
    if (impl_->disposed) return async::Future<Result>::failed(disposedError());
    const qint64 length = impl_->hasSource ? impl_->player->duration() : 0;
    if (length <= 0) return async::Future<Result>::completed(Result{});
    return async::Future<Result>::completed(Result{std::chrono::milliseconds(length)});
}

async::Stream<PlaybackCompleted> QtAudioPlayer::completions() const {
    return impl_->completions.stream();
}

async::Future<void> QtAudioPlayer::dispose() {
    if (impl_->disposal.isValid()) return impl_->disposal;
    impl_->disposed = true;
    impl_->dropSource();
    impl_->completions.close().ignore();
    impl_->disposal = async::Future<void>::completed();
    return impl_->disposal;
}

AudioPlayerFactory qtAudioPlayers() {
    return [] { return std::make_unique<QtAudioPlayer>(); };
}

}  // namespace vexo::audio
