#include "vexo_notifications/center/vexo_notification_report_formatter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

QString s(const char *text) {
    return QString::fromUtf8(text);
}

// The report writes local times; Moscow keeps one offset all year.
class Report : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char *tz = std::getenv("TZ")) saved_ = tz;
        setenv("TZ", "Europe/Moscow", 1);
        tzset();
    }
    void TearDown() override {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

    const DateTime generatedAt = DateTime::utc(2024, 5, 6, 7, 8, 9, 10);

private:
    std::optional<std::string> saved_;
};

VexoNotificationFields plain() {
    return {.id = s("1-1"),
            .code = s("settings.save_failed"),
            .title = s("Ошибка"),
            .severity = VexoNotificationSeverity::error,
            .source = VexoNotificationSource::sipMedia,
            .message = s("Не удалось сохранить настройки."),
            .occurredAt = DateTime::local(2024, 5, 6, 10, 0, 0, 1),
            .lastOccurredAt = DateTime::local(2024, 5, 6, 10, 0, 0, 1, 2)};
}

TEST_F(Report, OfAnEmptyListIsTheHeaderAlone) {
    EXPECT_EQ(VexoNotificationReportFormatter::format({}, generatedAt),
              s("VEXO NOTIFICATIONS LOG\nGenerated at: 2024-05-06T10:08:09.010\nNotifications: 0"));
}

TEST_F(Report, OfAPlainNotificationEndsOnItsMessageLine) {
    EXPECT_EQ(VexoNotificationReportFormatter::format({VexoNotification(plain())}, generatedAt),
              s("VEXO NOTIFICATIONS LOG\n"
                "Generated at: 2024-05-06T10:08:09.010\n"
                "Notifications: 1\n"
                "\n"
                "===== NOTIFICATION 1 =====\n"
                "Occurred at: 2024-05-06T10:00:00.001\n"
                "Last occurred at: 2024-05-06T10:00:00.001002\n"
                "Severity: ERROR\n"
                "Source: SIP/MEDIA\n"
                "Code: settings.save_failed\n"
                "Title: Ошибка\n"
                "Occurrences: 1\n"
                "Read: no\n"
                "Message:\n"
                "Не удалось сохранить настройки."));
}

TEST_F(Report, SortsDetailsByCodeUnitsAndNumbersTheBlocks) {
    VexoNotificationFields full = plain();
    full.severity = VexoNotificationSeverity::information;
    full.source = VexoNotificationSource::other;
    full.operation = s("settings.save");
    full.correlationId = s("req-7");
    full.occurrenceCount = 3;
    full.isRead = true;
    full.details = {{s("b"), s("2")}, {s("a"), s("1")}, {s("B"), s("3")}};
    full.stackTrace = s("#0 main\n#1 start");
    VexoNotificationFields empty = plain();
    empty.operation = QString();
    empty.correlationId = QString();
    empty.stackTrace = QString();

    const QString report = VexoNotificationReportFormatter::format(
        {VexoNotification(full), VexoNotification(empty)}, generatedAt);

    EXPECT_EQ(report, s("VEXO NOTIFICATIONS LOG\n"
                        "Generated at: 2024-05-06T10:08:09.010\n"
                        "Notifications: 2\n"
                        "\n"
                        "===== NOTIFICATION 1 =====\n"
                        "Occurred at: 2024-05-06T10:00:00.001\n"
                        "Last occurred at: 2024-05-06T10:00:00.001002\n"
                        "Severity: INFORMATION\n"
                        "Source: OTHER\n"
                        "Code: settings.save_failed\n"
                        "Title: Ошибка\n"
                        "Occurrences: 3\n"
                        "Read: yes\n"
                        "Operation: settings.save\n"
                        "Correlation ID: req-7\n"
                        "Message:\n"
                        "Не удалось сохранить настройки.\n"
                        "Details:\n"
                        "B: 3\n"
                        "a: 1\n"
                        "b: 2\n"
                        "Stack trace:\n"
                        "#0 main\n"
                        "#1 start\n"
                        "\n"
                        "===== NOTIFICATION 2 =====\n"
                        "Occurred at: 2024-05-06T10:00:00.001\n"
                        "Last occurred at: 2024-05-06T10:00:00.001002\n"
                        "Severity: ERROR\n"
                        "Source: SIP/MEDIA\n"
                        "Code: settings.save_failed\n"
                        "Title: Ошибка\n"
                        "Occurrences: 1\n"
                        "Read: no\n"
                        "Message:\n"
                        "Не удалось сохранить настройки."));
}

}  // namespace
}  // namespace vexo
