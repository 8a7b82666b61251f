#include "client_supervisor/ui/client_supervisor_detail_frame.h"

#include <gtest/gtest.h>

#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/testing/render.h"

namespace vexo {
namespace {

const VexoColorScheme &light() {
    return VexoThemeData::defaultLight().colorScheme();
}

struct Stage {
    Stage(QSize size, double gapWidth, double gapEndOffset, Qt::LayoutDirection direction = Qt::LeftToRight)
        : scope(VexoThemeData::defaultLight()),
          frame(new ClientSupervisorDetailFrame(
              {.child = new QWidget, .gapWidth = gapWidth, .gapEndOffset = gapEndOffset})) {
        scope.setChild(frame);
        scope.setLayoutDirection(direction);
        scope.resize(size);
    }
    VexoThemeScope scope;
    ClientSupervisorDetailFrame *frame;
};

TEST(ClientSupervisorDetailFrameTest, TheTopLineIsOpenExactlyWhereTheGapLies) {
    struct Case {
        const char *name;
        Qt::LayoutDirection direction;
        double gapWidth;
        int openFrom;  // the first open x
        int openTo;    // the first closed x after it
    };
    for (const Case &c : std::initializer_list<Case>{{"ltr", Qt::LeftToRight, 200, 732, 932},
                                                     {"rtl", Qt::RightToLeft, 200, 68, 268},
                                                     {"no gap", Qt::LeftToRight, 0, 0, 0}}) {
        SCOPED_TRACE(c.name);
        Stage stage({1000, 120}, c.gapWidth, 68, c.direction);
        const QImage image = testing::renderWidget(&stage.scope);
        ASSERT_EQ(image.width(), 1000);
        // Away from the rounded corners, every pixel of the top row is line or opening.
        for (int x = 8; x < 992; ++x) {
            const bool open = x >= c.openFrom && x < c.openTo;
            const QColor pixel = testing::pixelAt(image, {x, 0});
            ASSERT_EQ(pixel, open ? light().surface : light().border) << "x " << x;
        }
        // The sides and the bottom stay closed, and the body lies on the surface inside them.
        EXPECT_EQ(testing::pixelAt(image, {0, 60}), light().border);
        EXPECT_EQ(testing::pixelAt(image, {999, 60}), light().border);
        EXPECT_EQ(testing::pixelAt(image, {500, 119}), light().border);
        EXPECT_EQ(testing::pixelAt(image, {500, 60}), light().surface);
        // Outside the corner radius the page shows through.
        EXPECT_EQ(testing::pixelAt(image, {0, 0}), light().background);
        EXPECT_EQ(testing::pixelAt(image, {999, 119}), light().background);
    }
}

TEST(ClientSupervisorDetailFrameTest, TheBodyIsInsetOneOnTheSidesAndBottomUnderAMouseTransparentBorder) {
    Stage stage({300, 100}, 0, 0);
    stage.scope.show();
    EXPECT_EQ(stage.frame->body()->geometry(), QRect(1, 0, 298, 99));
    DetailFrameBorder *border = stage.frame->border();
    EXPECT_EQ(border->geometry(), stage.frame->rect());
    EXPECT_TRUE(border->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Raised above the body, so that the line lies over it.
    EXPECT_EQ(stage.frame->children().last(), border);
}

TEST(ClientSupervisorDetailFrameTest, TheBorderRepaintsOnlyWhenColourGapOrDirectionChange) {
    Stage stage({400, 100}, 200, 68);
    DetailFrameBorder *border = stage.frame->border();
    const auto requests = [border] { return border->repaintRequests(); };
    int before = requests();
    stage.frame->setProps({.child = stage.frame->props().child, .gapWidth = 200, .gapEndOffset = 68});
    EXPECT_EQ(requests(), before);
    stage.frame->setProps({.child = stage.frame->props().child, .gapWidth = 120, .gapEndOffset = 68});
    EXPECT_EQ(requests(), ++before);
    stage.frame->setProps({.child = stage.frame->props().child, .gapWidth = 120, .gapEndOffset = 10});
    EXPECT_EQ(requests(), ++before);
    stage.scope.setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(requests(), ++before);
    stage.scope.setData(VexoThemeData::defaultDark());
    EXPECT_EQ(requests(), ++before);
    EXPECT_EQ(border->props().color, VexoThemeData::defaultDark().colorScheme().border);
}

TEST(ClientSupervisorDetailFrameTest, TheOpeningIsAHalfOpenStripOfTheTopPixelRowOnly) {
    const QPainterPath clip = DetailFrameBorder::strokeClip({1000, 100}, 200, 68, Qt::LeftToRight);
    EXPECT_FALSE(clip.contains(QPointF(732.5, 0.5)));
    EXPECT_FALSE(clip.contains(QPointF(931.5, 0.5)));
    EXPECT_TRUE(clip.contains(QPointF(731.5, 0.5)));
    EXPECT_TRUE(clip.contains(QPointF(932.5, 0.5)));
    EXPECT_TRUE(clip.contains(QPointF(800, 1.5)));
}

}  // namespace
}  // namespace vexo
