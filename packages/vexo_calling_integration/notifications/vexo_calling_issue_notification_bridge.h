#pragma once

// Raises an in-app notification for each issue the calling controller reports, leaving out what
// the operator need not hear about:
//   - a hold canceled by a newer request ("call.hold_canceled" of kind canceled);
//   - a calling failure of an outgoing call that ended without ever connecting (its card says it);
//   - a failed follow-up of a transfer ("integration.transfer_follow_up_failed");
//   - recoverable registration and signalling failures, which recover by themselves;
//   - repeats of the same code, message and kind within 300 ms of the one published (repeats
//     dropped do not extend the window).
// Times come from the scheduler's monotonic clock. UI thread only; dispose() ends the subscription.
//
//     VexoCallingIssueNotificationBridge bridge(center, controller, scheduler);
//     bridge.report(issue);   // the calling session's own issues go the same way

#include <QString>
#include <unordered_map>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/async/scheduler.h"
#include "vexo_calling_integration/controller/vexo_calling_controller_events.h"
#include "vexo_notifications/contracts/vexo_notification_draft.h"
#include "vexo_notifications/contracts/vexo_notification_sink.h"

namespace vexo {

class VexoCallingIssueNotificationBridge {
public:
    static constexpr async::Duration duplicateWindow = std::chrono::milliseconds(300);

    // Listens to the controller's issues from now on; sink, controller and scheduler must outlive it.
    VexoCallingIssueNotificationBridge(VexoNotificationSink &sink,
                                       const VexoCallingControllerEvents &controller,
                                       async::Scheduler &scheduler);
    VexoCallingIssueNotificationBridge(const VexoCallingIssueNotificationBridge &) = delete;
    VexoCallingIssueNotificationBridge &operator=(const VexoCallingIssueNotificationBridge &) = delete;

    void report(const VexoCallingIssue &issue);
    async::Future<void> dispose();

    // The notification of one issue: its code and message, the source's name as the operation, the
    // call as correlation, and the failure's kind and recoverable flag ahead of its own details
    // (which may correct either in place).
    static VexoNotificationDraft draftFor(const VexoCallingIssue &issue);

private:
    bool isIgnored(const VexoCallingIssue &issue) const;

    VexoNotificationSink &sink_;
    const VexoCallingControllerEvents &controller_;
    async::Scheduler &scheduler_;
    std::unordered_map<QString, async::Duration> publishedAt_;
    bool disposed_ = false;
    async::Lifetime lifetime_;
};

}  // namespace vexo
