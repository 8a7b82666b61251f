#include "vexo_calling_overlay/vexo_call_overlay_controller.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

class SomeData : public VexoCallOverlayData {};

class OverlayControllerFixture : public ::testing::Test {
protected:
    OverlayControllerFixture() {
        controller.changes().listen(lifetime,
                                    [this](const VexoCallOverlaySnapshot &s) { seen.push_back(s); });
    }

    async::FakeScheduler scheduler;
    VexoCallOverlayController controller;
    std::shared_ptr<const VexoCallOverlayData> data = std::make_shared<SomeData>();
    std::vector<VexoCallOverlaySnapshot> seen;
    async::Lifetime lifetime;
};

TEST_F(OverlayControllerFixture, StartsHidden) {
    const VexoCallOverlaySnapshot &s = controller.snapshot();
    EXPECT_FALSE(s.visible);
    EXPECT_EQ(s.title, QString());
    EXPECT_EQ(s.data, nullptr);
    EXPECT_EQ(s.offset, std::nullopt);
    EXPECT_EQ(s.size, QSizeF(360, 220));
    EXPECT_FALSE(s.modal);
    EXPECT_EQ(s.tone, VexoCallOverlayTone::neutral);
    EXPECT_EQ(toFloatingWindowTone(VexoCallOverlayTone::danger), VexoFloatingWindowTone::danger);
    EXPECT_EQ(&VexoCallOverlayController::instance(), &VexoCallOverlayController::instance());
}

TEST_F(OverlayControllerFixture, MovingOrClosingAHiddenOverlayDoesNothingAndHidingTwiceNotifiesOnce) {
    int closes = 0;
    controller.moveBy({10, 10});
    controller.requestClose();
    EXPECT_TRUE(seen.empty());

    controller.show(
        {.data = data, .title = QStringLiteral("Входящий вызов"), .onCloseRequested = [&] { ++closes; }});
    controller.hide();
    controller.hide();
    EXPECT_EQ(seen.size(), 2u);
    controller.requestClose();
    EXPECT_EQ(closes, 0);  // the handler went with the hide
    EXPECT_EQ(controller.snapshot(), VexoCallOverlaySnapshot());
}

TEST_F(OverlayControllerFixture, AShowWhileVisibleKeepsTheDraggedPositionAndAfterAHideIsCentred) {
    controller.show({.data = data, .title = QStringLiteral("Исходящий вызов")});
    controller.moveBy({30, -5});
    controller.moveBy({10, 10});
    EXPECT_EQ(controller.snapshot().offset, QPointF(40, 5));

    controller.show({.data = data,
                     .modal = true,
                     .size = {300, 200},
                     .title = QStringLiteral("Входящий вызов"),
                     .tone = VexoCallOverlayTone::success});
    EXPECT_EQ(controller.snapshot().offset, QPointF(40, 5));
    EXPECT_TRUE(controller.snapshot().modal);
    EXPECT_EQ(controller.snapshot().size, QSizeF(300, 200));

    controller.hide();
    controller.show({.data = data});
    EXPECT_EQ(controller.snapshot().offset, std::nullopt);
}

TEST_F(OverlayControllerFixture, ACloseRequestCallsTheHandlerOrHides) {
    int closes = 0;
    controller.show({.data = data, .onCloseRequested = [&] { ++closes; }});
    controller.requestClose();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(controller.snapshot().visible);

    controller.show({.data = data});  // a new show without a handler drops the old one
    controller.requestClose();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(controller.snapshot().visible);
}

}  // namespace
}  // namespace vexo
