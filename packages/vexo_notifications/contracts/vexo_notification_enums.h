#pragma once

// The classifications of a notification and the kinds of change the centre announces. Each
// enumeration has one table: the value's name (its persisted form, read back exactly, case
// included) and the labels derived from the value.
//
//     notificationName(VexoNotificationSource::sipMedia);                // "sipMedia"
//     parseNotificationName<VexoNotificationSource>("sipMedia");         // VexoNotificationSource::sipMedia
//     reportLabel(VexoNotificationSource::sipMedia);                     // "SIP/MEDIA"
//     parseNotificationName<VexoNotificationSeverity>("Error");          // none
//
// Pure functions, safe from any thread.

#include <QString>
#include <optional>

namespace vexo {

// In index order: the order is that of the fallback titles and of every colour and icon choice.
enum class VexoNotificationSeverity { success, information, warning, error };

// sip: signalling and the calling runtime; grpc: the server interface; media: call audio;
// sipMedia: both of these; other: the application itself.
enum class VexoNotificationSource { sip, grpc, media, sipMedia, other };

enum class VexoNotificationEventType { added, aggregated, read, cleared };

QString notificationName(VexoNotificationSeverity severity);
QString notificationName(VexoNotificationSource source);
QString notificationName(VexoNotificationEventType type);

template <class E>
std::optional<E> parseNotificationName(const QString &name);
template <>
std::optional<VexoNotificationSeverity> parseNotificationName(const QString &name);
template <>
std::optional<VexoNotificationSource> parseNotificationName(const QString &name);
template <>
std::optional<VexoNotificationEventType> parseNotificationName(const QString &name);

// The title a notification takes when neither the catalog nor the producer gives one: "Ошибка" …
QString fallbackTitle(VexoNotificationSeverity severity);
// The label on cards and in the details text: "SIP", "gRPC", "Media", "SIP/Media", "Application".
QString shownLabel(VexoNotificationSource source);
// The label of the text report: "SIP", "gRPC", "MEDIA", "SIP/MEDIA", "OTHER".
QString reportLabel(VexoNotificationSource source);

}  // namespace vexo
