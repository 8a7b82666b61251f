#pragma once

// One notification as the centre keeps it. Only the centre builds these (from drafts) and the
// history reads them back; producers hand drafts to a VexoNotificationSink instead. An immutable
// value: marking it read or merging a repeat into it yields a copy.
//
//     const VexoNotification read = notification.copyWith(true);
//     const VexoNotification again = notification.copyWith(false, {.lastOccurredAt = now,
//                                                                  .occurrenceCount =
//                                                                  notification.occurrenceCount() + 1});

#include <QString>
#include <optional>

#include "platform/time/date_time.h"
#include "vexo_notifications/contracts/vexo_notification_details.h"
#include "vexo_notifications/contracts/vexo_notification_enums.h"
#include "vexo_notifications/contracts/vexo_notification_message_accent.h"

namespace vexo {

// Every field of a notification, in the order of the history file's keys.
struct VexoNotificationFields {
    // Unique within the centre: the occurrence time in microseconds since the epoch, "-", and the
    // centre's running number.
    QString id = {};
    QString code = {};
    QString title = {};
    VexoNotificationSeverity severity = VexoNotificationSeverity::information;
    VexoNotificationSource source = VexoNotificationSource::other;
    QString message = {};
    std::optional<QString> operation = {};
    // The latest one: a merged repeat that has one replaces it.
    std::optional<QString> correlationId = {};
    std::optional<QString> aggregationKey = {};
    std::optional<QString> stackTrace = {};
    // The first occurrence, and the latest (the same for a new notification).
    DateTime occurredAt = {};
    DateTime lastOccurredAt = {};
    // How many drafts were merged into it, at least 1.
    int occurrenceCount = 1;
    bool isRead = false;
    std::optional<VexoNotificationMessageAccent> messageAccent = {};
    // 32-bit ARGB; nothing in the centre sets it, it is only carried along.
    std::optional<quint32> messageMarkerColor = {};
    VexoNotificationDetails details = {};

    friend bool operator==(const VexoNotificationFields &, const VexoNotificationFields &) = default;
};

// What a copy changes besides isRead; a field left out keeps the current value.
struct VexoNotificationChanges {
    std::optional<DateTime> lastOccurredAt = {};
    std::optional<int> occurrenceCount = {};
    std::optional<QString> correlationId = {};
};

class VexoNotification {
public:
    explicit VexoNotification(VexoNotificationFields fields) : fields_(std::move(fields)) {}

    const QString &id() const { return fields_.id; }
    const QString &code() const { return fields_.code; }
    const QString &title() const { return fields_.title; }
    VexoNotificationSeverity severity() const { return fields_.severity; }
    VexoNotificationSource source() const { return fields_.source; }
    const QString &message() const { return fields_.message; }
    const std::optional<QString> &operation() const { return fields_.operation; }
    const std::optional<QString> &correlationId() const { return fields_.correlationId; }
    const std::optional<QString> &aggregationKey() const { return fields_.aggregationKey; }
    const std::optional<QString> &stackTrace() const { return fields_.stackTrace; }
    const DateTime &occurredAt() const { return fields_.occurredAt; }
    const DateTime &lastOccurredAt() const { return fields_.lastOccurredAt; }
    int occurrenceCount() const { return fields_.occurrenceCount; }
    bool isRead() const { return fields_.isRead; }
    const std::optional<VexoNotificationMessageAccent> &messageAccent() const {
        return fields_.messageAccent;
    }
    const std::optional<quint32> &messageMarkerColor() const { return fields_.messageMarkerColor; }
    const VexoNotificationDetails &details() const { return fields_.details; }
    const VexoNotificationFields &fields() const { return fields_; }

    // isRead always replaces the current value; every other field is copied unless `changes` gives it.
    VexoNotification copyWith(bool isRead, VexoNotificationChanges changes = {}) const;

    friend bool operator==(const VexoNotification &, const VexoNotification &) = default;

private:
    VexoNotificationFields fields_;
};

}  // namespace vexo
