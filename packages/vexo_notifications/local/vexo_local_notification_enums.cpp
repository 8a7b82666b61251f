#include "vexo_notifications/local/vexo_local_notification_enums.h"

#include <array>
#include <utility>

#include "platform/errors/errors.h"

namespace vexo {
namespace {

template <class E>
using Row = std::pair<E, const char16_t *>;

constexpr std::array<Row<VexoLocalNotificationCategory>, 5> categories{{
    {VexoLocalNotificationCategory::information, u"information"},
    {VexoLocalNotificationCategory::warning, u"warning"},
    {VexoLocalNotificationCategory::error, u"error"},
    {VexoLocalNotificationCategory::incomingCall, u"incomingCall"},
    {VexoLocalNotificationCategory::missedCall, u"missedCall"},
}};

constexpr std::array<Row<VexoLocalNotificationPermissionStatus>, 5> permissions{{
    {VexoLocalNotificationPermissionStatus::unsupported, u"unsupported"},
    {VexoLocalNotificationPermissionStatus::notDetermined, u"notDetermined"},
    {VexoLocalNotificationPermissionStatus::denied, u"denied"},
    {VexoLocalNotificationPermissionStatus::granted, u"granted"},
    {VexoLocalNotificationPermissionStatus::notRequired, u"notRequired"},
}};

constexpr std::array<Row<VexoLocalNotificationDeliveryStatus>, 5> deliveries{{
    {VexoLocalNotificationDeliveryStatus::delivered, u"delivered"},
    {VexoLocalNotificationDeliveryStatus::suppressedForeground, u"suppressedForeground"},
    {VexoLocalNotificationDeliveryStatus::unsupported, u"unsupported"},
    {VexoLocalNotificationDeliveryStatus::permissionDenied, u"permissionDenied"},
    {VexoLocalNotificationDeliveryStatus::failed, u"failed"},
}};

constexpr std::array<Row<VexoAppVisibility>, 4> visibilities{{
    {VexoAppVisibility::foreground, u"foreground"},
    {VexoAppVisibility::background, u"background"},
    {VexoAppVisibility::minimized, u"minimized"},
    {VexoAppVisibility::unknown, u"unknown"},
}};

constexpr std::array<Row<VexoLocalNotificationEventType>, 3> eventTypes{{
    {VexoLocalNotificationEventType::activated, u"activated"},
    {VexoLocalNotificationEventType::action, u"action"},
    {VexoLocalNotificationEventType::dismissed, u"dismissed"},
}};

template <class E, std::size_t N>
QString nameIn(const std::array<Row<E>, N> &table, E value) {
    for (const auto &[rowValue, name] : table) {
        if (rowValue == value) return QString::fromUtf16(name);
    }
    return {};
}

template <class E, std::size_t N>
E valueIn(const std::array<Row<E>, N> &table, const QString &name) {
    for (const auto &[value, rowName] : table) {
        if (name == QString::fromUtf16(rowName)) return value;
    }
    throw ArgumentError(QStringLiteral("No enum value with that name"));
}

}  // namespace

QString wireName(VexoLocalNotificationCategory value) {
    return nameIn(categories, value);
}
QString wireName(VexoLocalNotificationPermissionStatus value) {
    return nameIn(permissions, value);
}
QString wireName(VexoLocalNotificationDeliveryStatus value) {
    return nameIn(deliveries, value);
}
QString wireName(VexoAppVisibility value) {
    return nameIn(visibilities, value);
}
QString wireName(VexoLocalNotificationEventType value) {
    return nameIn(eventTypes, value);
}

VexoLocalNotificationCategory parseVexoLocalNotificationCategory(const QString &name) {
    return valueIn(categories, name);
}
VexoLocalNotificationPermissionStatus parseVexoLocalNotificationPermissionStatus(const QString &name) {
    return valueIn(permissions, name);
}
VexoLocalNotificationDeliveryStatus parseVexoLocalNotificationDeliveryStatus(const QString &name) {
    return valueIn(deliveries, name);
}
VexoAppVisibility parseVexoAppVisibility(const QString &name) {
    return valueIn(visibilities, name);
}
VexoLocalNotificationEventType parseVexoLocalNotificationEventType(const QString &name) {
    return valueIn(eventTypes, name);
}

}  // namespace vexo
