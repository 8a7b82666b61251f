#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/time/date_time.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_refresh_bar.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/testing/render.h"

namespace vexo {
namespace {

// The process's time zone for the life of the scope.
class TimeZone {
public:
    explicit TimeZone(const char *zone) {
        if (const char *tz = std::getenv("TZ")) saved_ = tz;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

// What a screen reader reads for the time.
QString announcedTime(VexoRefreshBar &bar) {
    QWidget *label = bar.findChild<QWidget *>(QStringLiteral("vexo-refresh-bar-timestamp"));
    return QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
}

TEST(VexoRefreshBarTest, WithoutATimeItSaysNotRefreshedInLabelAndTooltip) {
    VexoRefreshBar bar({.onRefresh = [] {}, .refreshTooltip = QStringLiteral("Обновить задачи")});
    EXPECT_EQ(bar.objectName(), QStringLiteral("vexo-refresh-bar"));
    QWidget *label = bar.findChild<QWidget *>(QStringLiteral("vexo-refresh-bar-timestamp"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(VexoRefreshBar::timeText(std::nullopt), QStringLiteral("Не обновлялось"));
    EXPECT_EQ(label->toolTip(), QStringLiteral("Не обновлялось"));
    EXPECT_EQ(announcedTime(bar), QStringLiteral("Не обновлялось"));
    EXPECT_EQ(bar.height(), 32);
}

TEST(VexoRefreshBarTest, OneInstantReadsInTheLocalTimeOfEachZoneOnAClockChangeDay) {
    // 2024-03-10 07:30:05 UTC: New York moved its clocks from 02:00 to 03:00 that night, an hour
    // and a half earlier; Moscow keeps UTC+3 all year.
    const DateTime instant = DateTime::utc(2024, 3, 10, 7, 30, 5);
    struct Case {
        const char *zone;
        const char *time;
        const char *tooltip;
    };
    const Case cases[] = {
        {"Europe/Moscow", "10:30:05", "Обновлено 10.03.2024 в 10:30:05"},
        {"America/New_York", "03:30:05", "Обновлено 10.03.2024 в 03:30:05"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zone);
        const TimeZone zone(c.zone);
        VexoRefreshBar bar({.lastRefreshedAt = instant, .onRefresh = [] {}});
        EXPECT_EQ(VexoRefreshBar::timeText(instant), QString::fromUtf8(c.time));
        EXPECT_EQ(bar.timestamp()->toolTip(), QString::fromUtf8(c.tooltip));
        EXPECT_EQ(announcedTime(bar), QString::fromUtf8(c.tooltip));
    }
}

TEST(VexoRefreshBarTest, RefreshingShowsTheRingAndDisablesTheButton) {
    int refreshes = 0;
    VexoRefreshBar bar(
        {.onRefresh = [&] { ++refreshes; }, .refreshTooltip = QStringLiteral("Обновить лимиты звонков")});
    auto *button = bar.findChild<VexoIconButton *>(QStringLiteral("vexo-refresh-bar-button"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->size(), QSize(28, 28));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Обновить лимиты звонков"));
    EXPECT_EQ(button->props().glyph, VexoIcon::refresh);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(refreshes, 1);

    bar.setProps({.onRefresh = [&] { ++refreshes; }, .refreshing = true});
    EXPECT_FALSE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(refreshes, 1);
    auto *ring = button->findChild<VexoProgressRing *>();
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->size(), QSize(14, 14));
}

TEST(VexoRefreshBarTest, ALeadingControlTakesTheFreeWidth) {
    auto *leading = new QWidget;
    VexoRefreshBar bar({.onRefresh = [] {}, .leading = leading});
    bar.resize(600, 32);
    bar.show();
    QWidget *button = bar.findChild<QWidget *>(QStringLiteral("vexo-refresh-bar-button"));
    QWidget *label = bar.timestamp();
    EXPECT_EQ(leading->x(), 0);
    EXPECT_EQ(label->x(), leading->width() + 8);
    EXPECT_EQ(button->x(), label->geometry().right() + 1 + 8);
    EXPECT_EQ(button->geometry().right(), 599);
}

TEST(VexoInfoBarTest, TheCloseButtonSitsEightFromTheTopAndTheEndAndCloses) {
    int closes = 0;
    auto *bar = new VexoInfoBar(
        {.title = QStringLiteral("Достигнут лимит ответа: 5000 записей"),
         .content = QStringLiteral("Для более точной выборки уточните период или операторов."),
         .severity = VexoInfoBarSeverity::warning,
         .onClose = [&] { ++closes; }});
    VexoThemeScope scope(VexoThemeData::defaultLight(), bar);
    scope.resize(900, bar->heightForWidth(900));
    scope.show();
    VexoCloseButton *close = bar->closeButton();
    EXPECT_EQ(close->geometry(), QRect(900 - 8 - 28, 8, 28, 28));
    EXPECT_EQ(close->toolTip(), QStringLiteral("Закрыть"));
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(closes, 1);
    // The warning's soft fill, away from the text.
    const QImage image = testing::renderWidget(&scope);
    EXPECT_EQ(testing::pixelAt(image, {900 - 60, bar->height() - 4}).rgba(), 0xFFFAEBD8);
}

}  // namespace
}  // namespace vexo
