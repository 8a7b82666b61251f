#include "vexo_notifications/contracts/vexo_notification_enums.h"

#include <array>
#include <cstddef>

#include "platform/errors/assert.h"

namespace vexo {
namespace {

struct SeverityRow {
    VexoNotificationSeverity value;
    const char16_t *name;
    const char16_t *fallbackTitle;
};

constexpr std::array<SeverityRow, 4> severities{{
    {VexoNotificationSeverity::success, u"success", u"Успешно"},
    {VexoNotificationSeverity::information, u"information", u"Уведомление"},
    {VexoNotificationSeverity::warning, u"warning", u"Предупреждение"},
    {VexoNotificationSeverity::error, u"error", u"Ошибка"},
}};

struct SourceRow {
    VexoNotificationSource value;
    const char16_t *name;
    const char16_t *shownLabel;
    const char16_t *reportLabel;
};

constexpr std::array<SourceRow, 5> sources{{
    {VexoNotificationSource::sip, u"sip", u"SIP", u"SIP"},
    {VexoNotificationSource::grpc, u"grpc", u"gRPC", u"gRPC"},
    {VexoNotificationSource::media, u"media", u"Media", u"MEDIA"},
    {VexoNotificationSource::sipMedia, u"sipMedia", u"SIP/Media", u"SIP/MEDIA"},
    {VexoNotificationSource::other, u"other", u"Application", u"OTHER"},
}};

struct EventTypeRow {
    VexoNotificationEventType value;
    const char16_t *name;
};

constexpr std::array<EventTypeRow, 4> eventTypes{{
    {VexoNotificationEventType::added, u"added"},
    {VexoNotificationEventType::aggregated, u"aggregated"},
    {VexoNotificationEventType::read, u"read"},
    {VexoNotificationEventType::cleared, u"cleared"},
}};

// The rows are in enumerator order, so a value's row is found by its index; a cast value outside
// the enumeration is a broken invariant and reads as the first row.
template <class Row, std::size_t N, class E>
const Row &rowOf(const std::array<Row, N> &table, E value) {
    const auto index = static_cast<std::size_t>(value);
    VEXO_ASSERT(index < N && table[index].value == value, return table[0]);
    return table[index];
}

template <class Row, std::size_t N>
auto findByName(const std::array<Row, N> &table, const QString &name) -> std::optional<decltype(Row::value)> {
    for (const Row &row : table) {
        if (name == QStringView(row.name)) return row.value;
    }
    return std::nullopt;
}

}  // namespace

QString notificationName(VexoNotificationSeverity severity) {
    return QString::fromUtf16(rowOf(severities, severity).name);
}
QString notificationName(VexoNotificationSource source) {
    return QString::fromUtf16(rowOf(sources, source).name);
}
QString notificationName(VexoNotificationEventType type) {
    return QString::fromUtf16(rowOf(eventTypes, type).name);
}

template <>
std::optional<VexoNotificationSeverity> parseNotificationName(const QString &name) {
    return findByName(severities, name);
}
template <>
std::optional<VexoNotificationSource> parseNotificationName(const QString &name) {
    return findByName(sources, name);
}
template <>
std::optional<VexoNotificationEventType> parseNotificationName(const QString &name) {
    return findByName(eventTypes, name);
}

QString fallbackTitle(VexoNotificationSeverity severity) {
    return QString::fromUtf16(rowOf(severities, severity).fallbackTitle);
}
QString shownLabel(VexoNotificationSource source) {
    return QString::fromUtf16(rowOf(sources, source).shownLabel);
}
QString reportLabel(VexoNotificationSource source) {
    return QString::fromUtf16(rowOf(sources, source).reportLabel);
}

}  // namespace vexo
