#pragma once

// The documents the history file writer writes, built the same way by the writer and by the test
// that kills it: 2,000 entries whose texts name the variant. The test asks each round for the
// variant that is not on disk, so every write changes the file.

#include <QString>

#include "vexo_notifications/history/vexo_notification_history_codec.h"

namespace vexo::testing {

inline QString historyKillDocument(int variant) {
    VexoNotificationHistoryDocument document{QStringLiteral("agent-kill"), {}};
    const DateTime start = DateTime::utc(2026, 1, 1).toLocal();
    for (int entry = 0; entry < 2000; ++entry) {
        const DateTime at = start.add(std::chrono::seconds(variant * 2000 + entry));
        document.notifications.push_back(VexoNotification({
            .id = QStringLiteral("%1-%2").arg(at.microsecondsSinceEpoch()).arg(entry + 1),
            .code = QStringLiteral("kill.round"),
            .title = QStringLiteral("Вариант %1").arg(variant),
            .severity = VexoNotificationSeverity::warning,
            .source = VexoNotificationSource::sip,
            .message = QStringLiteral("variant %1, entry %2: the line went away").arg(variant).arg(entry),
            .operation = QStringLiteral("sip.register"),
            .occurredAt = at,
            .lastOccurredAt = at,
            .details = {{QStringLiteral("variant"), QString::number(variant)}},
        }));
    }
    return VexoNotificationHistoryCodec::encode(document);
}

}  // namespace vexo::testing
