#include "vexo_calling_diagnostics/core/vexo_calling_file_diagnostics_store.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <utility>

#include "platform/async/background.h"
#include "platform/os/guarded_file.h"
#include "platform/text/text.h"
#include "vexo_calling_diagnostics/core/calling_diagnostic_file_record.h"

namespace vexo {
namespace {

class RealCallingLogFile final : public CallingLogFile {
public:
    RealCallingLogFile(QString folder, QString path) : folder_(std::move(folder)), file_(std::move(path)) {}

    void append(const QByteArray &line) override {
        if (!QFileInfo::exists(folder_)) {
            file_.close();
            if (!QDir().mkpath(folder_)) throw os::FileSystemError("Cannot create directory", folder_);
        }
        const QFileInfo current(file_.fileName());
        if (current.exists() && current.size() + line.size() > callingLogRotationSize) {
            file_.close();
            rotate();
        }
        if (!file_.isOpen() &&
            !file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            throw os::FileSystemError("Cannot open file", file_.fileName());
        }
        if (file_.write(line) != line.size()) {
            file_.close();
            throw os::FileSystemError("Cannot write to file", file_.fileName());
        }
    }

private:
    // A rename that fails stops the rotation and leaves the rest as it is.
    void rotate() {
        const QString path = file_.fileName();
        const auto numbered = [&path](int k) { return path + "." + QString::number(k); };
        if (QFileInfo::exists(numbered(4)) && !QFile::remove(numbered(4))) {
            throw os::FileSystemError("Cannot delete file", numbered(4));
        }
        for (int k = 3; k >= 1; --k) {
            if (QFileInfo::exists(numbered(k)) && !QFile::rename(numbered(k), numbered(k + 1))) {
                throw os::FileSystemError("Cannot rename file", numbered(k));
            }
        }
        if (QFileInfo::exists(path) && !QFile::rename(path, numbered(1))) {
            throw os::FileSystemError("Cannot rename file", path);
        }
    }

    QString folder_;
    QFile file_;
};

bool isKeptInAgentId(QChar c) {
    const auto u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' ||
           u == '_' || u == '-';
}

// Removes the files under folder last modified before limit. Links are neither followed nor
// removed: one pointing out of the folder must not take old files elsewhere with it.
void pruneOldFiles(const QString &folder, qint64 limitMillis) {
    QDirIterator entries(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo entry = entries.nextFileInfo();
        if (entry.isSymLink() || !entry.isFile()) continue;
        const auto modified = entry.lastModified();
        if (!modified.isValid()) throw os::FileSystemError("Cannot read modification time", entry.filePath());
        if (modified.toMSecsSinceEpoch() < limitMillis && !QFile::remove(entry.filePath())) {
            throw os::FileSystemError("Cannot delete file", entry.filePath());
        }
    }
}

}  // namespace

CallingLogFile::~CallingLogFile() = default;

std::shared_ptr<CallingLogFile> realCallingLogFile(QString folder, QString path) {
    return std::make_shared<RealCallingLogFile>(std::move(folder), std::move(path));
}

VexoCallingFileDiagnosticsStore::VexoCallingFileDiagnosticsStore(std::shared_ptr<CallingLogFile> file)
    : file_(std::move(file)) {}

void VexoCallingFileDiagnosticsStore::add(const CallingDiagnostic &diagnostic) {
    if (disposed_) return;
    QByteArray line = QByteArray::fromStdString(
        toFileRecord(diagnostic).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    line.append('\n');
    const qint64 size = line.size();
    if (*unwritten_ + size > unwrittenLimit) return;
    *unwritten_ += size;
    writes_
        .run([file = file_, unwritten = unwritten_, line = std::move(line), size] {
            return async::runInBackground([file, line] { file->append(line); })
                .whenComplete([unwritten, size] { *unwritten -= size; });
        })
        .ignore();
}

async::Future<void> VexoCallingFileDiagnosticsStore::dispose() {
    disposed_ = true;
    return writes_.idle();
}

QString callingLogFolderName(const QString &agentId) {
    QString name = text::trim(agentId);
    for (auto &c : name) {
        if (!isKeptInAgentId(c)) c = u'_';
    }
    if (!name.isEmpty() && name.count(u'.') == name.size()) name.fill(u'_');
    return name;
}

async::Future<std::shared_ptr<VexoCallingFileDiagnosticsStore>> openCallingFileDiagnosticsStore(
    QString agentId, QString settingsPath, std::optional<DateTime> now) {
    using Opened = std::shared_ptr<VexoCallingFileDiagnosticsStore>;
    const QString settings = text::trim(settingsPath);
    if (settings.isEmpty()) return async::Future<Opened>::completed(nullptr);
    const QString logs = QFileInfo(settings).dir().filePath(QStringLiteral("logs"));
    const QString name = callingLogFolderName(agentId);
    QString folder = name.isEmpty() ? logs : QDir(logs).filePath(name);
    QString path = QDir(folder).filePath(QStringLiteral("calling.jsonl"));
    const auto limit = now.value_or(async::Scheduler::current().now()).millisecondsSinceEpoch() -
                       std::chrono::milliseconds(callingLogRetention).count();
    // Only a failure of the file system means "no log"; anything else goes to the caller.
    return async::runInBackground([folder, limit] {
               try {
                   if (!QDir().mkpath(folder)) throw os::FileSystemError("Cannot create directory", folder);
                   pruneOldFiles(folder, limit);
                   return true;
               } catch (const os::FileSystemError &) {
                   return false;
               }
           })
        .then([folder, path](bool opened) -> Opened {
            if (!opened) return nullptr;
            return std::make_shared<VexoCallingFileDiagnosticsStore>(realCallingLogFile(folder, path));
        });
}

}  // namespace vexo
