#include "vexo_ui/foundation/vexo_visibility_transition.h"

#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/async/fake_scheduler.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

struct Stage {
    Stage() {
        auto *column = new QVBoxLayout(&window);
        target = new QWidget;
        auto *inner = new QVBoxLayout(target);
        inner->addWidget(new QLabel(QStringLiteral("Две строки\nтекста")));
        column->addWidget(target);
        column->addStretch();
        window.resize(200, 200);
        window.show();
    }
    double opacity() const {
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(target->graphicsEffect());
        return effect ? effect->opacity() : -1;
    }

    async::FakeScheduler scheduler;
    QWidget window;
    QWidget *target = nullptr;
};

TEST(VexoVisibilityTransitionTest, AFadeOutKeepsTheWidgetUntilItsEndAndLeavesNoEffectBehind) {
    Stage stage;
    VexoVisibilityTransition fade(stage.target, {});
    fade.setShown(false);
    EXPECT_TRUE(stage.target->isVisible());
    stage.scheduler.advance(100ms);
    EXPECT_TRUE(stage.target->isVisible());
    EXPECT_GT(stage.opacity(), 0.0);
    EXPECT_LT(stage.opacity(), 0.5);  // ease-out: most of the way at half time
    stage.scheduler.advance(120ms);
    EXPECT_FALSE(stage.target->isVisible());
    EXPECT_EQ(stage.target->graphicsEffect(), nullptr);
}

TEST(VexoVisibilityTransitionTest, AFadeInIsVisibleAtOnceAndTurningBackStartsWhereItWas) {
    Stage stage;
    stage.target->hide();
    VexoVisibilityTransition fade(stage.target, {});
    fade.setShown(true);
    EXPECT_TRUE(stage.target->isVisible());
    EXPECT_EQ(stage.opacity(), 0.0);
    stage.scheduler.advance(50ms);
    const double halfway = stage.opacity();
    EXPECT_GT(halfway, 0.3);
    fade.setShown(false);  // a change of mind: back from where it is, not from fully shown
    EXPECT_NEAR(stage.opacity(), halfway, 1e-9);
    stage.scheduler.advance(250ms);
    EXPECT_FALSE(stage.target->isVisible());
}

TEST(VexoVisibilityTransitionTest, AnExpansionGrowsTheHeightFromNothingToNaturalAndThenLetsGo) {
    Stage stage;
    stage.target->hide();
    VexoVisibilityTransition expand(stage.target, {.duration = 120ms, .fade = false, .animateHeight = true});
    const int natural = stage.target->layout()->sizeHint().height();
    expand.setShown(true);
    EXPECT_EQ(stage.target->maximumHeight(), 0);
    stage.scheduler.advance(48ms);
    EXPECT_GT(stage.target->maximumHeight(), 0);
    EXPECT_LT(stage.target->maximumHeight(), natural);
    stage.scheduler.advance(100ms);
    EXPECT_EQ(stage.target->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(stage.target->graphicsEffect(), nullptr);
}

}  // namespace
}  // namespace vexo
