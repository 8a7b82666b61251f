#pragma once

// The plain-text report of a list of notifications that the panel copies to the clipboard: a header
// headed "VEXO NOTIFICATIONS LOG", then one numbered block per notification in the order given,
// without a line feed at the end. The time of "Generated at" is the caller's, read from its
// scheduler, so a report is a pure function of its inputs.
//
//     const QString report = VexoNotificationReportFormatter::format(snapshot.notifications(),
//     scheduler.now());
//
// Pure functions, safe from any thread.

#include <QString>
#include <vector>

#include "platform/time/date_time.h"
#include "vexo_notifications/contracts/vexo_notification.h"

namespace vexo {

class VexoNotificationReportFormatter {
public:
    // `generatedAt` is written as a local time.
    static QString format(const std::vector<VexoNotification> &notifications, const DateTime &generatedAt);
};

}  // namespace vexo
