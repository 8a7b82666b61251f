#pragma once

// The texts and rules behind the notification toasts, the panel and the bell, as pure functions of
// the notification values, so that every view shows the same words and the tests read them without
// a widget. Times are written as local times.
//
//     notificationHasDetails(notification);         // false for a missed call, true for any warning
//     notificationDetailsText(notification);        // the technical or the call details
//     notificationBadgeText(150);                   // "99+"
//     notificationToastPosition(VexoNotificationSeverity::error);   // bottom
//
// Pure functions, safe from any thread.

#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

#include "vexo_notifications/contracts/vexo_notification.h"

namespace vexo {

// Missed calls are told in one line and never carry details, whatever their severity.
inline constexpr char16_t kMissedCallCode[] = u"calling.missed_call";

bool notificationHasDetails(const VexoNotification &notification);

// For warnings and errors: time, source, code, the operation and correlation id when they are not
// empty, the repeat count above 1, the message, the details and the stack trace.
QString notificationTechnicalDetailsText(const VexoNotification &notification);
// For successes and information: the caller, phone, campaign and queue first, then the other
// details that are not blank, then the time of the call.
QString notificationCallDetailsText(const VexoNotification &notification);
// The one of the two that the notification's severity shows.
QString notificationDetailsText(const VexoNotification &notification);
// Whether notificationDetailsText() is the monospace technical form.
bool notificationDetailsAreTechnical(VexoNotificationSeverity severity);

// "N всего · M новых".
QString notificationCountLine(qsizetype total, qsizetype unread);
// The unread count as the bell's badge shows it; none when nothing is unread.
std::optional<QString> notificationBadgeText(qsizetype unread);
// A card's meta line: the source's label and the time, or the time alone for a missed call.
QString notificationMetaLine(const VexoNotification &notification);
// "Повторений: N", the occurrence badge's hover text and accessible label.
QString notificationOccurrenceText(int count);

// The message in three spans around the first occurrence of the accent's text; none when there is
// no accent or its text is empty or not in the message.
struct VexoNotificationMessageSpans {
    QString before;
    QString accent;
    QString after;
    friend bool operator==(const VexoNotificationMessageSpans &,
                           const VexoNotificationMessageSpans &) = default;
};
std::optional<VexoNotificationMessageSpans> notificationMessageSpans(const VexoNotification &notification);

enum class VexoNotificationToastPosition { top, bottom };
VexoNotificationToastPosition notificationToastPosition(VexoNotificationSeverity severity);

// The layer rules of the notification host.
struct VexoNotificationLayout {
    static constexpr int minimumWidth = 280;
    static constexpr int minimumToastHeight = 192;
    static constexpr int headerHeight = 58;
    static constexpr int panelBodyMinimumHeight = 62;
    static constexpr int toastEdgeOffset = 64;
    static constexpr int toastSideOffset = 16;
    static constexpr int toastMaximumWidth = 420;

    // 58 times the text scale factor, never below 58.
    static int panelHeaderHeight(double textScaleFactor);
    static bool toastFits(QSize area);
    static bool panelFits(QSize area, double textScaleFactor);
    // The width a toast takes in the area, right-aligned between the side offsets.
    static int toastWidth(QSize area);
    static int toastMaximumHeight(QSize area);
    // Where a toast of that height rests in the area.
    static QRect toastRect(QSize area, int height, VexoNotificationToastPosition position);
};

}  // namespace vexo
