#include "vexo_ui/controls/vexo_segmented_indicator.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTextDocument>
#include <vector>

#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/testing/render.h"

namespace vexo {
namespace {

const VexoColorScheme &colors() {
    return VexoThemeData::defaultLight().colorScheme();
}

std::vector<VexoSegmentedIndicatorSegment> segments(const std::vector<int> &values) {
    const QString labels[] = {QStringLiteral("Готов"), QStringLiteral("Перерыв"), QStringLiteral("Вызов")};
    const QColor fills[] = {colors().statusAvailable, colors().statusBreak, colors().statusOnCall};
    std::vector<VexoSegmentedIndicatorSegment> result;
    for (std::size_t i = 0; i < values.size(); ++i)
        result.push_back({labels[i % 3], values[i], fills[i % 3]});
    return result;
}

// An indicator without icon whose bar is 300 px wide.
struct Stage {
    explicit Stage(const std::vector<int> &values, std::optional<int> maxWidth = {}) {
        indicator = new VexoSegmentedIndicator(
            {.title = QStringLiteral("Агенты"), .segments = segments(values), .maxWidth = maxWidth});
        scope = std::make_unique<VexoThemeScope>(VexoThemeData::defaultLight(), indicator);
        scope->resize(300, 16);
        scope->show();
    }
    QWidget *block(int index) const {
        return indicator->findChild<QWidget *>(
            QStringLiteral("vexo-segmented-indicator-segment-%1").arg(index));
    }
    std::unique_ptr<VexoThemeScope> scope;
    VexoSegmentedIndicator *indicator = nullptr;
};

TEST(VexoSegmentedIndicatorTest, BlocksShareTheBarAndEveryShareIsWrittenWithADecimalComma) {
    struct Row {
        std::vector<int> values;
        std::vector<std::pair<int, int>> blocks;  // (position, width in px of the 300 px bar)
        QStringList shares;
        bool empty;
    };
    const Row rows[] = {
        {{0, 0, 0}, {}, {"0,0 %", "0,0 %", "0,0 %"}, true},
        {{1, 0, 2}, {{0, 100}, {2, 200}}, {"33,3 %", "0,0 %", "66,7 %"}, false},
        {{1, 15}, {{0, 19}, {1, 281}}, {"6,3 %", "93,8 %"}, false},  // ties away from zero
        {{-1, 2}, {{1, 300}}, {"0,0 %", "100,0 %"}, false},          // a negative value counts as 0
        {{-3}, {}, {"0,0 %"}, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.values));
        Stage stage(row.values);
        const QWidget *track = stage.indicator->track();
        EXPECT_EQ(track->width(), 300);
        EXPECT_EQ(track->height(), 16);
        int blocks = 0;
        for (std::size_t i = 0; i < row.values.size(); ++i) {
            if (stage.block(static_cast<int>(i)) != nullptr) ++blocks;
        }
        EXPECT_EQ(blocks, static_cast<int>(row.blocks.size()));
        for (const auto &[position, width] : row.blocks) {
            const QWidget *block = stage.block(position);
            ASSERT_NE(block, nullptr) << position;
            EXPECT_NEAR(block->width(), width, 1) << position;
        }
        const QString name = track->accessibleName();
        for (std::size_t i = 0; i < row.values.size(); ++i) {
            EXPECT_TRUE(name.contains(QStringLiteral(": %1 (%2)").arg(row.values[i]).arg(row.shares[i])))
                << name.toStdString();
        }
        EXPECT_EQ(name.contains(QStringLiteral(". Нет данных")), row.empty) << name.toStdString();
        EXPECT_EQ(track->toolTip().contains(QStringLiteral("Нет данных")), row.empty);
    }
}

TEST(VexoSegmentedIndicatorTest, TheBarIsNamedWithTheWholeSplit) {
    Stage filled({1, 0, 2});
    EXPECT_EQ(filled.indicator->track()->accessibleName(),
              QStringLiteral("Агенты. Готов: 1 (33,3 %). Перерыв: 0 (0,0 %). Вызов: 2 (66,7 %). Итого: 3"));
    Stage empty({0, 0});
    EXPECT_EQ(empty.indicator->track()->accessibleName(),
              QStringLiteral("Агенты. Нет данных. Готов: 0 (0,0 %). Перерыв: 0 (0,0 %). Итого: 0"));
    Stage none({});
    EXPECT_EQ(none.indicator->track()->accessibleName(), QStringLiteral("Агенты. Нет данных. Итого: 0"));
}

TEST(VexoSegmentedIndicatorTest, TheTooltipMarksEachSegmentInItsColourWithMonospaceFigures) {
    Stage stage({1, 0, 2});
    const QString tooltip = stage.indicator->track()->toolTip();
    EXPECT_TRUE(Qt::mightBeRichText(tooltip));
    EXPECT_TRUE(
        tooltip.contains(QStringLiteral("<span style=\"color:%1\">■").arg(colors().statusOnCall.name())));
    EXPECT_TRUE(tooltip.contains(vexoMonospaceFamily()));
    EXPECT_TRUE(tooltip.contains(QStringLiteral("2&nbsp;&nbsp;(66,7 %)")));
    EXPECT_TRUE(tooltip.contains(QStringLiteral("Итого: ")));
    EXPECT_TRUE(tooltip.contains(colors().textPrimary.name()));
    Stage empty({0});
    EXPECT_TRUE(empty.indicator->track()->toolTip().contains(
        QStringLiteral("<span style=\"color:%1\">Нет данных").arg(colors().textMuted.name())));
}

TEST(VexoSegmentedIndicatorTest, TheBarPaintsTheBlocksOnTheBorderInsideItsRoundedCorners) {
    Stage stage({1, 0, 2});
    const QImage image = testing::renderWidget(stage.indicator->track());
    EXPECT_EQ(testing::pixelAt(image, {50, 8}), colors().statusAvailable);
    EXPECT_EQ(testing::pixelAt(image, {200, 8}), colors().statusOnCall);
    EXPECT_NE(testing::pixelAt(image, {0, 0}), colors().statusAvailable);  // the corner is cut
    Stage empty({0, 0, 0});
    EXPECT_EQ(testing::pixelAt(testing::renderWidget(empty.indicator->track()), {150, 8}), colors().border);
}

TEST(VexoSegmentedIndicatorTest, TheBarStopsAtMaxWidthEightPixelsAfterTheIcon) {
    auto *icon = new QWidget;
    icon->setFixedSize(16, 16);
    auto *indicator = new VexoSegmentedIndicator(
        {.title = QStringLiteral("Вызовы"), .segments = segments({2, 1}), .icon = icon, .maxWidth = 120});
    VexoThemeScope scope(VexoThemeData::defaultLight(), indicator);
    scope.resize(400, 20);
    scope.show();
    const QRect bar = indicator->track()->geometry();
    EXPECT_EQ(bar.left(), 16 + 8);
    EXPECT_EQ(bar.size(), QSize(120, 16));
    EXPECT_EQ(icon->geometry().left(), 0);
    EXPECT_EQ(icon->geometry().center().y(), bar.center().y());
}

}  // namespace
}  // namespace vexo
