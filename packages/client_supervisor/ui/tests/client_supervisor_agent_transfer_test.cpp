#include <gtest/gtest.h>

#include <QTest>

#include "client_supervisor/ui/client_supervisor_agent_import_button.h"
#include "client_supervisor/ui/client_supervisor_agent_transfer_group_row.h"
#include "client_supervisor/ui/client_supervisor_agent_transfer_header.h"
#include "client_supervisor/ui/client_supervisor_agent_transfer_layout.h"
#include "client_supervisor/ui/client_supervisor_agent_transfer_panel.h"
#include "client_supervisor/ui/client_supervisor_text_block.h"
#include "vexo_ui/controls/vexo_glyph.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/testing/render.h"

namespace vexo {
namespace {

const VexoColorScheme &light() {
    return VexoThemeData::defaultLight().colorScheme();
}

TEST(ClientSupervisorAgentTransferLayoutTest, PanelsStackBelow760AndStandSideBySideFromIt) {
    struct Case {
        int width;
        QRect first;
        QRect second;
    };
    // 400 high; halves of the width or height less the gap of 6.
    for (const Case &c : std::initializer_list<Case>{{759, {0, 0, 759, 197}, {0, 203, 759, 197}},
                                                     {760, {0, 0, 377, 400}, {383, 0, 377, 400}},
                                                     {1000, {0, 0, 497, 400}, {503, 0, 497, 400}}}) {
        SCOPED_TRACE(c.width);
        auto *first = new QWidget;
        auto *second = new QWidget;
        ClientSupervisorAgentTransferLayout layout({.first = first, .second = second});
        layout.resize(c.width, 400);
        layout.show();
        EXPECT_EQ(layout.isSideBySide(), c.width >= 760);
        EXPECT_EQ(first->geometry(), c.first);
        EXPECT_EQ(second->geometry(), c.second);
    }
    EXPECT_TRUE(ClientSupervisorAgentTransferLayout::sideBySide(std::nullopt));
}

TEST(ClientSupervisorAgentTransferPanelTest, TheBorderLeavesTheBottomOpenAndTakesTheAccentWhileHighlighted) {
    for (const bool highlighted : {false, true}) {
        SCOPED_TRACE(highlighted);
        VexoThemeScope scope(VexoThemeData::defaultLight());
        auto *header = new ClientSupervisorAgentTransferHeader({.title = QStringLiteral("Агенты")});
        auto *panel = new ClientSupervisorAgentTransferPanel(
            {.header = header, .body = new QWidget, .highlighted = highlighted});
        scope.setChild(panel);
        scope.resize(300, 200);
        const QImage image = testing::renderWidget(&scope);
        const QColor border = highlighted ? light().accent : light().border;
        const QColor ground = highlighted ? light().accentSoft : light().surface;
        EXPECT_EQ(testing::pixelAt(image, {150, 0}), border);
        EXPECT_EQ(testing::pixelAt(image, {0, 100}), border);
        EXPECT_EQ(testing::pixelAt(image, {299, 100}), border);
        EXPECT_EQ(testing::pixelAt(image, {150, 199}), ground);
        EXPECT_EQ(testing::pixelAt(image, {150, 100}), ground);
        // The header: 32 high on the header colour, inside the border.
        EXPECT_EQ(header->geometry(), QRect(1, 1, 298, 32));
        EXPECT_EQ(testing::pixelAt(image, {150, 16}), light().surfaceSunken);
    }
}

TEST(ClientSupervisorAgentTransferHeaderTest, TheTitleTakesTheFreeWidthBeforeTheTrailingView) {
    VexoThemeScope scope(VexoThemeData::defaultLight());
    auto *trailing = new QWidget;
    trailing->setFixedSize(60, 20);
    auto *header =
        new ClientSupervisorAgentTransferHeader({.title = QStringLiteral("Доступные"), .trailing = trailing});
    scope.setChild(header);
    scope.resize(300, 32);
    scope.show();
    EXPECT_EQ(header->height(), 32);
    EXPECT_EQ(trailing->geometry(), QRect(300 - 8 - 60, 6, 60, 20));
    ClientSupervisorTextBlock *title = header->title();
    EXPECT_EQ(title->x(), 8);
    EXPECT_EQ(title->geometry().right() + 1 + 8, trailing->x());
    EXPECT_EQ(title->textFont().pixelSize(), 12);
    EXPECT_EQ(title->textFont().weight(), QFont::DemiBold);
    EXPECT_EQ(title->props().maxLines, 2);
}

TEST(ClientSupervisorAgentTransferGroupRowTest, ADraggableGroupShowsTheDragHandleAndALockedOneTheLock) {
    for (const auto &[draggable, glyph] :
         {std::pair{true, VexoIcon::dragHandle}, std::pair{false, VexoIcon::lock}}) {
        SCOPED_TRACE(draggable);
        VexoThemeScope scope(VexoThemeData::defaultLight());
        auto *row = new ClientSupervisorAgentTransferGroupRow(
            {.label = QStringLiteral("Продажи"), .count = 12, .draggable = draggable});
        scope.setChild(row);
        scope.resize(300, 30);
        scope.show();
        EXPECT_EQ(row->height(), 30);
        EXPECT_EQ(row->icon()->props().glyph, glyph);
        EXPECT_EQ(row->icon()->geometry(), QRect(8, 9, 12, 12));
        EXPECT_EQ(row->label()->x(), 8 + 12 + 4);
        EXPECT_EQ(row->label()->toolTip(), QStringLiteral("Продажи"));
        EXPECT_EQ(row->count()->props().text, QStringLiteral("12"));
        EXPECT_EQ(row->count()->geometry().right(), 300 - 8 - 1);
    }
    EXPECT_EQ(VexoIcon::dragHandle, 0xF772);
    EXPECT_EQ(VexoIcon::lock, 0xE72E);
}

TEST(ClientSupervisorAgentImportButtonTest, WhileBusyItShowsARingAndCannotBePressed) {
    VexoThemeScope scope(VexoThemeData::defaultLight());
    int pressed = 0;
    const auto props = [&](bool busy) {
        return ClientSupervisorAgentImportButton::Props{.onPressed = [&] { ++pressed; },
                                                        .tooltip = QStringLiteral("Импорт агентов"),
                                                        .busy = busy,
                                                        .key = QStringLiteral("import")};
    };
    auto *button = new ClientSupervisorAgentImportButton(props(false));
    auto *holder = new QWidget;
    button->setParent(holder);
    scope.setChild(holder);
    scope.resize(60, 60);
    scope.show();
    EXPECT_EQ(button->size(), QSize(28, 28));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Импорт агентов"));
    const QImage rest = testing::renderWidget(button);
    EXPECT_EQ(testing::pixelAt(rest, {14, 0}), light().borderStrong);
    EXPECT_EQ(button->ring(), nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);

    button->setProps(props(true));
    EXPECT_FALSE(button->isEnabled());
    ASSERT_NE(button->ring(), nullptr);
    EXPECT_EQ(button->ring()->geometry(), QRect(7, 7, 14, 14));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);

    button->setProps(props(false));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->ring(), nullptr);
}

}  // namespace
}  // namespace vexo
