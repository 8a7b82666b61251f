#include "vexo_calling/sip_engine/transport/tls_key_log.h"

#include <QFile>
#include <QRegularExpression>

#include "platform/async/scheduler.h"

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace vexo {
namespace {

bool isAbsoluteWindowsPath(const QString &value) {
    if (value.startsWith(QLatin1String("\\\\"))) return true;
    return value.size() >= 3 && value[0].isLetter() && value[0].unicode() < 0x80 &&
           value[1] == QLatin1Char(':') && (value[2] == QLatin1Char('\\') || value[2] == QLatin1Char('/'));
}

bool isNssLine(const QString &line) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Z][A-Z0-9_]* [0-9a-fA-F]+ [0-9a-fA-F]+$"));
    return pattern.match(line).hasMatch();
}

// The file is held open for one write run only.
class AppendFile {
public:
    explicit AppendFile(const QString &path) {
#ifdef Q_OS_WIN
        file_.setFileName(path);
        ok_ = file_.open(QIODevice::WriteOnly | QIODevice::Append);
#else
        // The log holds session secrets: a file it creates is for its owner alone.
        fd_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        ok_ = fd_ >= 0;
#endif
    }

    bool ok() const {
        return ok_;
    }

    std::optional<qint64> size() {
#ifdef Q_OS_WIN
        return file_.size();
#else
        struct stat status {};
        if (::fstat(fd_, &status) != 0) return std::nullopt;
        return qint64(status.st_size);
#endif
    }

    bool write(const QByteArray &bytes) {
#ifdef Q_OS_WIN
        return file_.write(bytes) == bytes.size() && file_.flush();
#else
        const char *data = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            const auto written = ::write(fd_, data, size_t(left));
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return false;
            data += written;
            left -= written;
        }
        return true;
#endif
    }

    bool close() {
        if (!ok_) return true;
        ok_ = false;
#ifdef Q_OS_WIN
        file_.close();
        return file_.error() == QFileDevice::NoError;
#else
        return ::close(std::exchange(fd_, -1)) == 0;
#endif
    }

    ~AppendFile() {
        close();
    }

private:
    bool ok_ = false;
#ifdef Q_OS_WIN
    QFile file_;
#else
    int fd_ = -1;
#endif
};

}  // namespace

std::optional<QString> SipTlsKeyLog::resolveFile(const QString &value) {
#ifdef Q_OS_WIN
    return resolveFile(value, true);
#else
    return resolveFile(value, false);
#endif
}

std::optional<QString> SipTlsKeyLog::resolveFile(const QString &value, bool windowsPaths) {
    if (value.isEmpty() || value.contains(QChar(0))) return std::nullopt;
    const bool absolute = windowsPaths ? isAbsoluteWindowsPath(value) : value.startsWith(QLatin1Char('/'));
    if (!absolute) return std::nullopt;
    return value;
}

void SipTlsKeyLog::add(const QString &line) {
    if (!isActive()) return;
    if (line.size() > maxLineLength) return disable();
    const QString trimmed = line.trimmed();
    if (!isNssLine(trimmed)) return;
    const QString entry = trimmed + QLatin1Char('\n');
    if (pendingLength_ + entry.size() > maxPendingLength) return disable();
    pending_.append(entry);
    pendingLength_ += entry.size();
    if (!writing_) startWriter();
}

void SipTlsKeyLog::startWriter() {
    writing_ = true;
    async::Scheduler::current().postMicrotask([this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.lock()) drain();
    });
}

void SipTlsKeyLog::disable() {
    disabled_ = true;
    pending_.clear();
    pendingLength_ = 0;
}

void SipTlsKeyLog::drain() {
    if (!disabled_ && !pending_.isEmpty()) {
        AppendFile file(*file_);
        const std::optional<qint64> size = file.ok() ? file.size() : std::nullopt;
        if (!size) disable();  // nothing is written below once disabled
        qint64 length = size.value_or(0);
        while (!pending_.isEmpty() && !disabled_) {
            const QString text = pending_.join(QString());
            pending_.clear();
            pendingLength_ = 0;
            if (length + text.size() > maxFileSize) {
                disable();
                break;
            }
            if (!file.write(text.toUtf8())) {
                disable();
                break;
            }
            length += text.size();
        }
        if (!file.close()) disable();
    }
    writing_ = false;
    if (!pending_.isEmpty() && !disabled_) startWriter();
}

SipTlsKeyLog &processSipTlsKeyLog() {
    static SipTlsKeyLog log(SipTlsKeyLog::resolveFile(qEnvironmentVariable("VEXO_TLS_KEY_LOG_FILE")));
    return log;
}

}  // namespace vexo
