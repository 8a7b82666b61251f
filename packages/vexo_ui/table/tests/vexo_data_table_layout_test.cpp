#include "vexo_ui/table/vexo_data_table_layout.h"

#include <gtest/gtest.h>

#include <cmath>

#include "testing/support/qt_printers.h"

namespace vexo {

void PrintTo(const VexoDataTableColumnLayout &column, std::ostream *out) {
    *out << "{" << column.start << ", " << column.width << "}";
}

namespace {

VexoDataTableColumn flexible(const char *key, int flex, double minWidth,
                             std::optional<double> maxWidth = {}) {
    return {.key = QString::fromLatin1(key),
            .title = QString::fromLatin1(key),
            .flex = flex,
            .minWidth = minWidth,
            .maxWidth = maxWidth};
}

VexoDataTableColumn fixed(const char *key, double width, std::optional<QString> group = {}) {
    return {.key = QString::fromLatin1(key),
            .title = QString::fromLatin1(key),
            .groupTitle = group,
            .width = width};
}

struct Case {
    const char *name;
    std::vector<VexoDataTableColumn> columns;
    double width;
    int tableWidth;
    std::vector<VexoDataTableColumnLayout> expected;  // start and width of each column, by hand
};

TEST(VexoDataTableLayout, SharesTheWidthAsWorkedOutByHand) {
    const std::vector<Case> cases{
        // Minimum 308, extra 292 over 5 units; B and C saturate at level 36 (180 of it), the other
        // 112 goes to A's 3 units: A = 220 + 3 * (36 + 112 / 3) = 440.
        {"worked example",
         {flexible("a", 3, 220), flexible("b", 1, 44, 80), flexible("c", 1, 44, 80)},
         600,
         600,
         {{0, 440}, {440, 80}, {520, 80}}},
        {"below the minimum total",
         {flexible("a", 1, 200), fixed("b", 100)},
         250,
         300,
         {{0, 200}, {200, 100}}},
        {"every flexible column capped, width left over",
         {flexible("a", 1, 50, 100), flexible("b", 1, 50, 150)},
         400,
         400,
         {{0, 100}, {100, 150}}},
        {"fixed columns only", {fixed("a", 120), fixed("b", 80)}, 500, 500, {{0, 120}, {120, 80}}},
        {"fixed columns wider than offered",
         {fixed("a", 120), fixed("b", 80)},
         100,
         200,
         {{0, 120}, {120, 80}}},
        // Extra 250 over 2 units; B saturates at 20 (40), the 210 left go to A alone: 100 + 20 + 210.
        {"uncapped columns take what capped ones cannot",
         {flexible("a", 1, 100), flexible("b", 1, 50, 70)},
         400,
         400,
         {{0, 330}, {330, 70}}},
        // B has no flex to saturate with: it keeps its minimum; C saturates at 30 (60 of the extra
        // 200), A takes 100 + 30 + 140.
        {"a capped column of flex 0",
         {flexible("a", 1, 100), flexible("b", 0, 50, 50), flexible("c", 1, 50, 80)},
         400,
         400,
         {{0, 270}, {270, 50}, {320, 80}}},
        {"a maximum below the minimum, at the minimum total",
         {flexible("a", 1, 100), flexible("b", 1, 80, 60)},
         180,
         180,
         {{0, 100}, {100, 80}}},
        // B cannot grow; its level counts as 0, so A takes all 120 of the extra width.
        {"a maximum below the minimum, with width over",
         {flexible("a", 1, 100), flexible("b", 1, 80, 60)},
         300,
         300,
         {{0, 220}, {220, 80}}},
        // 33.33 each: the edges 33.33 and 66.67 round to 33 and 67.
        {"fractional shares snap with no gap",
         {flexible("a", 1, 0), flexible("b", 1, 0), flexible("c", 1, 0)},
         100,
         100,
         {{0, 33}, {33, 34}, {67, 33}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const VexoDataTableLayout layout = layoutVexoDataTable(c.columns, c.width);
        EXPECT_EQ(layout.tableWidth, c.tableWidth);
        EXPECT_EQ(layout.columns, c.expected);
        EXPECT_TRUE(std::isfinite(layout.share));
    }
}

TEST(VexoDataTableLayout, FixedColumnsOnlyShareNothing) {
    EXPECT_EQ(layoutVexoDataTable({fixed("a", 120), fixed("b", 80)}, 500).share, 0);
}

TEST(VexoDataTableLayout, WithoutAnOfferedWidthTheTableIsItsMinWidth) {
    EXPECT_EQ(vexoDataTableInputWidth(std::nullopt, 420), 420);
    EXPECT_EQ(vexoDataTableInputWidth(300.0, 420), 420);
    EXPECT_EQ(vexoDataTableInputWidth(900.0, 420), 900);
    // With minWidth 0 the table is exactly as wide as its minimum total.
    const VexoDataTableLayout layout = layoutVexoDataTable({flexible("a", 2, 150), fixed("b", 90)},
                                                           vexoDataTableInputWidth(std::nullopt, 0));
    EXPECT_EQ(layout.tableWidth, 240);
    EXPECT_EQ(layout.columns, (std::vector<VexoDataTableColumnLayout>{{0, 150}, {150, 90}}));
}

TEST(VexoDataTableLayout, EqualGroupTitlesGroupOnlyNeighbours) {
    const QString calls = QStringLiteral("Вызовы");
    const QString agents = QStringLiteral("Агенты");
    const VexoDataTableLayout separated =
        layoutVexoDataTable({fixed("a", 100, calls), fixed("b", 100, agents), fixed("c", 100, calls)}, 300);
    EXPECT_TRUE(separated.hasGroups);
    EXPECT_EQ(separated.groups,
              (std::vector<VexoDataTableGroupLayout>{
                  {0, calls, 0, 0, 0, 100}, {1, agents, 1, 1, 100, 100}, {2, calls, 2, 2, 200, 100}}));

    const VexoDataTableLayout merged = layoutVexoDataTable(
        {fixed("a", 100, calls), fixed("b", 100, calls), fixed("c", 100), fixed("d", 100, calls)}, 400);
    EXPECT_EQ(merged.groups,
              (std::vector<VexoDataTableGroupLayout>{{0, calls, 0, 1, 0, 200}, {1, calls, 3, 3, 300, 100}}));

    EXPECT_FALSE(layoutVexoDataTable({fixed("a", 100)}, 100).hasGroups);
}

}  // namespace
}  // namespace vexo
