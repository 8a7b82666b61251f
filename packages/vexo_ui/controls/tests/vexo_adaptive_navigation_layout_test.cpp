#include "vexo_ui/controls/vexo_adaptive_navigation_layout.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWheelEvent>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "platform/async/fake_scheduler.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/testing/render.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

// A layout of two destinations and one action in a light scope, shown at `width`.
struct Stage {
    // `count`: the first destination's badge count, none for no badge.
    explicit Stage(int width, std::optional<int> count = {}) {
        if (count) badge = std::make_shared<VexoValueNotifier<int>>(*count);
        layout = new VexoAdaptiveNavigationLayout(props(0));
        scope = std::make_unique<VexoThemeScope>(VexoThemeData::defaultLight(), layout);
        scope->resize(width, 600);
        scope->show();
        scheduler.runUntilIdle();  // as the event loop would, before the user acts
    }

    VexoAdaptiveNavigationLayout::Props props(int selected) {
        return {.destinations = {{.id = QStringLiteral("calls"),
                                  .label = QStringLiteral("Вызовы"),
                                  .icon = VexoIcon::call,
                                  .badgeCount = badge},
                                 {.id = QStringLiteral("queue"),
                                  .label = QStringLiteral("Очередь"),
                                  .icon = VexoIcon::incoming}},
                .selectedIndex = selected,
                .onDestinationSelected = [this](int index) { selections.push_back(index); },
                .body = body,
                .actions = {{.id = QStringLiteral("exit"),
                             .label = QStringLiteral("Выйти"),
                             .icon = VexoIcon::signOut,
                             .onPressed = [this] { ++exits; }}}};
    }

    template <class T = QWidget>
    T *find(const QString &key) const {
        return layout->findChild<T *>(key);
    }
    QWidget *toggle() const { return find(QStringLiteral("vexo-adaptive-navigation-toggle")); }
    QWidget *barrier() const { return find(QStringLiteral("vexo-adaptive-navigation-overlay-barrier")); }
    bool shows(const QWidget *widget) const { return widget != nullptr && widget->isVisibleTo(layout); }
    void resize(int width) { scope->resize(width, 600); }

    async::FakeScheduler scheduler;
    std::shared_ptr<VexoValueNotifier<int>> badge;
    QWidget *body = new QWidget;
    std::vector<int> selections;
    int exits = 0;
    std::unique_ptr<VexoThemeScope> scope;
    VexoAdaptiveNavigationLayout *layout = nullptr;
};

TEST(VexoAdaptiveNavigationLayoutTest, ThePaneFollowsTheWidthAndTheToggle) {
    struct Row {
        int width;
        bool toggled;
        double pane;
        bool labels;
        bool toggle;
        bool barrier;
        int contentLeft;
    };
    const Row rows[] = {
        {1000, false, 220, true, false, false, 221},
        {700, false, 44, false, true, false, 45},
        {700, true, 220, true, true, false, 221},  // the content narrower by 176
        {500, false, 44, false, true, false, 45},
        {500, true, 220, true, true, true, 45},  // over the content, which keeps its width
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(::testing::Message() << row.width << (row.toggled ? " toggled" : ""));
        Stage stage(row.width);
        if (row.toggled) {
            QTest::mouseClick(stage.toggle(), Qt::LeftButton);
            stage.scheduler.advance(300ms);
        }
        EXPECT_DOUBLE_EQ(stage.layout->paneWidth(), row.pane);
        EXPECT_EQ(stage.layout->showsLabels(), row.labels);
        EXPECT_EQ(stage.shows(stage.toggle()), row.toggle);
        EXPECT_EQ(stage.shows(stage.barrier()), row.barrier);
        EXPECT_EQ(stage.layout->content()->geometry(),
                  QRect(row.contentLeft, 4, row.width - row.contentLeft, 596));
        EXPECT_EQ(stage.find(QStringLiteral("vexo-adaptive-navigation"))->width(),
                  static_cast<int>(row.pane) + (row.width < 640 ? 1 : 0));
        const QWidget *calls = stage.find(QStringLiteral("vexo-adaptive-navigation-calls"));
        EXPECT_EQ(calls->toolTip(), row.labels ? QString() : QStringLiteral("Вызовы"));
        EXPECT_EQ(calls->width(), row.labels ? 220 - 14 : 30);
    }
}

