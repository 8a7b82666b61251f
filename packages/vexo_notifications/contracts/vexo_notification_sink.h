#pragma once

// How every producer holds the notification centre: it hands over a draft and gets back the
// notification the draft became (a new one, or a repeat merged into an earlier one). Called on the
// UI thread, like everything that raises notifications.
//
//     void SettingsSaver::reportFailure(const QString &text) {
//         sink_.add(VexoNotificationDraft::error(u"settings.save_failed"_s, text, u"settings.save"_s,
//                                                VexoNotificationSource::other));
//     }

#include "vexo_notifications/contracts/vexo_notification.h"
#include "vexo_notifications/contracts/vexo_notification_draft.h"

namespace vexo {

class VexoNotificationSink {
public:
    virtual ~VexoNotificationSink() = default;
    virtual VexoNotification add(const VexoNotificationDraft &draft) = 0;
};

}  // namespace vexo
