#include "vexo_notifications/contracts/vexo_notification_enums.h"

#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

TEST(VexoNotificationEnums, SeveritiesKeepTheirNamesAndFallbackTitles) {
    struct Case {
        VexoNotificationSeverity value;
        const char *name;
        const char *title;
    };
    for (const Case &c : std::initializer_list<Case>{
             {VexoNotificationSeverity::success, "success", "Успешно"},
             {VexoNotificationSeverity::information, "information", "Уведомление"},
             {VexoNotificationSeverity::warning, "warning", "Предупреждение"},
             {VexoNotificationSeverity::error, "error", "Ошибка"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(notificationName(c.value), QString::fromUtf8(c.name));
        EXPECT_EQ(parseNotificationName<VexoNotificationSeverity>(QString::fromUtf8(c.name)), c.value);
        EXPECT_EQ(fallbackTitle(c.value), QString::fromUtf8(c.title));
    }
}

TEST(VexoNotificationEnums, SourcesKeepTheirNamesAndBothLabels) {
    struct Case {
        VexoNotificationSource value;
        const char *name;
        const char *shown;
        const char *report;
    };
    for (const Case &c : std::initializer_list<Case>{
             {VexoNotificationSource::sip, "sip", "SIP", "SIP"},
             {VexoNotificationSource::grpc, "grpc", "gRPC", "gRPC"},
             {VexoNotificationSource::media, "media", "Media", "MEDIA"},
             {VexoNotificationSource::sipMedia, "sipMedia", "SIP/Media", "SIP/MEDIA"},
             {VexoNotificationSource::other, "other", "Application", "OTHER"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(notificationName(c.value), QString::fromUtf8(c.name));
        EXPECT_EQ(parseNotificationName<VexoNotificationSource>(QString::fromUtf8(c.name)), c.value);
        EXPECT_EQ(shownLabel(c.value), QString::fromUtf8(c.shown));
        EXPECT_EQ(reportLabel(c.value), QString::fromUtf8(c.report));
    }
}

TEST(VexoNotificationEnums, EventTypesKeepTheirNames) {
    for (const auto &[value, name] :
         std::initializer_list<std::pair<VexoNotificationEventType, const char *>>{
             {VexoNotificationEventType::added, "added"},
             {VexoNotificationEventType::aggregated, "aggregated"},
             {VexoNotificationEventType::read, "read"},
             {VexoNotificationEventType::cleared, "cleared"},
         }) {
        EXPECT_EQ(notificationName(value), QString::fromUtf8(name));
        EXPECT_EQ(parseNotificationName<VexoNotificationEventType>(QString::fromUtf8(name)), value);
    }
}

// The history file is read back by exact name: another case or a label is not a name.
TEST(VexoNotificationEnums, ReadsOnlyTheExactName) {
    EXPECT_EQ(parseNotificationName<VexoNotificationSeverity>(QStringLiteral("Error")), std::nullopt);
    EXPECT_EQ(parseNotificationName<VexoNotificationSeverity>(QStringLiteral(" error")), std::nullopt);
    EXPECT_EQ(parseNotificationName<VexoNotificationSource>(QStringLiteral("sipmedia")), std::nullopt);
    EXPECT_EQ(parseNotificationName<VexoNotificationSource>(QStringLiteral("SIP")), std::nullopt);
    EXPECT_EQ(parseNotificationName<VexoNotificationEventType>(QString()), std::nullopt);
}

}  // namespace
}  // namespace vexo
