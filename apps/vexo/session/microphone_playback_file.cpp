#include "apps/vexo/session/microphone_playback_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>

#include "platform/errors/errors.h"

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace vexo {

using namespace Qt::StringLiterals;

namespace {

// The folder and its contents, when it is still there; a folder already gone is not an error.
void removeFolder(const QString &folder) {
    QDir dir(folder);
    if (dir.exists()) dir.removeRecursively();
}

// The bytes on the disk, not only in the system's cache: the player may be handed the path at once
// and a crash in between must not leave a truncated sample behind under a valid name.
void syncToDisk(QFile &file) {
#ifdef Q_OS_WIN
    const int failed = ::_commit(file.handle());
#else
    const int failed = ::fsync(file.handle());
#endif
    if (failed != 0) {
        throw Error(u"Cannot flush the microphone recording to disk: "_s +
                    QString::fromLocal8Bit(std::strerror(errno)));
    }
}

void writeSample(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw Error(u"Cannot create the microphone recording file: "_s + file.errorString());
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        throw Error(u"Cannot write the microphone recording file: "_s + file.errorString());
    }
    syncToDisk(file);
    file.close();
}

}  // namespace

async::Future<MicrophonePlaybackFile> createPlaybackFile(QByteArray bytes) {
    if (bytes.isEmpty() || bytes.size() > maxMicrophonePlaybackBytes) {
        throw ArgumentError(u"Invalid bounded microphone recording"_s);
    }
    QTemporaryDir created(QDir(QDir::tempPath()).filePath(u"vexo-mic-playback-XXXXXX"_s));
    if (!created.isValid()) {
        throw Error(u"Cannot create the microphone playback folder: "_s + created.errorString());
    }
    // The folder outlives this call: dispose() is what removes it.
    created.setAutoRemove(false);
    const QString folder = created.path();
    const QString path = QDir(folder).filePath(u"recording.wav"_s);
    try {
        writeSample(path, bytes);
    } catch (...) {
        removeFolder(folder);
        throw;
    }
    co_return MicrophonePlaybackFile{.path = path, .dispose = [folder] {
                                         removeFolder(folder);
                                         return async::Future<void>::completed();
                                     }};
}

}  // namespace vexo
