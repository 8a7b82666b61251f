#include "platform/audio/audio_source.h"

namespace vexo::audio {

AudioSource::AudioSource(Kind kind, QString location, QByteArray data, QString mimeType)
    : kind_(kind), location_(std::move(location)), data_(std::move(data)), mimeType_(std::move(mimeType)) {}

AudioSource AudioSource::asset(QString name) {
    return AudioSource(Kind::asset, std::move(name), {}, {});
}

AudioSource AudioSource::localFile(QString path) {
    return AudioSource(Kind::localFile, std::move(path), {}, {});
}

AudioSource AudioSource::url(QUrl address) {
    return AudioSource(Kind::url, address.toString(), {}, {});
}

AudioSource AudioSource::bytes(QByteArray data, QString mimeType) {
    return AudioSource(Kind::bytes, {}, std::move(data), std::move(mimeType));
}

QString AudioSource::toString() const {
    switch (kind_) {
        case Kind::asset:
            return QStringLiteral("asset ") + location_;
        case Kind::localFile:
            return QStringLiteral("file ") + location_;
        case Kind::url:
            return QStringLiteral("url ") + location_;
        case Kind::bytes:
            return QStringLiteral("bytes %1 (%2 bytes)").arg(mimeType_).arg(data_.size());
    }
    return {};
}

QString assetResourcePath(const QString &name) {
    return QStringLiteral(":/assets/") + name;
}

}  // namespace vexo::audio
