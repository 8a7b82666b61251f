#pragma once

// The texts and notices the workspace host of a signed-in session raises on its own: why an idle
// session ended, an operator's answer to a supervisor's status change, an update refused during
// calls, and the reason it gives when it asks calling to end the session.
//
//     formatInactivityDuration(3660s);                      // "1 ч. 1 мин."
//     center.add(inactivityNoticeDraft(true, session.idleTimeout));

#include <QString>
#include <optional>

#include "platform/time/date_time.h"
#include "vexo_client_contracts/monitoring/presence_recovery.h"
#include "vexo_client_contracts/vexo_client_failure.h"
#include "vexo_notifications/contracts/vexo_notification_draft.h"

namespace vexo {

// Whole seconds below a minute, whole minutes below an hour, then hours and the minutes left.
QString formatInactivityDuration(Duration duration);

// Raised before an idle session is signed out (and, with closeApp, the window closed).
VexoNotificationDraft inactivityNoticeDraft(bool closeApp, Duration idleTimeout);

// «name» [id] when the directory knows a name, «id» otherwise.
QString acknowledgementOperatorLabel(const QString &userId, const std::optional<QString> &fullName);
// The operator's answer as shown: trimmed, at most 160 characters and an ellipsis.
QString acknowledgementAnswerText(const QString &answer);
VexoNotificationDraft acknowledgementNoticeDraft(const QString &label, const QString &answer,
                                                 const QString &requestId);

VexoNotificationDraft updateCallsActiveDraft();

// The notice of one presence recovery event of the API session of `generation`: one when an
// episode starts and one when it ends (recovered or exhausted); none for an attempt in between.
std::optional<VexoNotificationDraft> presenceRecoveryNoticeDraft(qint64 generation,
                                                                 const PresenceRecoveryEvent &event);

// A status choice kept until the next SIP registration is confirmed, after `failure`.
VexoNotificationDraft operatorStatusSyncPendingDraft(const VexoClientFailure &failure);

// A configuration taken from the stored snapshot of `revision` because its source failed.
VexoNotificationDraft configurationFallbackDraft(qint64 revision, const std::optional<QString> &error,
                                                 const std::optional<QString> &stackTrace);

// What the host tells calling when a mandatory status could not be kept.
QString mandatoryOperatorStatusLogoutReason(const QString &ownerName, const QString &failureCode);

}  // namespace vexo
