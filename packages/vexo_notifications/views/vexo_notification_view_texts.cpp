#include "vexo_notifications/views/vexo_notification_view_texts.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>

namespace vexo {
namespace {

QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString clockTime(const DateTime &time) {
    const DateTime local = time.toLocal();
    return twoDigits(local.hour()) + QLatin1Char(':') + twoDigits(local.minute()) + QLatin1Char(':') +
           twoDigits(local.second());
}

bool present(const std::optional<QString> &text) {
    return text && !text->isEmpty();
}

// The details a call notification leads with, in this order, and the labels of the known keys.
constexpr std::array kLeadingCallKeys{u"caller", u"phone", u"campaign", u"queue"};

QString callLabel(const QString &key) {
    if (key == u"caller") return QStringLiteral("Кто звонил");
    if (key == u"phone") return QStringLiteral("Номер");
    if (key == u"queue") return QStringLiteral("Очередь");
    if (key == u"campaign") return QStringLiteral("Кампания");
    if (key == u"direction") return QStringLiteral("Направление");
    return key;
}

bool isLeadingCallKey(const QString &key) {
    return std::any_of(kLeadingCallKeys.begin(), kLeadingCallKeys.end(),
                       [&key](const char16_t *leading) { return key == QStringView(leading); });
}

}  // namespace

bool notificationHasDetails(const VexoNotification &notification) {
    if (notification.code() == QStringView(kMissedCallCode)) return false;
    return notificationDetailsAreTechnical(notification.severity()) || !notification.details().isEmpty();
}

bool notificationDetailsAreTechnical(VexoNotificationSeverity severity) {
    return severity == VexoNotificationSeverity::warning || severity == VexoNotificationSeverity::error;
}

QString notificationTechnicalDetailsText(const VexoNotification &notification) {
    QStringList lines;
    lines << QStringLiteral("Время: ") + notification.lastOccurredAt().toLocal().toIso8601String();
    lines << QStringLiteral("Источник: ") + shownLabel(notification.source());
    lines << QStringLiteral("Код: ") + notification.code();
    if (present(notification.operation())) lines << QStringLiteral("Операция: ") + *notification.operation();
    if (present(notification.correlationId())) {
        lines << QStringLiteral("Correlation ID: ") + *notification.correlationId();
    }
    if (notification.occurrenceCount() > 1)
        lines << notificationOccurrenceText(notification.occurrenceCount());
    lines << QString() << notification.message();
    if (!notification.details().isEmpty()) {
        lines << QString() << QStringLiteral("Детали:");
        for (const auto &[key, value] : notification.details()) lines << key + QStringLiteral(": ") + value;
    }
    if (present(notification.stackTrace())) {
        lines << QString() << QStringLiteral("Stack trace:") << *notification.stackTrace();
    }
    QString text = lines.join(QLatin1Char('\n'));
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) --end;
    text.truncate(end);
    return text;
}

QString notificationCallDetailsText(const VexoNotification &notification) {
    QStringList lines;
    const auto add = [&lines](const QString &key, const QString &value) {
        const QString trimmed = value.trimmed();
        if (!trimmed.isEmpty()) lines << callLabel(key) + QStringLiteral(": ") + trimmed;
    };
    for (const char16_t *key : kLeadingCallKeys) {
        const QString name = QString::fromUtf16(key);
        if (const auto value = notification.details().value(name)) add(name, *value);
    }
    for (const auto &[key, value] : notification.details()) {
        if (!isLeadingCallKey(key)) add(key, value);
    }
    const DateTime at = notification.lastOccurredAt().toLocal();
    lines << QStringLiteral("Время вызова: ") + twoDigits(at.day()) + QLatin1Char('.') +
                 twoDigits(at.month()) + QLatin1Char('.') + QString::number(at.year()) + QLatin1Char(' ') +
                 clockTime(at);
    return lines.join(QLatin1Char('\n'));
}

QString notificationDetailsText(const VexoNotification &notification) {
    return notificationDetailsAreTechnical(notification.severity())
               ? notificationTechnicalDetailsText(notification)
               : notificationCallDetailsText(notification);
}

QString notificationCountLine(qsizetype total, qsizetype unread) {
    return QString::number(total) + QStringLiteral(" всего · ") + QString::number(unread) +
           QStringLiteral(" новых");
}

std::optional<QString> notificationBadgeText(qsizetype unread) {
    if (unread <= 0) return std::nullopt;
    if (unread >= 100) return QStringLiteral("99+");
    return QString::number(unread);
}

QString notificationMetaLine(const VexoNotification &notification) {
    const QString time = clockTime(notification.lastOccurredAt());
    if (notification.code() == QStringView(kMissedCallCode)) return time;
    return shownLabel(notification.source()) + QStringLiteral(" · ") + time;
}

QString notificationOccurrenceText(int count) {
    return QStringLiteral("Повторений: ") + QString::number(count);
}

std::optional<VexoNotificationMessageSpans> notificationMessageSpans(const VexoNotification &notification) {
    const auto &accent = notification.messageAccent();
    if (!accent || accent->text.isEmpty()) return std::nullopt;
    const QString &message = notification.message();
    const qsizetype at = message.indexOf(accent->text);
    if (at < 0) return std::nullopt;
    return VexoNotificationMessageSpans{message.left(at), accent->text,
                                        message.mid(at + accent->text.size())};
}

VexoNotificationToastPosition notificationToastPosition(VexoNotificationSeverity severity) {
    switch (severity) {
        case VexoNotificationSeverity::success:
        case VexoNotificationSeverity::information:
            return VexoNotificationToastPosition::top;
        case VexoNotificationSeverity::warning:
        case VexoNotificationSeverity::error:
            return VexoNotificationToastPosition::bottom;
    }
    return VexoNotificationToastPosition::top;
}

int VexoNotificationLayout::panelHeaderHeight(double textScaleFactor) {
    return std::max(headerHeight, static_cast<int>(std::ceil(headerHeight * textScaleFactor)));
}

bool VexoNotificationLayout::toastFits(QSize area) {
    return area.width() >= minimumWidth && area.height() >= minimumToastHeight;
}

bool VexoNotificationLayout::panelFits(QSize area, double textScaleFactor) {
    return area.width() >= minimumWidth &&
           area.height() >= panelBodyMinimumHeight + panelHeaderHeight(textScaleFactor);
}

int VexoNotificationLayout::toastWidth(QSize area) {
    return std::max(0, std::min(toastMaximumWidth, area.width() - 2 * toastSideOffset));
}

int VexoNotificationLayout::toastMaximumHeight(QSize area) {
    return std::max(0, area.height() - 2 * toastEdgeOffset);
}

QRect VexoNotificationLayout::toastRect(QSize area, int height, VexoNotificationToastPosition position) {
    const int width = toastWidth(area);
    const int h = std::min(height, toastMaximumHeight(area));
    const int x = area.width() - toastSideOffset - width;
    const int y = position == VexoNotificationToastPosition::top ? toastEdgeOffset
                                                                 : area.height() - toastEdgeOffset - h;
    return QRect(x, y, width, h);
}

}  // namespace vexo
