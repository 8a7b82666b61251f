#include "vexo_calling_diagnostics/views/vexo_draggable_calling_diagnostics_window.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <memory>

#include "testing/support/qt_printers.h"
#include "vexo_calling_diagnostics/views/vexo_calling_diagnostics_placement.h"

namespace vexo {
namespace {

struct PlacementCase {
    QSize area;
    QPoint storedOffset;
    QRect expected;
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, ShrinksToTheAreaAndKeepsTheMargins) {
    VexoCallingDiagnosticsPlacement placement(GetParam().storedOffset, {500, 680});
    EXPECT_EQ(placement.layout(GetParam().area), GetParam().expected);
    EXPECT_EQ(placement.offset(), GetParam().expected.topLeft());
}

INSTANTIATE_TEST_SUITE_P(Areas, PlacementTest,
                         ::testing::Values(PlacementCase{{1200, 900}, {28, 28}, {28, 28, 500, 680}},
                                           PlacementCase{{523, 900}, {28, 28}, {12, 28, 499, 680}},
                                           PlacementCase{{300, 300}, {28, 28}, {12, 12, 276, 276}},
                                           PlacementCase{{300, 300}, {900, 700}, {12, 12, 276, 276}},
                                           PlacementCase{{300, 300}, {-50, -50}, {12, 12, 276, 276}},
                                           PlacementCase{{1200, 900}, {1000, 600}, {688, 208, 500, 680}},
                                           PlacementCase{{10, 20}, {28, 28}, {12, 12, 0, 0}}));

TEST(PlacementTest, AClampedDragIsStoredSoDraggingBackMovesAtOnce) {
    VexoCallingDiagnosticsPlacement placement({28, 28}, {500, 680});
    const QSize area(1200, 900);
    EXPECT_EQ(placement.drag(area, {5000, 0}).topLeft(), QPoint(688, 28));
    EXPECT_EQ(placement.drag(area, {0, -5000}).topLeft(), QPoint(688, 12));
    EXPECT_EQ(placement.drag(area, {-10, 10}).topLeft(), QPoint(678, 22));
}

// A workspace with a button the window floats over.
class WindowTest : public ::testing::Test {
protected:
    WindowTest() {
        workspace.resize(1200, 900);
        beneath = new QPushButton(QStringLiteral("beneath"), &workspace);
        beneath->setGeometry(900, 800, 200, 60);
        QObject::connect(beneath, &QPushButton::clicked, [this] { ++beneathClicks; });
        workspace.show();
    }

    std::unique_ptr<VexoDraggableCallingDiagnosticsWindow> open() {
        return std::make_unique<VexoDraggableCallingDiagnosticsWindow>(
            &workspace, VexoDraggableCallingDiagnosticsWindow::Options{}, [this](auto drag) {
                this->drag = std::move(drag);
                return new QWidget;
            });
    }

    QWidget workspace;
    QPushButton *beneath = nullptr;
    int beneathClicks = 0;
    VexoDraggableCallingDiagnosticsWindow::Drag drag;
};

TEST_F(WindowTest, CoversTheWorkspaceButOnlyThePanelTakesPresses) {
    auto window = open();
    window->show();
    EXPECT_EQ(window->geometry(), workspace.rect());
    ASSERT_EQ(workspace.findChild<QWidget *>(QStringLiteral("calling-diagnostics-window")), window->panel());
    EXPECT_EQ(window->panel()->geometry(), QRect(28, 28, 500, 680));
    EXPECT_EQ(workspace.childAt(100, 100), window->panel());

    QTest::mouseClick(workspace.windowHandle(), Qt::LeftButton, {}, QPoint(1000, 830));
    EXPECT_EQ(beneathClicks, 1);
}

TEST_F(WindowTest, FollowsTheWorkspaceAndTheDragAndReopensAtTheStart) {
    auto window = open();
    window->show();
    drag({5000, -5000});
    EXPECT_EQ(window->panel()->geometry(), QRect(688, 12, 500, 680));

    workspace.resize(300, 300);
    EXPECT_EQ(window->geometry(), QRect(0, 0, 300, 300));
    EXPECT_EQ(window->panel()->geometry(), QRect(12, 12, 276, 276));

    window.reset();
    workspace.resize(1200, 900);
    auto reopened = open();
    EXPECT_EQ(reopened->panel()->geometry(), QRect(28, 28, 500, 680));
}

}  // namespace
}  // namespace vexo
