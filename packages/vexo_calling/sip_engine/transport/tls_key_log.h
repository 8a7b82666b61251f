#pragma once

// The opt-in TLS key log of the SIP worker's wss connections. When VEXO_TLS_KEY_LOG_FILE names an
// absolute path, every NSS key-log line of those connections ("CLIENT_TRAFFIC_SECRET_0 <random>
// <secret>") is appended to that file, so that a captured trace can be decrypted. Nothing is logged
// otherwise, nothing is ever reported, and any fault switches the log off for good: a line longer
// than 4096 characters, more than 65536 characters waiting, a file that would pass 16 MiB, or an
// input/output error. A file the log creates is readable and writable by its owner only.
//
//     SipTlsKeyLog &log = processSipTlsKeyLog();   // first use reads the environment
//     log.add(line);                               // from OpenSSL's key-log callback
//
// Use it on the worker's event loop only: lines are queued and written by one write run at a
// time, posted as a microtask on the current scheduler, so the lines of one loop turn go out in
// one piece.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace vexo {

class SipTlsKeyLog {
public:
    static constexpr qsizetype maxLineLength = 4096;
    static constexpr qsizetype maxPendingLength = 65536;
    static constexpr qint64 maxFileSize = 16 * 1024 * 1024;

    // No file: the log is off.
    explicit SipTlsKeyLog(std::optional<QString> file) : file_(std::move(file)) {}
    SipTlsKeyLog(const SipTlsKeyLog &) = delete;
    SipTlsKeyLog &operator=(const SipTlsKeyLog &) = delete;

    // The file named by an environment value: none when it is empty, holds a NUL, or is not an
    // absolute path (on Windows: a UNC path or a drive letter with a colon and a slash or backslash).
    static std::optional<QString> resolveFile(const QString &value);
    static std::optional<QString> resolveFile(const QString &value, bool windowsPaths);

    const std::optional<QString> &file() const { return file_; }
    bool isDisabled() const { return disabled_; }
    // A file is set and the log has not been switched off.
    bool isActive() const { return file_.has_value() && !disabled_; }

    void add(const QString &line);

private:
    void startWriter();
    void disable();
    void drain();

    std::optional<QString> file_;
    QStringList pending_;
    qsizetype pendingLength_ = 0;
    bool disabled_ = false;
    bool writing_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>();  // a pending write run checks it
};

// The worker's one key log, made from VEXO_TLS_KEY_LOG_FILE at first use.
SipTlsKeyLog &processSipTlsKeyLog();

}  // namespace vexo
