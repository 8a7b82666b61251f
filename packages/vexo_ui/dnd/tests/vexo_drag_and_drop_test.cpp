#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <any>

#include "vexo_ui/dnd/vexo_drag_session.h"
#include "vexo_ui/dnd/vexo_drag_source.h"
#include "vexo_ui/dnd/vexo_drop_target.h"

namespace vexo {
namespace {

struct Card {
    QString id;
};

// A window with two sources at the top (the second disabled), and two targets below: the left one
// takes cards, the right one takes nothing.
class DragAndDropTest : public ::testing::Test {
protected:
    DragAndDropTest() {
        window.resize(400, 300);
        source = new VexoDragSource({.child = new QLabel(QStringLiteral("Карточка")),
                                     .payload = std::any(Card{QStringLiteral("c-1")}),
                                     .key = QStringLiteral("source")},
                                    &window);
        source->setGeometry(10, 10, 120, 30);
        locked = new VexoDragSource({.child = new QLabel(QStringLiteral("Закрыта")),
                                     .payload = std::any(Card{QStringLiteral("c-2")}),
                                     .enabled = false},
                                    &window);
        locked->setGeometry(200, 10, 120, 30);
        auto *inner = new QLabel(QStringLiteral("Сюда"));
        accepting = new VexoDropTarget(
            {.child = inner,
             .accepts = [](const std::any &p) { return p.type() == typeid(Card); },
             .onHoverChanged = [this](bool on) { hovers.append(on); },
             .onDropped = [this](const std::any &p) { dropped.append(std::any_cast<Card>(p).id); }},
            &window);
        accepting->setGeometry(10, 150, 180, 140);
        refusing = new VexoDropTarget(
            {.child = new QLabel(QStringLiteral("Нет")),
             .accepts = [](const std::any &) { return false; },
             .onHoverChanged = [this](bool on) { refusedHovers.append(on); },
             .onDropped = [this](const std::any &) { dropped.append(QStringLiteral("refused")); }},
            &window);
        refusing->setGeometry(210, 150, 180, 140);
        window.show();
    }

    VexoDragSession *session() { return VexoDragSession::of(&window); }

    // Pointer events as the window delivers them while the button is held: to the pressed widget.
    void press(QWidget *widget, QPoint at = {20, 15}) {
        QTest::mousePress(widget, Qt::LeftButton, {}, at);
        grabbed = widget;
        pointer = widget->mapTo(&window, at);
    }
    void moveTo(QPoint inWindow) {
        const QPointF local = grabbed->mapFrom(&window, inWindow);
        QMouseEvent move(QEvent::MouseMove, local, grabbed->mapToGlobal(local), Qt::NoButton, Qt::LeftButton,
                         {});
        QApplication::sendEvent(grabbed, &move);
        pointer = inWindow;
    }
    void release() {
        const QPointF local = grabbed->mapFrom(&window, pointer);
        QMouseEvent up(QEvent::MouseButtonRelease, local, grabbed->mapToGlobal(local), Qt::LeftButton,
                       Qt::NoButton, {});
        QApplication::sendEvent(grabbed, &up);
    }
    QPoint centreOf(QWidget *widget) { return widget->geometry().center(); }

