#include "vexo_ui/filters/vexo_filter_page_header.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "platform/async/fake_scheduler.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {
namespace {

struct HeaderStage {
    explicit HeaderStage(VexoFilterPageHeader::Props props, int width = 800) {
        scope = new VexoThemeScope(VexoThemeData::defaultLight(), nullptr, &window);
        scope->setGeometry(0, 0, width, 100);
        props.onToggleFilter = [this] { ++toggles; };
        header = new VexoFilterPageHeader(std::move(props), scope);
        header->setGeometry(0, 0, width, 34);
        window.resize(width, 100);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    async::FakeScheduler scheduler;
    QWidget window;
    VexoThemeScope *scope;
    VexoFilterPageHeader *header;
    int toggles = 0;
};

TEST(FilterPageHeaderTest, WritesTheLocalUpdateTimeByHand) {
    // The test runs under TZ=Europe/Moscow: 06:05 UTC is 09:05 there.
    EXPECT_EQ(vexoFilterUpdatedText(DateTime::utc(2025, 2, 1, 6, 5)), "Обновлено: 01.02.2025 в 09:05");
    EXPECT_EQ(vexoFilterUpdatedText(DateTime::local(2025, 3, 5, 9, 7)), "Обновлено: 05.03.2025 в 09:07");
    EXPECT_EQ(vexoFilterUpdatedText(DateTime::local(2024, 12, 31, 23, 59)), "Обновлено: 31.12.2024 в 23:59");
    HeaderStage stage({.title = "История звонков", .updatedAt = DateTime::local(2025, 2, 1, 9, 5)});
    QWidget *updated = stage.window.findChild<QWidget *>("vexo-filter-page-updated-at");
    ASSERT_NE(updated, nullptr);
    EXPECT_TRUE(updated->isVisible());
    EXPECT_EQ(stage.header->shownUpdated(), "Обновлено: 01.02.2025 в 09:05");
    EXPECT_EQ(updated->toolTip(), "Обновлено: 01.02.2025 в 09:05");
    EXPECT_EQ(updated->geometry().right() + 1 + 4, stage.header->toggle()->x());
}

TEST(FilterPageHeaderTest, ShowsNoUpdateTextWithoutATime) {
    HeaderStage stage({.title = "История звонков", .titleKey = "page-title"});
    QWidget *updated = stage.window.findChild<QWidget *>("vexo-filter-page-updated-at");
    EXPECT_TRUE(updated == nullptr || !updated->isVisible());
    EXPECT_EQ(stage.header->shownUpdated(), "");
    EXPECT_EQ(stage.header->shownTitle(), "История звонков");
    EXPECT_EQ(stage.window.findChild<QWidget *>("page-title"), stage.header->titleText());
}

TEST(FilterPageHeaderTest, ALongTitleElidesWhileTheDateKeepsItsShare) {
    const QString title = QString("Очень длинное название страницы истории звонков ").repeated(6);
    HeaderStage stage({.title = title, .updatedAt = DateTime::local(2025, 2, 1, 9, 5)}, 400);
    EXPECT_TRUE(stage.header->shownTitle().endsWith(QChar(0x2026)));
    EXPECT_EQ(stage.header->titleText()->toolTip(), title);
    EXPECT_EQ(stage.header->shownUpdated(), "Обновлено: 01.02.2025 в 09:05");
    EXPECT_LE(stage.header->updatedText()->width(), 220);

    // In a narrow header the date is cut at 55 % of the width.
    stage.header->setGeometry(0, 0, 160, 34);
    EXPECT_EQ(stage.header->updatedText()->width(), 88);
    EXPECT_TRUE(stage.header->shownUpdated().endsWith(QChar(0x2026)));
    EXPECT_EQ(stage.header->height(), 34);
}

TEST(FilterPageHeaderTest, TheToggleSaysWhatItDoesRunsTheOwnerAndHighlightsInAccent) {
    HeaderStage stage({.title = "История", .filterVisible = true, .toggleKey = "page-toggle"});
    VexoIconButton *toggle = stage.header->toggle();
    EXPECT_EQ(stage.window.findChild<QWidget *>("page-toggle"), toggle);
    EXPECT_EQ(toggle->props().tooltip, "Скрыть фильтр");
    EXPECT_EQ(toggle->props().glyph, VexoIcon::chevronUp);
    EXPECT_EQ(toggle->props().iconSize, 14);
    const QColor accent = VexoThemeData::defaultLight().colorScheme().accent;
    EXPECT_NE(toggle->iconColor(), accent);
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(stage.toggles, 1);

    VexoFilterPageHeader::Props props = stage.header->props();
    props.filterVisible = false;
    props.highlightToggle = true;
    stage.header->setProps(props);
    EXPECT_EQ(toggle->props().tooltip, "Показать фильтр");
    EXPECT_EQ(toggle->props().glyph, VexoIcon::chevronDown);
    EXPECT_EQ(toggle->iconColor(), accent);
}

}  // namespace
}  // namespace vexo
