#include "vexo_notifications/history/vexo_notification_history_storage.h"

#include <QDir>
#include <QFileInfo>

#include "platform/async/background.h"
#include "platform/os/guarded_file.h"

namespace vexo {

namespace {

class FileVexoNotificationHistoryStorage : public VexoNotificationHistoryStorage {
public:
    explicit FileVexoNotificationHistoryStorage(QString path) : file_(std::move(path)) {}

    async::Future<std::optional<QString>> read() override {
        return async::runInBackground([file = file_]() -> std::optional<QString> {
            auto bytes = file.read();
            if (!bytes) return std::nullopt;
            return QString::fromUtf8(*bytes);
        });
    }

    async::Future<void> write(QString text) override {
        // The text is encoded here, on the caller's thread, so the worker owns its bytes outright.
        return async::runInBackground([file = file_, bytes = text.toUtf8()] { file.write(bytes); });
    }

private:
    os::GuardedFile file_;
};

bool isKeptInFileName(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'.' ||
           u == u'_' || u == u'-';
}

}  // namespace

VexoNotificationHistoryStorage::~VexoNotificationHistoryStorage() = default;

async::Future<std::optional<QString>> MemoryVexoNotificationHistoryStorage::read() {
    return async::Future<std::optional<QString>>::completed(text_);
}

async::Future<void> MemoryVexoNotificationHistoryStorage::write(QString text) {
    text_ = std::move(text);
    return async::Future<void>::completed();
}

QString notificationHistoryFileName(const QString &agentId) {
    QString sanitised = agentId.trimmed();
    for (QChar &c : sanitised) {
        if (!isKeptInFileName(c)) c = u'_';
    }
    return QStringLiteral("client_notifications.") + sanitised + QStringLiteral(".json");
}

async::Future<std::shared_ptr<VexoNotificationHistoryStorage>> createVexoNotificationHistoryStorage(
    QString agentId, std::optional<QString> settingsPath) {
    using Result = std::shared_ptr<VexoNotificationHistoryStorage>;
    const QString trimmed = settingsPath ? settingsPath->trimmed() : QString();
    if (trimmed.isEmpty()) {
        return async::Future<Result>::completed(
            Result(std::make_shared<MemoryVexoNotificationHistoryStorage>()));
    }
    // Joined with the platform's separator: a fixed backslash would, on Linux, name a file in the
    // parent folder whose name begins with the settings folder's.
    const QString path = QDir(QFileInfo(trimmed).path()).filePath(notificationHistoryFileName(agentId));
    return async::Future<Result>::completed(
        Result(std::make_shared<FileVexoNotificationHistoryStorage>(path)));
}

}  // namespace vexo
