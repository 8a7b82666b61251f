#include "vexo_calling_widget/call_area.h"

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <memory>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling_widget/empty_call_area.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/table/vexo_scroll_area_bar.h"
#include "vexo_ui/table/vexo_scroll_bar.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

VexoCallCardSnapshot card(const char *id, const char *title = "Анна") {
    return {.callId = CallId(QString::fromLatin1(id)),
            .direction = CallDirection::incoming,
            .state = CallState::active,
            .title = QString::fromUtf8(title),
            .canHangup = true,
            .canToggleHold = true};
}

std::vector<CallId> ids(std::initializer_list<const char *> values) {
    std::vector<CallId> result;
    for (const char *value : values) result.emplace_back(QString::fromLatin1(value));
    return result;
}

class CallAreaFixture : public ::testing::Test {
protected:
    void make(std::vector<VexoCallCardSnapshot> cards) {
        scope = std::make_unique<VexoThemeScope>(VexoThemeData::defaultDark());
        area = new CallArea({.cards = std::move(cards),
                             .clock = &clock,
                             .onActivate = [this](const CallId &id) { activated.push_back(id); },
                             .onHangup = [this](const CallId &id) { hungUp.push_back(id); }});
        scope->setChild(area);
        scope->resize(340, 400);
        scope->show();
        scheduler.flushMicrotasks();
    }
    void update(std::vector<VexoCallCardSnapshot> cards) {
        CallArea::Props props = area->props();
        props.cards = std::move(cards);
        area->setProps(std::move(props));
    }
    void nextFrame() { scheduler.advance(1ms); }
    // Whether the card lies wholly within the area, as it is scrolled now.
    bool inView(const char *id) const {
        const AnimatedCallCard *widget = widgetOf(id);
        return area->rect().contains(QRect(widget->mapTo(area, QPoint(0, 0)), widget->size()));
    }
    AnimatedCallCard *widgetOf(const char *id) const {
        for (AnimatedCallCard *widget : area->cardWidgets())
            if (widget->card()->props().card.callId == CallId(QString::fromLatin1(id))) return widget;
        return nullptr;
    }

    async::FakeScheduler scheduler;
    VexoValueNotifier<DateTime> clock{DateTime::utc(2026, 3, 2, 9, 0)};
    std::unique_ptr<VexoThemeScope> scope;
    CallArea *area = nullptr;
    std::vector<CallId> activated;
    std::vector<CallId> hungUp;
};

TEST_F(CallAreaFixture, TheFirstCardGrowsInAfterTheFrameAndTheEmptyStateGoesAtOnce) {
    make({});
    EXPECT_TRUE(area->showsEmptyState());
    EXPECT_TRUE(area->emptyState()->isVisible());

    update({card("a")});
    EXPECT_TRUE(area->cardWidgets().empty());  // not before the frame is over
    nextFrame();
    EXPECT_EQ(area->displayedCalls(), ids({"a"}));
    EXPECT_FALSE(area->showsEmptyState());
    EXPECT_FALSE(area->emptyState()->isVisible());
    AnimatedCallCard *grown = widgetOf("a");
    ASSERT_NE(grown, nullptr);
    scheduler.advance(99ms);
    EXPECT_GT(grown->factor(), 0.0);
    EXPECT_LT(grown->factor(), 1.0);
    EXPECT_LT(grown->height(), grown->card()->height());
    scheduler.advance(101ms);
    EXPECT_EQ(grown->factor(), 1.0);
    EXPECT_EQ(grown->height(), grown->card()->height());
}

TEST_F(CallAreaFixture, TheLastCardShrinksAwayWithItsLastDataAndTheEmptyStateFollowsAfterTheDelay) {
    VexoCallCardSnapshot last = card("a", "Последний");
    make({last});
    EXPECT_FALSE(area->showsEmptyState());

    update({});
    nextFrame();
    EXPECT_TRUE(area->displayedCalls().empty());
    AnimatedCallCard *leaving = widgetOf("a");
    ASSERT_NE(leaving, nullptr);
    EXPECT_TRUE(leaving->isLeaving());
    EXPECT_EQ(leaving->card()->props().card.title, QStringLiteral("Последний"));
    EXPECT_FALSE(leaving->card()->props().onActivate);
    EXPECT_FALSE(leaving->card()->props().onHangup);
    scheduler.advance(200ms);
    EXPECT_GT(leaving->factor(), 0.0);
    EXPECT_LT(leaving->factor(), 1.0);
    EXPECT_FALSE(area->showsEmptyState());
    scheduler.advance(198ms);  // the application ran at the frame's end, 1 ms ago
    EXPECT_FALSE(area->showsEmptyState());
    scheduler.advance(1ms);
    EXPECT_TRUE(area->showsEmptyState());
    EXPECT_TRUE(area->emptyState()->isVisible());
    scheduler.flushMicrotasks();
    EXPECT_EQ(widgetOf("a"), nullptr);
}