    QWidget window;
    VexoDragSource *source;
    VexoDragSource *locked;
    VexoDropTarget *accepting;
    VexoDropTarget *refusing;
    QWidget *grabbed = nullptr;
    QPoint pointer;
    QList<bool> hovers;
    QList<bool> refusedHovers;
    QStringList dropped;
};

TEST_F(DragAndDropTest, ADragStartsOnlyAtTheStartDistance) {
    const int distance = QApplication::startDragDistance();
    press(source);
    moveTo(pointer + QPoint(distance - 1, 0));
    EXPECT_FALSE(session()->isActive());
    moveTo(pointer + QPoint(1, 0));
    ASSERT_TRUE(session()->isActive());
    EXPECT_EQ(session()->source(), source);
    EXPECT_TRUE(source->isDragged());
    EXPECT_DOUBLE_EQ(source->paintedOpacity(), 0.4);
    // The image hangs from the point where the source was grabbed.
    ASSERT_NE(session()->image(), nullptr);
    EXPECT_EQ(session()->image()->geometry().topLeft(), pointer - QPoint(20, 15));
    EXPECT_EQ(session()->image()->size(), source->size());
}

TEST_F(DragAndDropTest, AReleaseOverAnAcceptingTargetDropsThePayload) {
    press(source);
    moveTo(centreOf(accepting));
    // The image lies under the pointer, yet the target below is found.
    EXPECT_TRUE(session()->image()->geometry().contains(pointer));
    EXPECT_EQ(session()->hoveredTarget(), accepting);
    release();
    EXPECT_EQ(dropped, QStringList{QStringLiteral("c-1")});
    EXPECT_FALSE(session()->isActive());
    EXPECT_EQ(session()->image(), nullptr);
    EXPECT_FALSE(source->isDragged());
    EXPECT_DOUBLE_EQ(source->paintedOpacity(), 1.0);
}

TEST_F(DragAndDropTest, TheHighlightFollowsThePointerOverAcceptingTargetsOnly) {
    press(source);
    moveTo(centreOf(accepting));
    EXPECT_TRUE(accepting->isHovered());
    moveTo(centreOf(refusing));
    EXPECT_FALSE(accepting->isHovered());
    EXPECT_FALSE(refusing->isHovered());
    moveTo(centreOf(accepting) + QPoint(5, 5));
    moveTo(QPoint(195, 60));  // between everything
    EXPECT_EQ(hovers, (QList<bool>{true, false, true, false}));
    EXPECT_TRUE(refusedHovers.isEmpty());
}

TEST_F(DragAndDropTest, NothingHappensOnEscapeOrAReleaseOverNoAcceptingTarget) {
    struct Case {
        const char *name;
        bool escape;
        QPoint releaseAt;
    };
    for (const Case &c : {Case{"escape over the target", true, centreOf(accepting)},
                          Case{"release over a refusing target", false, centreOf(refusing)},
                          Case{"release over nothing", false, QPoint(195, 60)}}) {
        SCOPED_TRACE(c.name);
        hovers.clear();
        press(source);
        moveTo(c.releaseAt);
        ASSERT_TRUE(session()->isActive());
        if (c.escape) {
            QTest::keyClick(&window, Qt::Key_Escape);
            EXPECT_FALSE(session()->isActive());
            EXPECT_FALSE(accepting->isHovered());
            // The release that follows belongs to no drag.
            moveTo(c.releaseAt + QPoint(1, 1));
        }
        release();
        EXPECT_FALSE(session()->isActive());
        EXPECT_TRUE(dropped.isEmpty());
        EXPECT_FALSE(source->isDragged());
    }
}

TEST_F(DragAndDropTest, ADisabledSourceNeverDragsAndShowsTheArrow) {
    EXPECT_EQ(source->cursor().shape(), Qt::OpenHandCursor);
    EXPECT_EQ(locked->cursor().shape(), Qt::ArrowCursor);
    press(locked);
    moveTo(centreOf(accepting));
    release();
    EXPECT_FALSE(session()->isActive());
    EXPECT_TRUE(dropped.isEmpty());
}

TEST_F(DragAndDropTest, TheWidgetsBelowSeeNoPointerWhileADragRuns) {
    int seen = 0;
    struct Counter : QObject {
        int *seen;
        explicit Counter(int *s) : seen(s) {}
        bool eventFilter(QObject *, QEvent *e) override {
            if (e->type() == QEvent::MouseMove) ++*seen;
            return false;
        }
    } counter(&seen);
    source->installEventFilter(&counter);
    press(source);
    moveTo(pointer + QPoint(QApplication::startDragDistance(), 0));
    const int before = seen;
    moveTo(centreOf(accepting));
    moveTo(centreOf(refusing));
    EXPECT_EQ(seen, before);
    session()->cancel();
}

TEST_F(DragAndDropTest, AHiddenSourceKeepsItsPlace) {
    source->setProps({.child = source->child(),
                      .payload = std::any(Card{QStringLiteral("c-1")}),
                      .feedback = VexoDragFeedback::hidden});
    const QRect place = source->geometry();
    press(source);
    moveTo(centreOf(accepting));
    EXPECT_DOUBLE_EQ(source->paintedOpacity(), 0.0);
    EXPECT_TRUE(source->isVisible());
    EXPECT_EQ(source->geometry(), place);
    session()->cancel();
    EXPECT_DOUBLE_EQ(source->paintedOpacity(), 1.0);
}

TEST_F(DragAndDropTest, ASourceDeletedMidDragEndsTheDrag) {
    press(source);
    moveTo(centreOf(accepting));
    grabbed = accepting;
    delete source;
    EXPECT_FALSE(session()->isActive());
    EXPECT_FALSE(accepting->isHovered());
}

}  // namespace
}  // namespace vexo
