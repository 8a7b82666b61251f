#pragma once

// The program's one list of notifications, newest first, and the sink every producer raises them
// through. Each accepted draft is cleaned of secrets, given its title and message by the catalog,
// and merged into the newest entry when it repeats that entry within one second; otherwise it
// becomes a new entry at the front. The list has no limit: entries stay until clear().
//
// Every change replaces the snapshot whole and then announces itself, both synchronously: the
// listeners of snapshots() and events() run inside the operation, before it returns, and an event
// listener that reads snapshot() sees the change. A listener that throws is reported to the
// scheduler's uncaught-error handler; the operation still completes. A snapshot a listener keeps
// never changes afterwards. Operations that change nothing (reading an unknown or read entry,
// marking all read when nothing is unread, clearing an empty list) publish nothing.
//
//     VexoNotificationCenter center(scheduler);   // its now() is the time of an undated draft
//     auto subscription = center.events().listen([&](const VexoNotificationEvent &event) { ... });
//     const VexoNotification shown = center.add(draft);
//     center.markRead(shown.id());
//
// Single-threaded: use it on the scheduler's thread only. After dispose() every operation that
// changes the list throws StateError "VexoNotificationCenter has been disposed."; the readers stay.

#include <QString>
#include <vector>

#include "platform/async/scheduler.h"
#include "platform/async/stream.h"
#include "vexo_client_contracts/vexo_client_failure.h"
#include "vexo_notifications/contracts/vexo_notification.h"
#include "vexo_notifications/contracts/vexo_notification_draft.h"
#include "vexo_notifications/contracts/vexo_notification_event.h"
#include "vexo_notifications/contracts/vexo_notification_sink.h"
#include "vexo_notifications/contracts/vexo_notification_snapshot.h"

namespace vexo {

class VexoNotificationCenter final : public VexoNotificationSink {
public:
    // Repeats at most this far apart (either way) merge into one entry.
    static constexpr async::Duration aggregationWindow = std::chrono::seconds(1);

    explicit VexoNotificationCenter(async::Scheduler &scheduler);
    VexoNotificationCenter(const VexoNotificationCenter &) = delete;
    VexoNotificationCenter &operator=(const VexoNotificationCenter &) = delete;

    // The notification the draft became: a new entry, or the newest one with the repeat merged in.
    VexoNotification add(const VexoNotificationDraft &draft) override;
    void markRead(const QString &id);
    void markAllRead();
    void clear();
    // Installs a list read back from elsewhere, one entry per id (the last given wins), newest
    // first by lastOccurredAt and then occurredAt. Publishes the snapshot but no event.
    void replaceAll(const std::vector<VexoNotification> &notifications);
    // Ends both streams; later calls do nothing.
    void dispose();

    // The error notification of a failure reported by a repository, gateway or monitor: its source
    // text decides the notification's source, and the failure's facts become the details.
    VexoNotification publishVexoClientFailure(const VexoClientFailure &failure);

    const VexoNotificationSnapshot &snapshot() const { return snapshot_; }
    // Every replacement of the snapshot, even by an equal one.
    async::Stream<VexoNotificationSnapshot> snapshots() const { return snapshots_.stream(); }
    async::Stream<VexoNotificationEvent> events() const { return events_.stream(); }

private:
    void checkNotDisposed() const;
    void publish(std::vector<VexoNotification> notifications);

    async::Scheduler &scheduler_;
    VexoNotificationSnapshot snapshot_;
    async::StreamController<VexoNotificationSnapshot> snapshots_;
    async::StreamController<VexoNotificationEvent> events_;
    qint64 runningNumber_ = 0;
    bool disposed_ = false;
};

}  // namespace vexo
