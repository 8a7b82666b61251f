#pragma once

// VexoNotificationHistoryStorage: where the notification history text is kept between runs.
//   - read() gives the stored text, or none when nothing is stored; write() replaces it whole.
//   - The file storage replaces the file so that a write cut off at any moment leaves the previous
//     text or the new one (see os::GuardedFile); its work runs off the calling thread, and its
//     futures complete on the caller's scheduler.
//   - The memory storage keeps the last text written; it stands in when no settings path is known.
// Use a storage on the thread it was made on; let one write finish before the next starts.
//
//     auto storage = co_await createVexoNotificationHistoryStorage(agentId, settingsPath);
//     co_await storage->write(text);
//     std::optional<QString> again = co_await storage->read();

#include <QString>
#include <memory>
#include <optional>

#include "platform/async/future.h"

namespace vexo {

class VexoNotificationHistoryStorage {
public:
    virtual ~VexoNotificationHistoryStorage();
    virtual async::Future<std::optional<QString>> read() = 0;
    virtual async::Future<void> write(QString text) = 0;
};

class MemoryVexoNotificationHistoryStorage : public VexoNotificationHistoryStorage {
public:
    async::Future<std::optional<QString>> read() override;
    async::Future<void> write(QString text) override;

private:
    std::optional<QString> text_;
};

// The name of the history file of one agent id: "client_notifications." + the trimmed id with every
// character outside A-Z, a-z, 0-9, ".", "_" and "-" replaced by "_" + ".json".
QString notificationHistoryFileName(const QString &agentId);

// A memory storage when the settings path is none or blank; otherwise the file storage of the
// agent's history file in the folder of the settings file.
async::Future<std::shared_ptr<VexoNotificationHistoryStorage>> createVexoNotificationHistoryStorage(
    QString agentId, std::optional<QString> settingsPath);

}  // namespace vexo
