#include "vexo_ui/foundation/vexo_text_style.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>

#include "vexo_ui/foundation/vexo_theme_data.h"

namespace vexo {
namespace {

TEST(VexoMonospaceTextStyle, UsesTheBundledFamilyWithDigitsOfEqualAdvance) {
    const VexoTextStyle body = VexoThemeData::defaultLight().toolkitTheme().typography().body;
    const VexoTextStyle figures = vexoMonospaceTextStyle(body);
    EXPECT_EQ(vexoMonospaceFamily(), QStringLiteral("Source Code Pro"));
    EXPECT_EQ(QFontInfo(figures.font()).family(), QStringLiteral("Source Code Pro"));
    EXPECT_EQ(figures.leadingDistribution, VexoLeadingDistribution::even);
    EXPECT_EQ(figures.pixelSize, body.pixelSize);
    EXPECT_EQ(figures.color, body.color);

    const QFontMetricsF metrics(figures.font());
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    EXPECT_GT(zero, 0);
    for (char digit = '1'; digit <= '9'; ++digit) {
        SCOPED_TRACE(digit);
        EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char(digit)), zero);
    }
}

TEST(VexoTextStyle, TheUiFamilyIsThePlatformsAndSizesAreLogicalPixels) {
    const VexoTextTheme &text = VexoThemeData::defaultDark().toolkitTheme().typography();
    const QFont title = text.title.font();
    EXPECT_EQ(QFontInfo(title).family(), QFontInfo(QGuiApplication::font()).family());
    EXPECT_EQ(title.pixelSize(), 20);
    EXPECT_EQ(QFontInfo(title).weight(), 600);
    EXPECT_EQ(text.caption.color, VexoThemeData::defaultDark().colorScheme().textSecondary);
}

TEST(VexoFixedPitchFont, IsThePlatformsFixedFontAndNotTheBundledOne) {
    const QFontInfo fixed(vexoFixedPitchFont());
    EXPECT_TRUE(fixed.fixedPitch());
    EXPECT_NE(fixed.family(), vexoMonospaceFamily());
}

}  // namespace
}  // namespace vexo
