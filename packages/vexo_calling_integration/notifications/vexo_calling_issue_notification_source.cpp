#include "vexo_calling_integration/notifications/vexo_calling_issue_notification_source.h"

namespace vexo {

VexoNotificationSource notificationSource(const VexoCallingIssue &issue) {
    if (issue.failure.kind() == CallingFailureKind::media) return VexoNotificationSource::sipMedia;
    switch (issue.source) {
        case VexoCallingIssueSource::calling:
        case VexoCallingIssueSource::registration:
        case VexoCallingIssueSource::signaling:
            return VexoNotificationSource::sip;
        case VexoCallingIssueSource::integration:
            break;
    }
    return VexoNotificationSource::other;
}

}  // namespace vexo