TEST(VexoAdaptiveNavigationLayoutTest, APressOnTheBarrierClosesTheFloatingPane) {
    Stage stage(500);
    QTest::mouseClick(stage.toggle(), Qt::LeftButton);
    stage.scheduler.advance(96ms);
    EXPECT_EQ(stage.layout->content()->geometry().width(), 455);  // mid-run too
    stage.scheduler.advance(300ms);
    ASSERT_TRUE(stage.shows(stage.barrier()));
    // What the user sees: the pane's surface at the left, the content dimmed by the scrim.
    const QImage image = testing::renderWidget(stage.layout);
    const VexoColorScheme &colors = VexoThemeData::defaultLight().colorScheme();
    EXPECT_EQ(testing::pixelAt(image, QPoint(210, 580)), colors.surface);
    EXPECT_EQ(testing::pixelAt(image, QPoint(220, 580)), colors.divider);
    const QColor dimmed = testing::pixelAt(image, QPoint(480, 580));
    const double a = colors.scrim.alphaF();
    const auto over = [&](double under, double top) { return under * (1 - a) + top * a; };
    EXPECT_NEAR(dimmed.redF(), over(colors.background.redF(), colors.scrim.redF()), 0.01);
    EXPECT_NEAR(dimmed.greenF(), over(colors.background.greenF(), colors.scrim.greenF()), 0.01);
    EXPECT_NEAR(dimmed.blueF(), over(colors.background.blueF(), colors.scrim.blueF()), 0.01);
    QTest::mouseClick(stage.barrier(), Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_FALSE(stage.layout->isExpanded());
    EXPECT_FALSE(stage.shows(stage.barrier()));
    stage.scheduler.advance(300ms);
    EXPECT_DOUBLE_EQ(stage.layout->paneWidth(), 44);
    EXPECT_EQ(stage.layout->content()->geometry().width(), 455);
}

TEST(VexoAdaptiveNavigationLayoutTest, LabelsShowOnceThePanePassesTheRailByHalfAPixel) {
    Stage stage(700);
    QTest::mouseClick(stage.toggle(), Qt::LeftButton);
    bool sawNarrowTick = false;
    bool sawLabels = false;
    for (int tick = 0; tick < 14; ++tick) {
        stage.scheduler.advance(16ms);
        const double width = stage.layout->paneWidth();
        EXPECT_EQ(stage.layout->showsLabels(), width > 44.5) << width;
        if (width <= 44.5 && width > 44) sawNarrowTick = true;
        sawLabels = sawLabels || stage.layout->showsLabels();
    }
    EXPECT_TRUE(sawNarrowTick);  // the first ticks are under the threshold
    EXPECT_TRUE(sawLabels);
    EXPECT_DOUBLE_EQ(stage.layout->paneWidth(), 220);

    QTest::mouseClick(stage.toggle(), Qt::LeftButton);
    stage.scheduler.advance(150ms);
    EXPECT_TRUE(stage.layout->showsLabels());
    EXPECT_GT(stage.layout->paneWidth(), 44.5);
    stage.scheduler.advance(100ms);
    EXPECT_FALSE(stage.layout->showsLabels());
    EXPECT_DOUBLE_EQ(stage.layout->paneWidth(), 44);
}

TEST(VexoAdaptiveNavigationLayoutTest, AToggleMidRunTurnsBackFromTheCurrentWidth) {
    Stage stage(700);
    QTest::mouseClick(stage.toggle(), Qt::LeftButton);
    stage.scheduler.advance(96ms);
    const double midway = stage.layout->paneWidth();
    ASSERT_GT(midway, 44);
    ASSERT_LT(midway, 220);
    QTest::mouseClick(stage.toggle(), Qt::LeftButton);
    stage.scheduler.advance(16ms);
    EXPECT_LE(stage.layout->paneWidth(), midway);
    EXPECT_GT(stage.layout->paneWidth(), midway - 5);  // no jump to either end
    stage.scheduler.advance(300ms);
    EXPECT_DOUBLE_EQ(stage.layout->paneWidth(), 44);
}

TEST(VexoAdaptiveNavigationLayoutTest, ALongListScrollsUnderTheWheelAndTheActionsStay) {
    async::FakeScheduler scheduler;
    VexoAdaptiveNavigationLayout::Props props;
    for (int i = 0; i < 20; ++i) {
        props.destinations.push_back(
            {.id = QString::number(i), .label = QStringLiteral("Раздел %1").arg(i), .icon = VexoIcon::call});
    }
    props.actions = {
        {.id = QStringLiteral("exit"), .label = QStringLiteral("Выйти"), .icon = VexoIcon::signOut}};
    auto *layout = new VexoAdaptiveNavigationLayout(std::move(props));
    VexoThemeScope scope(VexoThemeData::defaultLight(), layout);
    scope.resize(1000, 300);
    scope.show();
    const auto top = [&](const QString &key) {
        const QWidget *widget = layout->findChild<QWidget *>(key);
        return widget->mapTo(layout, QPoint(0, 0)).y();
    };
    const QString last = QStringLiteral("vexo-adaptive-navigation-19");
    const QString exit = QStringLiteral("vexo-adaptive-navigation-action-exit");
    const int exitTop = top(exit);
    ASSERT_GT(top(last), exitTop);  // below the fold
    QWidget *list =
        layout->findChild<QWidget *>(QStringLiteral("vexo-adaptive-navigation-0"))->parentWidget();
    QWheelEvent wheel(QPointF(20, 20), list->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120 * 10),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list->parentWidget(), &wheel);
    EXPECT_LT(top(last) + 30, exitTop);  // the last entry in sight above the actions
    EXPECT_EQ(top(exit), exitTop);
}

