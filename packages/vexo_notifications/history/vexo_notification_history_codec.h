#pragma once

// VexoNotificationHistoryCodec: the text of the notification history file and back.
//   - encode() writes one JSON object in the file's key order ("schemaVersion" 1, "agentId",
//     "notifications" newest first, each element's keys in field order), indented by two spaces;
//     absent values are null. The result is meant to be stored as UTF-8.
//   - decode() fails with FormatError when the text is not JSON, not an object, not schema 1, or
//     lacks the agent id or the list. An element that is not an object or breaks a field rule is
//     skipped, and the others load. Numbers with a fraction or an exponent are not integers, and
//     colours are integers from 0 to 4294967295.
// Pure functions, safe from any thread.
//
//     const QString text = VexoNotificationHistoryCodec::encode({agentId, snapshot.notifications()});
//     const VexoNotificationHistoryDocument document = VexoNotificationHistoryCodec::decode(text);

#include <QString>
#include <vector>

#include "vexo_notifications/contracts/vexo_notification.h"

namespace vexo {

struct VexoNotificationHistoryDocument {
    QString agentId;
    std::vector<VexoNotification> notifications;
    friend bool operator==(const VexoNotificationHistoryDocument &,
                           const VexoNotificationHistoryDocument &) = default;
};

class VexoNotificationHistoryCodec {
public:
    static QString encode(const VexoNotificationHistoryDocument &document);
    static VexoNotificationHistoryDocument decode(const QString &text);
};

}  // namespace vexo
