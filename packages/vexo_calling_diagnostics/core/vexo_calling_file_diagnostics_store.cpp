#include "vexo_calling_diagnostics/core/vexo_calling_file_diagnostics_store.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <variant>

#include "platform/async/background.h"
#include "platform/os/guarded_file.h"
#include "platform/text/text.h"
#include "vexo_calling_diagnostics/core/calling_diagnostic_file_record.h"

namespace vexo {
namespace {

class RealCallingLogFile final : public CallingLogFile {
public:
    RealCallingLogFile(QString folder, QString path) : folder_(std::move(folder)), path_(std::move(path)) {}

    void append(const QByteArray &line) override {
        // Made on the first line, so that the file object lives on the thread that writes.
        if (!file_) file_.emplace(path_);
        if (!QFileInfo::exists(folder_)) {
            file_->close();
            if (!QDir().mkpath(folder_)) throw os::FileSystemError("Cannot create directory", folder_);
        }
        const QFileInfo current(path_);
        if (current.exists() && current.size() + line.size() > callingLogRotationSize) {
            file_->close();
            rotate();
        }
        if (!file_->isOpen() &&
            !file_->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            throw os::FileSystemError("Cannot open file", path_);
        }
        if (file_->write(line) != line.size()) {
            file_->close();
            throw os::FileSystemError("Cannot write to file", path_);
        }
    }

private:
    // A rename that fails stops the rotation and leaves the rest as it is.
    void rotate() {
        const QString path = path_;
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
    QString path_;
    std::optional<QFile> file_;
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

// The store's one writer: a thread that takes the lines in order until the store goes, and owns
// the log file, which it destroys when it ends. What it tells the store's thread goes through the
// scheduler's link and holds no object of that thread.
class VexoCallingFileDiagnosticsStore::Writer {
public:
    explicit Writer(std::shared_ptr<CallingLogFile> file)
        : thread_([this, file = std::move(file)]() mutable { run(std::move(file)); }) {}
    ~Writer() {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    void push(QByteArray line) {
        unwritten_ += line.size();
        {
            std::lock_guard lock(mutex_);
            queue_.emplace_back(std::move(line));
        }
        wake_.notify_one();
    }
    // `done` runs on the scheduler of `link` once every line pushed before is written.
    void afterQueued(std::shared_ptr<async::detail::SchedulerLink> link, async::Callback done) {
        {
            std::lock_guard lock(mutex_);
            queue_.emplace_back(Marker{std::move(link), std::move(done)});
        }
        wake_.notify_one();
    }
    qint64 unwritten() const { return unwritten_; }

private:
    struct Marker {
        std::shared_ptr<async::detail::SchedulerLink> link;
        async::Callback done;
    };
    using Item = std::variant<QByteArray, Marker>;

    void run(std::shared_ptr<CallingLogFile> file) {
        for (;;) {
            Item item;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });
                if (queue_.empty()) break;
                item = std::move(queue_.front());
                queue_.pop_front();
            }
            if (auto *line = std::get_if<QByteArray>(&item)) {
                try {
                    file->append(*line);
                } catch (...) {
                    // The line is lost; the next one is tried again.
                }
                unwritten_ -= line->size();
            } else {
                auto &marker = std::get<Marker>(item);
                marker.link->post(std::move(marker.done));
            }
        }
        file.reset();  // the file object ends on this thread
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Item> queue_;
    bool ending_ = false;
    std::atomic<qint64> unwritten_ = 0;
    std::thread thread_;  // last: it starts when everything it uses is made
};

VexoCallingFileDiagnosticsStore::VexoCallingFileDiagnosticsStore(std::shared_ptr<CallingLogFile> file)
    : writer_(std::make_unique<Writer>(std::move(file))) {}

VexoCallingFileDiagnosticsStore::~VexoCallingFileDiagnosticsStore() {
    writer_.reset();  // writes what is queued
    if (disposal_ && !disposal_->isCompleted()) disposal_->complete();
}

qint64 VexoCallingFileDiagnosticsStore::unwrittenBytes() const {
    return writer_->unwritten();
}

void VexoCallingFileDiagnosticsStore::add(const CallingDiagnostic &diagnostic) {
    if (disposed_) return;
    QByteArray line = QByteArray::fromStdString(
        toFileRecord(diagnostic).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    line.append('\n');
    if (writer_->unwritten() + line.size() > unwrittenLimit) return;
    writer_->push(std::move(line));
}

async::Future<void> VexoCallingFileDiagnosticsStore::dispose() {
    if (disposal_) return disposal_->future();
    disposed_ = true;
    disposal_ = std::make_shared<async::Completer<void>>();
    std::weak_ptr<async::Completer<void>> disposal = disposal_;
    writer_->afterQueued(async::Scheduler::current().link(), [disposal] {
        if (auto completer = disposal.lock(); completer && !completer->isCompleted()) completer->complete();
    });
    return disposal_->future();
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
