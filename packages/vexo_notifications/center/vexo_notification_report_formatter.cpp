#include "vexo_notifications/center/vexo_notification_report_formatter.h"

#include <algorithm>

#include "platform/text/text.h"

namespace vexo {
namespace {

bool isPresent(const std::optional<QString> &text) {
    return text && !text->isEmpty();
}

void line(QString &out, const QString &text) {
    out += text;
    out += u'\n';
}

void writeNotification(QString &out, int number, const VexoNotification &notification) {
    line(out, QString());
    line(out, QStringLiteral("===== NOTIFICATION %1 =====").arg(number));
    line(out, QStringLiteral("Occurred at: ") + notification.occurredAt().toIso8601String());
    line(out, QStringLiteral("Last occurred at: ") + notification.lastOccurredAt().toIso8601String());
    line(out, QStringLiteral("Severity: ") + text::toUpperCase(notificationName(notification.severity())));
    line(out, QStringLiteral("Source: ") + reportLabel(notification.source()));
    line(out, QStringLiteral("Code: ") + notification.code());
    line(out, QStringLiteral("Title: ") + notification.title());
    line(out, QStringLiteral("Occurrences: %1").arg(notification.occurrenceCount()));
    line(out,
         QStringLiteral("Read: ") + (notification.isRead() ? QStringLiteral("yes") : QStringLiteral("no")));
    if (isPresent(notification.operation()))
        line(out, QStringLiteral("Operation: ") + *notification.operation());
    if (isPresent(notification.correlationId()))
        line(out, QStringLiteral("Correlation ID: ") + *notification.correlationId());
    line(out, QStringLiteral("Message:"));
    line(out, notification.message());
    if (!notification.details().isEmpty()) {
        line(out, QStringLiteral("Details:"));
        std::vector<VexoNotificationDetails::Entry> details = notification.details().entries();
        std::stable_sort(details.begin(), details.end(), [](const auto &a, const auto &b) {
            return text::compareCodeUnits(a.first, b.first) < 0;
        });
        for (const auto &[key, value] : details) line(out, key + QStringLiteral(": ") + value);
    }
    if (isPresent(notification.stackTrace())) {
        line(out, QStringLiteral("Stack trace:"));
        line(out, *notification.stackTrace());
    }
}

}  // namespace

QString VexoNotificationReportFormatter::format(const std::vector<VexoNotification> &notifications,
                                                const DateTime &generatedAt) {
    QString out;
    line(out, QStringLiteral("VEXO NOTIFICATIONS LOG"));
    line(out, QStringLiteral("Generated at: ") + generatedAt.toLocal().toIso8601String());
    line(out, QStringLiteral("Notifications: %1").arg(notifications.size()));
    int number = 0;
    for (const VexoNotification &notification : notifications) writeNotification(out, ++number, notification);
    return text::trimRight(out);
}

}  // namespace vexo
