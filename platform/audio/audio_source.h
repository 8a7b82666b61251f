#pragma once

// What an audio player plays: an application asset (a name relative to the asset folder, shipped as
// a Qt resource under ":/assets/"), a local file, an address (remote, or a file address), or bytes in
// memory with their media type. An immutable value; copies share the bytes.
//
//     AudioSource::asset("sounds/incoming_call.mp3");
//     AudioSource::bytes(wavFile, "audio/wav");
//     AudioSource::url(QUrl("https://example.org/ring.mp3")).toString();   // "url
//     https://example.org/ring.mp3"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace vexo::audio {

class AudioSource {
public:
    enum class Kind { asset, localFile, url, bytes };

    static AudioSource asset(QString name);
    static AudioSource localFile(QString path);
    static AudioSource url(QUrl address);
    static AudioSource bytes(QByteArray data, QString mimeType);

    Kind kind() const { return kind_; }
    // The asset name, the file path or the address as text; empty for bytes.
    const QString &location() const { return location_; }
    const QByteArray &data() const { return data_; }
    const QString &mimeType() const { return mimeType_; }

    // "asset <name>", "file <path>", "url <address>", "bytes <media type> (<n> bytes)".
    QString toString() const;

    friend bool operator==(const AudioSource &, const AudioSource &) = default;

private:
    AudioSource(Kind kind, QString location, QByteArray data, QString mimeType);

    Kind kind_;
    QString location_;
    QByteArray data_;
    QString mimeType_;
};

// The Qt resource path of an asset name: ":/assets/<name>".
QString assetResourcePath(const QString &name);

}  // namespace vexo::audio
