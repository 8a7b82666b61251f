#include "vexo_ui/foundation/vexo_icon.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>

namespace vexo {
namespace {

struct Coverage {
    int opaque = 0;
    int otherColour = 0;
};

// Counts the pixels that the glyph covers at least a quarter, and those covered at least half whose
// colour is not `colour` (allowing the rounding of un-premultiplying a half-covered pixel).
Coverage coverage(const QPixmap &pixmap, const QColor &colour) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    Coverage result;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() < 64) continue;
            ++result.opaque;
            if (pixel.alpha() < 128) continue;
            const auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
            if (!near(pixel.red(), colour.red()) || !near(pixel.green(), colour.green()) ||
                !near(pixel.blue(), colour.blue())) {
                ++result.otherColour;
            }
        }
    }
    return result;
}

TEST(VexoIconTest, EveryGlyphRendersAtTwelveAndSixteenPixelsInTheGivenColour) {
    const QColor colour(0x1F, 0x6F, 0x6B);
    for (const VexoIconEntry &entry : VexoIcon::table()) {
        for (const int size : {12, 16}) {
            SCOPED_TRACE(testing::Message() << entry.name << " at " << size);
            const QPixmap pixmap = VexoIcon::pixmap(entry.codePoint, size, colour, 1.0);
            ASSERT_EQ(pixmap.size(), QSize(size, size));
            const Coverage seen = coverage(pixmap, colour);
            EXPECT_GT(seen.opaque, 0);
            EXPECT_EQ(seen.otherColour, 0);
        }
    }
}

TEST(VexoIconTest, TheGlyphsThatTheKitNamesAreAllThere) {
    for (const char16_t codePoint :
         {0xE8BB, 0xE72C, 0xE700, 0xF3B1, 0xE545, 0xECED, 0xE9F5, 0xF49C, 0xF2D9, 0xE8F8, 0xEA3B, 0xF737,
          0xE717, 0xED95, 0xE77E, 0xE774, 0xE896, 0xE712, 0xE8C8, 0xE270, 0xEF4F, 0xE72E, 0xF772, 0xE8B5}) {
        EXPECT_TRUE(VexoIcon::has(codePoint)) << std::hex << static_cast<int>(codePoint);
    }
    EXPECT_FALSE(VexoIcon::has(0x0041));
    EXPECT_TRUE(VexoIcon::pixmap(0x0041, 16, Qt::black, 1.0).isNull());
}

TEST(VexoIconTest, APixelRatioOfTwoRendersTwiceTheDevicePixelsAtTheSameLogicalSize) {
    const QPixmap pixmap = VexoIcon::pixmap(VexoIcon::close, 16, Qt::red, 2.0);
    EXPECT_EQ(pixmap.size(), QSize(32, 32));
    EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), QSize(16, 16));
}

TEST(VexoIconTest, PaintCentresTheGlyphInTheRect) {
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        VexoIcon::paint(painter, QRectF(0, 0, 40, 40), VexoIcon::filledCircle, 16, QColor(0xC1, 0x3B, 0x3B));
    }
    EXPECT_EQ(image.pixelColor(20, 20), QColor(0xC1, 0x3B, 0x3B));
    EXPECT_EQ(image.pixelColor(5, 20), QColor(Qt::white));  // outside the 16 px glyph
    EXPECT_EQ(image.pixelColor(20, 35), QColor(Qt::white));
}

}  // namespace
}  // namespace vexo