TEST(VexoAdaptiveNavigationLayoutTest, TheUsersChoiceSurvivesCrossingTheBreakpoints) {
    for (const bool opened : {true, false}) {
        SCOPED_TRACE(opened ? "opened" : "never opened");
        Stage stage(700);
        if (opened) QTest::mouseClick(stage.toggle(), Qt::LeftButton);
        stage.scheduler.advance(300ms);
        stage.resize(1000);
        stage.scheduler.advance(300ms);
        EXPECT_DOUBLE_EQ(stage.layout->paneWidth(), 220);
        EXPECT_FALSE(stage.shows(stage.toggle()));
        stage.resize(700);
        stage.scheduler.advance(300ms);
        EXPECT_EQ(stage.layout->isExpanded(), opened);
        EXPECT_DOUBLE_EQ(stage.layout->paneWidth(), opened ? 220 : 44);
        EXPECT_EQ(stage.layout->showsLabels(), opened);
    }
}

TEST(VexoAdaptiveNavigationLayoutTest, TheBadgeFollowsTheCountWhileShown) {
    struct Row {
        int count;
        QString text;  // empty: no badge
    };
    const Row rows[] = {
        {0, {}}, {7, QStringLiteral("7")}, {99, QStringLiteral("99")}, {120, QStringLiteral("99+")}};
    const QString key = QStringLiteral("vexo-adaptive-navigation-badge-calls");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.count);
        Stage stage(1000, row.count);
        const auto *badge = stage.find<QLabel>(key);
        if (row.text.isEmpty()) {
            EXPECT_EQ(badge, nullptr);
            continue;
        }
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->text(), row.text);
        // Over the icon's top-right corner, 6 above and 7 beyond it.
        const QWidget *icon = stage.find(QStringLiteral("vexo-adaptive-navigation-icon-calls"));
        EXPECT_EQ(badge->geometry().top(), icon->geometry().top() - 6);
        EXPECT_EQ(badge->geometry().right(), icon->geometry().right() + 7);
        EXPECT_GE(badge->width(), 14);
    }

    Stage stage(1000, 7);
    // Each change is followed by the microtasks the event loop would run before the next paint.
    const auto set = [&](int count) {
        stage.badge->setValue(count);
        stage.scheduler.runUntilIdle();
    };
    set(8);
    EXPECT_EQ(stage.find<QLabel>(key)->text(), QStringLiteral("8"));
    set(0);
    EXPECT_EQ(stage.find<QLabel>(key), nullptr);
    stage.scope->hide();
    set(3);  // not listened to while hidden
    stage.scope->show();
    ASSERT_NE(stage.find<QLabel>(key), nullptr);
    EXPECT_EQ(stage.find<QLabel>(key)->text(), QStringLiteral("3"));
    set(150);
    EXPECT_EQ(stage.find<QLabel>(key)->text(), QStringLiteral("99+"));
}

