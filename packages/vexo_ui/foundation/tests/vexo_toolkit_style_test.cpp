#include "vexo_ui/foundation/vexo_toolkit_style.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/testing/render.h"

namespace vexo {
namespace {

TEST(VexoToolkitStyle, DrawsAStockLineEditFromTheScopesPalette) {
    VexoToolkitStyle style;
    for (const VexoThemeData *theme :
         {&VexoThemeData::defaultLight(), &VexoThemeData::defaultSoftphoneDark()}) {
        auto *edit = new QLineEdit;
        edit->setStyle(&style);
        edit->setFixedSize(160, theme->controlSizes().medium);
        VexoThemeScope scope(*theme, edit);
        const QImage image = testing::renderWidget(&scope);
        const QPoint origin = edit->mapTo(&scope, QPoint(0, 0));
        const int middle = edit->height() / 2;
        // The border's straight run along the left side, and the fill inside it.
        EXPECT_EQ(testing::pixelAt(image, origin + QPoint(0, middle)), theme->colorScheme().border);
        EXPECT_EQ(testing::pixelAt(image, origin + QPoint(edit->width() - 1, middle)),
                  theme->colorScheme().border);
        EXPECT_EQ(testing::pixelAt(image, origin + QPoint(edit->width() - 8, middle)),
                  theme->colorScheme().surface);
    }
}

}  // namespace
}  // namespace vexo
