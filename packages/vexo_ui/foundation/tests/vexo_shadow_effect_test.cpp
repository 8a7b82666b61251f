#include "vexo_ui/foundation/vexo_shadow_effect.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "vexo_ui/foundation/vexo_theme_data.h"
#include "vexo_ui/testing/render.h"

namespace vexo {
namespace {

// A frame filled with the surface colour on the theme's background, casting `layers`.
class ShadowStage : public QWidget {
public:
    ShadowStage(const VexoThemeData &theme, const VexoShadowList &layers) : theme_(theme) {
        setFixedSize(400, 400);
        frame = new Frame(theme, this);
        frame->setGeometry(100, 60, 200, 120);
        auto *effect = new VexoShadowEffect(frame);
        effect->setShadow(layers, theme.radii().large);
        frame->setGraphicsEffect(effect);
    }
    struct Frame : QWidget {
        Frame(const VexoThemeData &theme, QWidget *parent) : QWidget(parent), theme(theme) {}
        void paintEvent(QPaintEvent *) override {
            QPainter(this).fillRect(rect(), theme.colorScheme().surface);
        }
        const VexoThemeData &theme;
    };
    Frame *frame;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), theme_.colorScheme().background);
    }

private:
    const VexoThemeData &theme_;
};

// How much darker than the background a pixel is, summed over its colour channels.
int darkening(const QImage &image, QPoint at, const QColor &background) {
    const QColor pixel = testing::pixelAt(image, at);
    return (background.red() - pixel.red()) + (background.green() - pixel.green()) +
           (background.blue() - pixel.blue());
}

TEST(VexoShadowEffect, AHighShadowFadesWithDistanceIsDarkerInDarkAndLeavesTheFrameAlone) {
    // The share of the background's brightness that the shadow takes away just below the frame.
    double shareBelow[2] = {};
    const VexoThemeData *presets[2] = {&VexoThemeData::defaultLight(), &VexoThemeData::defaultDark()};
    for (int i = 0; i < 2; ++i) {
        const VexoThemeData &theme = *presets[i];
        ShadowStage stage(theme, theme.shadows().high);
        const QImage image = testing::renderWidget(&stage);
        const QColor background = theme.colorScheme().background;
        const int centreX = 200;
        const int bottom = 180;
        const int near = darkening(image, {centreX, bottom + 8}, background);
        const int middle = darkening(image, {centreX, bottom + 40}, background);
        const int far = darkening(image, {centreX, bottom + 200}, background);
        EXPECT_GT(near, middle);
        EXPECT_GT(middle, 0);
        EXPECT_EQ(far, 0);
        // The shadow falls below: above the frame there is less of it than as far below.
        EXPECT_LT(darkening(image, {centreX, 60 - 8}, background), near);
        EXPECT_EQ(testing::pixelAt(image, {centreX, 120}), theme.colorScheme().surface);
        // Its corners and edges: the shadow is drawn around the frame, the frame stays where it is.
        for (const QPoint at : {QPoint(100, 60), QPoint(299, 179), QPoint(100, 120), QPoint(299, 120)}) {
            EXPECT_EQ(testing::pixelAt(image, at), theme.colorScheme().surface) << at.x() << "," << at.y();
        }
        shareBelow[i] = double(near) / (background.red() + background.green() + background.blue());
    }
    EXPECT_GT(shareBelow[1], shareBelow[0]);
}

TEST(VexoShadowEffect, TheFocusRingShowsThreePixelsOfSpreadUnblurred) {
    for (const VexoThemeData *theme : {&VexoThemeData::defaultLight(), &VexoThemeData::defaultDark()}) {
        ShadowStage stage(*theme, theme->shadows().focusRing);
        const QImage image = testing::renderWidget(&stage);
        QImage expected(1, 1, QImage::Format_ARGB32_Premultiplied);
        expected.fill(theme->colorScheme().background);
        QPainter(&expected).fillRect(0, 0, 1, 1, theme->shadows().focusRing.front().color);
        const QColor ring = testing::pixelAt(expected, {0, 0});
        // The frame spans x 100..299 and y 60..179; measured along the middle of each side.
        for (int distance = 1; distance <= 3; ++distance) {
            SCOPED_TRACE(distance);
            EXPECT_EQ(testing::pixelAt(image, {299 + distance, 120}), ring);
            EXPECT_EQ(testing::pixelAt(image, {100 - distance, 120}), ring);
            EXPECT_EQ(testing::pixelAt(image, {200, 179 + distance}), ring);
            EXPECT_EQ(testing::pixelAt(image, {200, 60 - distance}), ring);
        }
        EXPECT_EQ(testing::pixelAt(image, {299 + 4, 120}), theme->colorScheme().background);
        EXPECT_EQ(testing::pixelAt(image, {200, 179 + 4}), theme->colorScheme().background);
        EXPECT_EQ(testing::pixelAt(image, {298, 120}), theme->colorScheme().surface);
    }
}

TEST(VexoShadowEffect, TheShadowOfOneSizeIsPaintedOnce) {
    const VexoShadowList &layers = VexoThemeData::defaultDark().shadows().medium;
    const QImage first = VexoShadowEffect::render({120, 80}, 10, layers);
    EXPECT_EQ(first.size(),
              QSize(120, 80) + 2 * QSize(VexoShadowEffect::margin(layers), VexoShadowEffect::margin(layers)));
    // The outermost pixels are transparent: nothing of the blur is cut off at the margin.
    EXPECT_EQ(qAlpha(first.pixel(0, first.height() / 2)), 0);
    EXPECT_EQ(qAlpha(first.pixel(first.width() / 2, first.height() - 1)), 0);
}

TEST(VexoShadowEffect, ALargeShadowIsKeptAsItsCornersAndEdgesAndPaintsAsTheWholeOne) {
    const VexoThemeData &theme = VexoThemeData::defaultLight();
    const struct {
        QSize size;
        bool compacted;
    } cases[] = {{{900, 700}, true}, {{90, 1000}, true}, {{60, 40}, false}};
    for (const VexoShadowList *layers : {&theme.shadows().medium, &theme.shadows().high}) {
        for (const auto &[size, compacted] : cases) {
            SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
            const qreal radius = theme.radii().large;
            const QSize compact = VexoShadowEffect::compactSize(size, radius, *layers);
            EXPECT_EQ(compact != size, compacted);
            EXPECT_LE(compact.width(), size.width());
            EXPECT_LE(compact.height(), size.height());
            const QImage whole = VexoShadowEffect::render(size, radius, *layers);
            // On a screen of one and of two device pixels a logical one.
            for (const int ratio : {1, 2}) {
                QImage expected(whole.size() * ratio, QImage::Format_ARGB32_Premultiplied);
                expected.fill(0);
                QPainter(&expected).drawImage(QRectF(QPointF(0, 0), QSizeF(expected.size())), whole);
                QImage painted(expected.size(), QImage::Format_ARGB32_Premultiplied);
                painted.fill(0);
                {
                    QPainter painter(&painted);
                    VexoShadowEffect::paint(painter, {0, 0}, size, radius, *layers, ratio);
                }
                int differing = 0;
                for (int y = 0; y < expected.height(); ++y)
                    for (int x = 0; x < expected.width(); ++x)
                        differing += expected.pixel(x, y) != painted.pixel(x, y);
                EXPECT_EQ(differing, 0) << "at " << ratio << "x";
            }
        }
    }
}

}  // namespace
}  // namespace vexo
