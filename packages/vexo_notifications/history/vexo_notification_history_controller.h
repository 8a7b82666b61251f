#pragma once

// VexoNotificationHistoryController: keeps the centre's list in the history storage across runs.
//   - start() loads the stored entries of this agent id whose last occurrence is at most three
//     days old, cleans them of secrets with the redactor's rules (a file may predate a rule, or be
//     edited by hand), installs them under the centre's current entries (the centre's version of an
//     id wins), then writes after every change of the centre. A damaged file goes to the error
//     callback and is overwritten by the next write; a file of another agent id is overwritten
//     without a report.
//   - A change requests a write; the write runs after one zero-length yield and takes the list of
//     that moment, so a burst of changes costs at most two writes. A failed write goes to the
//     error callback; there is no retry, the next change writes again.
//   - flush() completes when no write is running; close() stops listening and writes the final
//     state once. start() after close() fails with StateError.
// Use it on its scheduler's thread; the storage does the file work elsewhere.
//
//     VexoNotificationHistoryController history(agentId, center, onError, storage, scheduler);
//     co_await history.start();
//     co_await history.close();

#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/async/scheduler.h"
#include "platform/async/stream.h"
#include "vexo_notifications/center/vexo_notification_center.h"
#include "vexo_notifications/history/vexo_notification_history_storage.h"

namespace vexo {

class VexoNotificationHistoryController {
public:
    using ErrorCallback = std::function<void(std::exception_ptr error, const QString &stackTrace)>;

    static constexpr std::chrono::seconds retention{259'200};

    // Throws ArgumentError "Must not be empty." for "agentId" when the trimmed agent id is empty.
    VexoNotificationHistoryController(QString agentId, VexoNotificationCenter &center, ErrorCallback onError,
                                      std::shared_ptr<VexoNotificationHistoryStorage> storage,
                                      async::Scheduler &scheduler);
    VexoNotificationHistoryController(const VexoNotificationHistoryController &) = delete;
    VexoNotificationHistoryController &operator=(const VexoNotificationHistoryController &) = delete;

    const QString &agentId() const { return agentId_; }

    async::Future<void> start();
    void save(bool allowClosed = false);
    async::Future<void> flush();
    async::Future<void> close();

private:
    enum class State { created, started, closed };

    async::Future<void> runWriteLoop();
    void report(std::exception_ptr error) const;

    QString agentId_;
    VexoNotificationCenter &center_;
    ErrorCallback onError_;
    std::shared_ptr<VexoNotificationHistoryStorage> storage_;
    async::Scheduler &scheduler_;
    State state_ = State::created;
    quint64 requested_ = 0;
    quint64 written_ = 0;
    bool writing_ = false;
    std::vector<async::Completer<void>> flushWaiters_;
    std::optional<async::StreamSubscription> events_;
    async::Alive alive_;
};

}  // namespace vexo
