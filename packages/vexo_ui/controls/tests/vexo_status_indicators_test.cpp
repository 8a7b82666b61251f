#include "vexo_ui/controls/vexo_status_indicators.h"

#include <gtest/gtest.h>

#include <memory>

#include "vexo_ui/controls/vexo_operator_status_catalog.h"
#include "vexo_ui/testing/render.h"

namespace vexo {
namespace {

const QColor white(0xFF, 0xFF, 0xFF);

// The indicator at 64 px inside a scope of `theme`, rendered; probes below are in 64 px units.
struct Stage {
    Stage(OperatorWorkStatus status, const VexoThemeData &theme = VexoThemeData::defaultLight()) {
        indicator = new VexoOperatorStatusIndicator({.status = status, .size = 64, .withTooltip = true});
        scope = std::make_unique<VexoThemeScope>(theme, indicator);
        scope->resize(indicator->size());
        image = testing::renderWidget(indicator);
    }
    QColor at(int x, int y) const { return testing::pixelAt(image, QPoint(x, y)); }
    std::unique_ptr<VexoThemeScope> scope;
    VexoOperatorStatusIndicator *indicator = nullptr;
    QImage image;
};

TEST(VexoStatusIndicatorsTest, OnCallIsARedDiscWithAWhiteCallGlyph) {
    const Stage stage(OperatorWorkStatus::onCall);
    const QColor red = VexoThemeData::defaultLight().colorScheme().statusOnCall;
    EXPECT_EQ(stage.indicator->size(), QSize(64, 64));
    EXPECT_EQ(stage.indicator->toolTip(), QStringLiteral("Вызов"));
    // The rim of the disc, top and bottom, left clear by the smaller glyph.
    EXPECT_EQ(stage.at(32, 9), red);
    EXPECT_EQ(stage.at(32, 56), red);
    EXPECT_EQ(stage.at(15, 24), red);  // left of the glyph, which is 0.7 of the disc's box
    // The handset's ear and mouth pieces.
    EXPECT_EQ(stage.at(23, 21), white);
    EXPECT_EQ(stage.at(43, 45), white);
    // The corner lies outside the disc.
    EXPECT_NE(stage.at(1, 1), red);
}

TEST(VexoStatusIndicatorsTest, BlockedIsAWhiteDiscWithTheBlockedGlyphInTheStatusColour) {
    const Stage stage(OperatorWorkStatus::blocked);
    const QColor red = VexoThemeData::defaultLight().colorScheme().statusBlocked;
    EXPECT_EQ(stage.at(19, 19), white);  // between the ring and the bar
    EXPECT_EQ(stage.at(45, 45), white);
    EXPECT_EQ(stage.at(32, 32), red);  // the bar across the centre
    EXPECT_EQ(stage.at(32, 2), red);   // the ring
}

TEST(VexoStatusIndicatorsTest, EveryOtherStatusIsADiscInItsColourThatFollowsTheTheme) {
    for (const OperatorWorkStatus status :
         {OperatorWorkStatus::available, OperatorWorkStatus::postProcessing, OperatorWorkStatus::offline}) {
        for (const VexoThemeData *theme : {&VexoThemeData::defaultLight(), &VexoThemeData::defaultDark()}) {
            SCOPED_TRACE(static_cast<int>(status));
            const Stage stage(status, *theme);
            const QColor color = VexoOperatorStatusCatalog::colorOf(status, *theme);
            EXPECT_EQ(stage.at(32, 32), color);
            EXPECT_EQ(stage.at(32, 9), color);
            EXPECT_NE(stage.at(1, 1), color);
        }
    }
}

TEST(VexoStatusIndicatorsTest, TheLayeredMarkShowsItsOuterColourAroundItsInnerOne) {
    const VexoColorScheme &colors = VexoThemeData::defaultDark().colorScheme();
    VexoLayeredStatusIndicator mark({.outerColor = colors.statusAvailable, .innerColor = colors.statusBreak});
    ASSERT_EQ(mark.size(), QSize(16, 16));
    const QWidget *inner =
        mark.findChild<QWidget *>(QStringLiteral("vexo-user-status-layered-indicator-inner"));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(mark.objectName(), QStringLiteral("vexo-user-status-layered-indicator"));
    EXPECT_EQ(inner->geometry(), QRect(3, 3, 10, 10));
    QImage image = testing::renderWidget(&mark);
    EXPECT_EQ(testing::pixelAt(image, QPoint(8, 8)), colors.statusBreak);      // the centre
    EXPECT_EQ(testing::pixelAt(image, QPoint(8, 4)), colors.statusBreak);      // inside the 5 px radius
    EXPECT_EQ(testing::pixelAt(image, QPoint(8, 2)), colors.statusAvailable);  // between 5 and 8
    EXPECT_EQ(testing::pixelAt(image, QPoint(14, 8)), colors.statusAvailable);
    EXPECT_NE(testing::pixelAt(image, QPoint(0, 0)), colors.statusAvailable);

    mark.setProps({.outerColor = colors.statusOffline, .innerColor = colors.statusOnCall});
    image = testing::renderWidget(&mark);
    EXPECT_EQ(testing::pixelAt(image, QPoint(8, 8)), colors.statusOnCall);
    EXPECT_EQ(testing::pixelAt(image, QPoint(8, 1)), colors.statusOffline);
}

TEST(VexoStatusIndicatorsTest, TheDotIsATwelvePixelDiscWithItsTooltip) {
    const QColor green = VexoThemeData::defaultLight().colorScheme().statusAvailable;
    VexoStatusDot dot({.color = green, .tooltip = QStringLiteral("В сети")});
    ASSERT_EQ(dot.size(), QSize(12, 12));
    EXPECT_EQ(dot.toolTip(), QStringLiteral("В сети"));
    QImage image = testing::renderWidget(&dot);
    EXPECT_EQ(testing::pixelAt(image, QPoint(6, 6)), green);
    EXPECT_EQ(testing::pixelAt(image, QPoint(6, 1)), green);
    EXPECT_NE(testing::pixelAt(image, QPoint(0, 0)), green);

    dot.setProps({});
    image = testing::renderWidget(&dot);
    EXPECT_NE(testing::pixelAt(image, QPoint(6, 6)), green);
    EXPECT_TRUE(dot.toolTip().isEmpty());
}

}  // namespace
}  // namespace vexo