TEST(VexoAdaptiveNavigationLayoutTest, SelectingAnotherDestinationMovesTheBar) {
    Stage stage(1000, 2);
    const auto bar = [&](const char *id) {
        return stage.find(QStringLiteral("vexo-adaptive-navigation-indicator-") + QLatin1String(id))
            ->height();
    };
    EXPECT_EQ(bar("calls"), 17);  // 16.8 px, painted smooth
    EXPECT_EQ(bar("queue"), 0);

    QTest::mouseClick(stage.find(QStringLiteral("vexo-adaptive-navigation-queue")), Qt::LeftButton);
    EXPECT_EQ(stage.selections, std::vector<int>{1});
    stage.layout->setProps(stage.props(1));
    stage.scheduler.advance(96ms);
    EXPECT_GT(bar("queue"), 8);  // ease-out: most of the way in the first half
    EXPECT_LT(bar("queue"), 17);
    EXPECT_GT(bar("calls"), 0);
    EXPECT_LT(bar("calls"), 9);
    stage.scheduler.advance(120ms);
    EXPECT_EQ(bar("queue"), 17);
    EXPECT_EQ(bar("calls"), 0);
    EXPECT_EQ(stage.selections, std::vector<int>{1});

    QTest::mouseClick(stage.find(QStringLiteral("vexo-adaptive-navigation-action-exit")), Qt::LeftButton);
    EXPECT_EQ(stage.exits, 1);
}

TEST(VexoAdaptiveNavigationLayoutTest, EveryKeyIsThereForTwoDestinationsAndOneAction) {
    Stage stage(500, 1);
    QTest::mouseClick(stage.toggle(), Qt::LeftButton);
    const char *keys[] = {"vexo-adaptive-navigation",
                          "vexo-adaptive-navigation-toggle",
                          "vexo-adaptive-navigation-overlay-barrier",
                          "vexo-adaptive-navigation-calls",
                          "vexo-adaptive-navigation-queue",
                          "vexo-adaptive-navigation-icon-calls",
                          "vexo-adaptive-navigation-icon-queue",
                          "vexo-adaptive-navigation-indicator-calls",
                          "vexo-adaptive-navigation-indicator-queue",
                          "vexo-adaptive-navigation-badge-calls",
                          "vexo-adaptive-navigation-action-exit",
                          "vexo-adaptive-navigation-action-icon-exit"};
    for (const char *key : keys) EXPECT_NE(stage.find(QString::fromLatin1(key)), nullptr) << key;
    for (const char *key : {"vexo-adaptive-navigation-calls", "vexo-adaptive-navigation-queue",
                            "vexo-adaptive-navigation-action-exit"}) {
        EXPECT_NE(stage.find<QAbstractButton>(QString::fromLatin1(key)), nullptr) << key;
    }
    EXPECT_EQ(stage.find(QStringLiteral("vexo-adaptive-navigation-badge-queue")), nullptr);
    EXPECT_EQ(stage.find(QStringLiteral("vexo-adaptive-navigation-indicator-exit")), nullptr);
    EXPECT_EQ(stage.toggle()->toolTip(), QStringLiteral("Свернуть меню"));
}

}  // namespace
}  // namespace vexo
