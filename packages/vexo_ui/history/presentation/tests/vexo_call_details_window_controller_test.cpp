#include "vexo_ui/history/presentation/vexo_call_details_window_controller.h"

#include <gtest/gtest.h>

#include <QList>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_ui/history/testing/vexo_call_history_samples.h"

namespace vexo {

namespace {

struct Recorder {
    explicit Recorder(VexoCallDetailsWindowController &controller) {
        controller.changes().listen(lifetime,
                                    [this](const VexoCallDetailsWindowSnapshot &s) { seen.append(s); });
    }
    QList<VexoCallDetailsWindowSnapshot> seen;
    async::Lifetime lifetime;
};

TEST(VexoCallDetailsWindowControllerTest, CloseTwiceNotifiesOnce) {
    async::FakeScheduler scheduler;
    VexoCallDetailsWindowController controller;
    Recorder recorder(controller);
    controller.show(vexoSampleCallDetailsData());
    controller.close();
    controller.close();
    ASSERT_EQ(recorder.seen.size(), 2);
    EXPECT_EQ(recorder.seen.back(), VexoCallDetailsWindowSnapshot{});
}

TEST(VexoCallDetailsWindowControllerTest, ShowingAnotherCallKeepsTheOffsetAndIsANewShow) {
    async::FakeScheduler scheduler;
    VexoCallDetailsWindowController controller;
    Recorder recorder(controller);
    controller.show(vexoSampleCallDetailsData());
    controller.moveBy({30, -20});
    controller.moveBy({5, 5});
    EXPECT_EQ(controller.snapshot().offset, QPointF(35, -15));
    auto other = vexoSampleCallDetailsData();
    other.recordId = 77;
    controller.show(other);
    EXPECT_EQ(controller.snapshot().offset, QPointF(35, -15));
    EXPECT_EQ(controller.snapshot().data->recordId, 77);
    // The same call shown again is still told, as another show.
    const auto serial = controller.snapshot().showSerial;
    controller.show(other);
    EXPECT_EQ(recorder.seen.size(), 5);
    EXPECT_GT(controller.snapshot().showSerial, serial);
    // After closing, the next show opens at the default corner with the default size.
    controller.close();
    controller.show(other, {300, 200});
    controller.close();
    controller.show(other);
    EXPECT_FALSE(controller.snapshot().offset);
    EXPECT_EQ(controller.snapshot().size, QSizeF(500, 330));
}

TEST(VexoCallDetailsWindowControllerTest, MovesAndStoresOnlyWhileVisible) {
    async::FakeScheduler scheduler;
    VexoCallDetailsWindowController controller;
    Recorder recorder(controller);
    controller.moveBy({10, 10});
    controller.storePlacedOffset({12, 12});
    EXPECT_TRUE(recorder.seen.isEmpty());
    controller.show(vexoSampleCallDetailsData());
    controller.storePlacedOffset({12, 258});
    controller.storePlacedOffset({12, 258});
    EXPECT_EQ(recorder.seen.size(), 2);
    EXPECT_EQ(controller.snapshot().offset, QPointF(12, 258));
}

}  // namespace
}  // namespace vexo
