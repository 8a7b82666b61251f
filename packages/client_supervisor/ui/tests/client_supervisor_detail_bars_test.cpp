#include <gtest/gtest.h>

#include <QTest>

#include "client_supervisor/ui/client_supervisor_detail_action_bar.h"
#include "client_supervisor/ui/client_supervisor_detail_task_link.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

std::vector<QWidget *> squares(int count, int side) {
    std::vector<QWidget *> out;
    for (int i = 0; i < count; ++i) {
        auto *square = new QWidget;
        square->setFixedSize(side, side);
        out.push_back(square);
    }
    return out;
}

struct BarStage {
    explicit BarStage(ClientSupervisorDetailActionBar::Props props)
        : scope(VexoThemeData::defaultLight()), bar(new ClientSupervisorDetailActionBar(std::move(props))) {
        scope.setChild(bar);
        scope.resize(400, 36);
        scope.show();
    }
    VexoThemeScope scope;
    ClientSupervisorDetailActionBar *bar;
};

TEST(ClientSupervisorDetailActionBarTest, ItemsSitInsideInsetsOfFourWithGapsOfFourOnlyBetweenNeighbours) {
    struct Case {
        int leading;
        int trailing;
    };
    for (const Case &c : std::initializer_list<Case>{{0, 1}, {0, 3}, {1, 0}, {2, 2}}) {
        SCOPED_TRACE(testing::Message() << c.leading << " leading, " << c.trailing << " trailing");
        const std::vector<QWidget *> leading = squares(c.leading, 20);
        const std::vector<QWidget *> trailing = squares(c.trailing, 28);
        BarStage stage({.leading = leading, .trailing = trailing});
        EXPECT_EQ(stage.bar->height(), 36);
        for (int i = 0; i < c.leading; ++i) {
            EXPECT_EQ(leading[i]->geometry(), QRect(4 + i * (20 + 4), 8, 20, 20));
        }
        // From the end: the last item ends 4 before the edge, each earlier one 4 before the next.
        for (int i = 0; i < c.trailing; ++i) {
            const int fromEnd = c.trailing - 1 - i;
            EXPECT_EQ(trailing[i]->geometry(), QRect(400 - 4 - 28 - fromEnd * (28 + 4), 4, 28, 28));
        }
    }
}

TEST(ClientSupervisorDetailActionBarTest, WhileBusyAThinIndeterminateBarRunsAlongTheWholeBottomEdge) {
    BarStage stage({.trailing = squares(1, 28), .busy = true});
    VexoProgressBar *progress = stage.bar->progress();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->geometry(), QRect(0, 34, 400, 2));
    EXPECT_FALSE(progress->props().value.has_value());
    stage.scope.resize(500, 36);
    EXPECT_EQ(progress->geometry(), QRect(0, 34, 500, 2));
    QWidget *kept = stage.bar->props().trailing.front();
    stage.bar->setProps({.trailing = {kept}, .busy = false});
    EXPECT_EQ(stage.bar->progress(), nullptr);
    EXPECT_EQ(kept->parentWidget(), stage.bar);
}

TEST(ClientSupervisorDetailTaskLinkTest, IsAnUnderlinedTwelvePixelLinkThatIsDisabledWithoutAnAction) {
    VexoThemeScope scope(VexoThemeData::defaultLight());
    int pressed = 0;
    auto *link = new ClientSupervisorDetailTaskLink({.label = QStringLiteral("Обзвон должников"),
                                                     .onPressed = [&] { ++pressed; },
                                                     .key = QStringLiteral("task-link")});
    scope.setChild(link);
    scope.show();
    EXPECT_EQ(link->objectName(), QStringLiteral("task-link"));
    EXPECT_EQ(link->height(), 28);
    EXPECT_TRUE(link->labelFont().underline());
    EXPECT_EQ(link->labelFont().pixelSize(), 12);
    EXPECT_EQ(link->sizeHint().width(),
              int(std::ceil(
                  QFontMetricsF(link->labelFont()).horizontalAdvance(QStringLiteral("Обзвон должников")))) +
                  8);
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);

    link->setProps({.label = QStringLiteral("Обзвон должников"), .key = QStringLiteral("task-link")});
    EXPECT_FALSE(link->isEnabled());
    EXPECT_EQ(link->labelColor(), VexoThemeData::defaultLight().colorScheme().textDisabled);
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
}

}  // namespace
}  // namespace vexo
