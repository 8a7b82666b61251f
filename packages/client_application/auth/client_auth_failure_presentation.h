#pragma once

// How a sign-in failure reads: the error becomes a notification draft by its kind (a rejected
// input, refused credentials, no workspace, a profile, calling or configuration failure, anything
// else), the notification catalog gives its message, and the details, when the draft allows them,
// are the redacted technical lines of describeNotificationDraft. Pure functions.
//
//     const auto shown = resolveApplicationAuthFailurePresentation(
//         u"auth.sign_in_failed"_s, error, u"Не удалось выполнить вход."_s);
//     label->setText(shown.message);

#include <exception>

#include "client_application/auth/client_auth_snapshot.h"
#include "vexo_notifications/contracts/vexo_notification_draft.h"

namespace vexo {

struct AuthFailureDraft {
    VexoNotificationDraft draft;
    bool showDetails = false;
};

AuthFailureDraft buildAuthFailureDraft(const QString &code, std::exception_ptr error, const QString &fallbackMessage);

ClientAuthFailurePresentation resolveApplicationAuthFailurePresentation(const QString &code, std::exception_ptr error,
                                                                        const QString &fallbackMessage);

// Line-feed separated: code, source, operation, SIP status, category, retryability, reason, the other
// details, and the error's type when there is no reason.
QString describeNotificationDraft(const VexoNotificationDraft &draft, std::exception_ptr error);

}  // namespace vexo