TEST_F(CallAreaFixture, TheEmptyStateNeverComesWhenACallConnectsWithinTheDelay) {
    make({card("a")});
    update({});
    nextFrame();
    scheduler.advance(300ms);
    update({card("b")});
    nextFrame();
    scheduler.advance(2s);
    EXPECT_FALSE(area->showsEmptyState());
    EXPECT_FALSE(area->emptyState()->isVisible());
}

TEST_F(CallAreaFixture, TwoUpdatesInOneFrameApplyOnceWithTheNewerList) {
    make({});
    update({card("a")});
    update({card("b", "Борис")});
    nextFrame();
    EXPECT_EQ(area->displayedCalls(), ids({"b"}));
    ASSERT_EQ(area->cardWidgets().size(), 1u);  // "a" never came, so it never leaves either
    EXPECT_EQ(widgetOf("b")->card()->props().card.title, QStringLiteral("Борис"));
}

TEST_F(CallAreaFixture, NewCardsComeInAtTheirPlaceAndEveryCardTakesItsNewestDataAndOrder) {
    make({card("a"), card("b")});
    VexoCallCardSnapshot heldA = card("a", "Анна на удержании");
    heldA.state = CallState::held;
    update({card("b"), card("c"), heldA});
    nextFrame();
    EXPECT_EQ(area->displayedCalls(), ids({"b", "c", "a"}));
    EXPECT_EQ(widgetOf("a")->card()->props().card.title, QStringLiteral("Анна на удержании"));
    scheduler.advance(1s);
    const auto widgets = area->cardWidgets();
    ASSERT_EQ(widgets.size(), 3u);
    EXPECT_LT(widgetOf("b")->y(), widgetOf("c")->y());
    EXPECT_LT(widgetOf("c")->y(), widgetOf("a")->y());

    // Actions reach the area bound to the card's own call.
    QTest::mouseClick(widgetOf("c")->card()->findChild<QWidget *>(QStringLiteral("vexo-call-card-action-c")),
                      Qt::LeftButton);
    EXPECT_EQ(activated, ids({"c"}));
}

// More cards than the area holds scroll, with the kit's bar, under the wheel as under the bar; the
// area asks for no more height for them.
TEST_F(CallAreaFixture, CardsTallerThanTheAreaScrollIntoViewAndAskForNoHeight) {
    make({card("a")});
    const QSize least = area->minimumSizeHint();
    scope->resize(340, 220);
    update({card("a"), card("b"), card("c"), card("d"), card("e")});
    nextFrame();
    scheduler.advance(1s);
    EXPECT_EQ(area->minimumSizeHint(), least);
    EXPECT_EQ(area->height(), 220);
    QScrollBar *position = area->scrollArea()->verticalScrollBar();
    ASSERT_GT(position->maximum(), 0);
    EXPECT_TRUE(area->scrollBar()->bar()->isVisible());
    EXPECT_TRUE(inView("a"));
    EXPECT_FALSE(inView("e"));

    // The wheel scrolls the list to its end (a card passes the wheel on to the list's viewport): the
    // last card in full, the padding beneath it.
    QWidget *viewport = area->scrollArea()->viewport();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent wheel(at, viewport->mapToGlobal(at), {}, {0, -120 * 10}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &wheel);
    EXPECT_EQ(position->value(), position->maximum());
    EXPECT_TRUE(inView("e"));
    EXPECT_FALSE(inView("a"));
    EXPECT_EQ(widgetOf("e")->mapTo(area, QPoint(0, widgetOf("e")->height())).y(), area->height() - 12);

    // The kit's bar moves the list back to its start.
    area->scrollBar()->controller().jumpTo(0);
    EXPECT_EQ(position->value(), 0);
    EXPECT_TRUE(inView("a"));

    // With cards the area holds, nothing scrolls and the bar goes.
    update({card("a")});
    nextFrame();
    scheduler.advance(1s);
    EXPECT_EQ(position->maximum(), 0);
    EXPECT_FALSE(area->scrollBar()->bar()->isVisible());
    EXPECT_TRUE(inView("a"));
}

}  // namespace
}  // namespace vexo
