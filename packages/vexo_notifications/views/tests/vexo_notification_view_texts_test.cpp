#include "vexo_notifications/views/vexo_notification_view_texts.h"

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

// The texts write local times; Moscow keeps one offset all year.
class NotificationTexts : public ::testing::Test {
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

    static VexoNotification notification(VexoNotificationFields fields) {
        if (fields.id.isEmpty()) fields.id = QStringLiteral("1-1");
        if (fields.lastOccurredAt == DateTime())
            fields.lastOccurredAt = DateTime::utc(2024, 5, 6, 7, 8, 9, 10);
        return VexoNotification(std::move(fields));
    }

private:
    std::optional<std::string> saved_;
};

TEST_F(NotificationTexts, HasDetailsFollowsSeverityDetailsAndTheMissedCallCode) {
    struct Case {
        const char *name;
        VexoNotificationSeverity severity;
        const char *code;
        VexoNotificationDetails details;
        bool expected;
    };
    const VexoNotificationDetails some{{s("caller"), s("Иван")}};
    for (const Case &c : std::initializer_list<Case>{
             {"success without details", VexoNotificationSeverity::success, "calling.answered", {}, false},
             {"information with details", VexoNotificationSeverity::information, "calling.answered", some,
              true},
             {"warning without details", VexoNotificationSeverity::warning, "sip.failed", {}, true},
             {"error without details", VexoNotificationSeverity::error, "sip.failed", {}, true},
             {"missed call with details", VexoNotificationSeverity::information, "calling.missed_call", some,
              false},
             {"missed call as a warning",
              VexoNotificationSeverity::warning,
              "calling.missed_call",
              {},
              false},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(notificationHasDetails(
                      notification({.code = s(c.code), .severity = c.severity, .details = c.details})),
                  c.expected);
    }
}

TEST_F(NotificationTexts, TechnicalDetailsLeaveOutEmptyFactsAndCountOnlyRepeats) {
    const VexoNotification once = notification({.code = s("sip.register_failed"),
                                                .severity = VexoNotificationSeverity::error,
                                                .source = VexoNotificationSource::sipMedia,
                                                .message = s("Регистрация не удалась."),
                                                .operation = s(""),
                                                .correlationId = s("")});
    EXPECT_EQ(notificationTechnicalDetailsText(once), s("Время: 2024-05-06T10:08:09.010\n"
                                                        "Источник: SIP/Media\n"
                                                        "Код: sip.register_failed\n"
                                                        "\n"
                                                        "Регистрация не удалась."));

    const VexoNotification full =
        notification({.code = s("grpc.unavailable"),
                      .severity = VexoNotificationSeverity::warning,
                      .source = VexoNotificationSource::grpc,
                      .message = s("Сервер недоступен."),
                      .operation = s("GetInfo"),
                      .correlationId = s("c-42"),
                      .stackTrace = s("#0 main\n#1 start  \n"),
                      .occurrenceCount = 3,
                      .details = {{s("status"), s("503")}, {s("kind"), s("http")}}});
    EXPECT_EQ(notificationTechnicalDetailsText(full), s("Время: 2024-05-06T10:08:09.010\n"
                                                        "Источник: gRPC\n"
                                                        "Код: grpc.unavailable\n"
                                                        "Операция: GetInfo\n"
                                                        "Correlation ID: c-42\n"
                                                        "Повторений: 3\n"
                                                        "\n"
                                                        "Сервер недоступен.\n"
                                                        "\n"
                                                        "Детали:\n"
                                                        "status: 503\n"
                                                        "kind: http\n"
                                                        "\n"
                                                        "Stack trace:\n"
                                                        "#0 main\n"
                                                        "#1 start"));
}

TEST_F(NotificationTexts, CallDetailsLeadWithThePartiesThenTheRestThenTheTime) {
    const VexoNotification call = notification({.code = s("calling.incoming"),
                                                .severity = VexoNotificationSeverity::information,
                                                .details = {{s("direction"), s(" входящий ")},
                                                            {s("queue"), s("Поддержка")},
                                                            {s("note"), s("   ")},
                                                            {s("phone"), s("+7 900 000-00-00")},
                                                            {s("campaign"), s("")},
                                                            {s("caller"), s(" Иван Петров ")},
                                                            {s("line"), s("2")}}});
    EXPECT_EQ(notificationCallDetailsText(call), s("Кто звонил: Иван Петров\n"
                                                   "Номер: +7 900 000-00-00\n"
                                                   "Очередь: Поддержка\n"
                                                   "Направление: входящий\n"
                                                   "line: 2\n"
                                                   "Время вызова: 06.05.2024 10:08:09"));
    EXPECT_EQ(notificationDetailsText(call), notificationCallDetailsText(call));
}

TEST_F(NotificationTexts, CountBadgeMetaAndOccurrenceLines) {
    EXPECT_EQ(notificationCountLine(12, 3), s("12 всего · 3 новых"));
    EXPECT_EQ(notificationBadgeText(0), std::nullopt);
    EXPECT_EQ(notificationBadgeText(1), s("1"));
    EXPECT_EQ(notificationBadgeText(99), s("99"));
    EXPECT_EQ(notificationBadgeText(100), s("99+"));
    EXPECT_EQ(notificationBadgeText(150), s("99+"));
    EXPECT_EQ(
        notificationMetaLine(notification({.code = s("sip.failed"), .source = VexoNotificationSource::sip})),
        s("SIP · 10:08:09"));
    EXPECT_EQ(notificationMetaLine(notification({.code = s("calling.missed_call")})), s("10:08:09"));
    EXPECT_EQ(notificationOccurrenceText(4), s("Повторений: 4"));
}

TEST_F(NotificationTexts, TheAccentSplitsTheMessageAtItsFirstOccurrenceOnly) {
    const auto spans = [](const char *message, std::optional<const char *> accent) {
        VexoNotificationFields fields{.message = s(message)};
        if (accent) fields.messageAccent = VexoNotificationMessageAccent{s(*accent), 0xFF2E7D32};
        return notificationMessageSpans(notification(std::move(fields)));
    };
    EXPECT_EQ(spans("Звонок от 101, снова 101", "101"),
              (VexoNotificationMessageSpans{s("Звонок от "), s("101"), s(", снова 101")}));
    EXPECT_EQ(spans("Звонок от 101", "202"), std::nullopt);
    EXPECT_EQ(spans("Звонок от 101", ""), std::nullopt);
    EXPECT_EQ(spans("Звонок от 101", std::nullopt), std::nullopt);
}

TEST_F(NotificationTexts, PlacementAndSizeThresholds) {
    using L = VexoNotificationLayout;
    EXPECT_EQ(notificationToastPosition(VexoNotificationSeverity::success),
              VexoNotificationToastPosition::top);
    EXPECT_EQ(notificationToastPosition(VexoNotificationSeverity::information),
              VexoNotificationToastPosition::top);
    EXPECT_EQ(notificationToastPosition(VexoNotificationSeverity::warning),
              VexoNotificationToastPosition::bottom);
    EXPECT_EQ(notificationToastPosition(VexoNotificationSeverity::error),
              VexoNotificationToastPosition::bottom);

    struct Case {
        QSize area;
        bool toast;
        bool panel;
    };
    for (const Case &c : std::initializer_list<Case>{{{279, 800}, false, false},
                                                     {{280, 192}, true, true},
                                                     {{280, 191}, false, true},
                                                     {{300, 150}, false, true},
                                                     {{300, 120}, false, true},
                                                     {{300, 119}, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.area.width() << "x" << c.area.height());
        EXPECT_EQ(L::toastFits(c.area), c.toast);
        EXPECT_EQ(L::panelFits(c.area, 1.0), c.panel);
    }
    EXPECT_EQ(L::panelHeaderHeight(0.8), 58);
    EXPECT_EQ(L::panelHeaderHeight(1.5), 87);
    EXPECT_FALSE(L::panelFits({300, 140}, 1.5));

    EXPECT_EQ(L::toastRect({1000, 700}, 90, VexoNotificationToastPosition::top), QRect(564, 64, 420, 90));
    EXPECT_EQ(L::toastRect({1000, 700}, 90, VexoNotificationToastPosition::bottom), QRect(564, 546, 420, 90));
    EXPECT_EQ(L::toastRect({300, 200}, 90, VexoNotificationToastPosition::top), QRect(16, 64, 268, 72));
}

}  // namespace
}  // namespace vexo
