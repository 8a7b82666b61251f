#pragma once

// Which side of the system a calling issue is blamed on in the notification list: a media failure
// is SIP/MEDIA whoever raised it; otherwise the calling, registration and signalling sides are SIP
// and the controller's own steps are the application's.
//
//     notificationSource(issue);   // VexoNotificationSource::sip

#include "vexo_calling_integration/controller/vexo_calling_issue.h"
#include "vexo_notifications/contracts/vexo_notification_enums.h"

namespace vexo {

VexoNotificationSource notificationSource(const VexoCallingIssue &issue);

}  // namespace vexo
