#pragma once

// The Russian title and message a notification is shown with, chosen from the draft's code, source,
// severity, operation and the details "kind" and "statusCode". The test notifications come first,
// then the exact codes, then the rules by suffix, prefix, source and kind in their fixed order, and
// last the fallback by severity and source; the first that matches decides. The code is matched
// trimmed and lower-cased; where the catalog passes the producer's text through, the draft's trimmed
// message is shown unless it is empty.
//
//     VexoNotificationCatalog::resolvePresentation(
//         VexoNotificationDraft::error(u"call.invalid_dtmf"_s, u"bad digit"_s, u"call.dtmf"_s,
//                                      VexoNotificationSource::sip));
//     // {"Некорректный DTMF", "Допустимы цифры 0-9, символы *, # и буквы A-D."}
//
// A pure function of the draft, safe from any thread. It expects a redacted draft: it shows
// whatever text it passes through as it stands.

#include "vexo_notifications/contracts/vexo_notification_draft.h"
#include "vexo_notifications/contracts/vexo_notification_presentation.h"

namespace vexo {

class VexoNotificationCatalog {
public:
    static VexoNotificationPresentation resolvePresentation(const VexoNotificationDraft &draft);
};

}  // namespace vexo
