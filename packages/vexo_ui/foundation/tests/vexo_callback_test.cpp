#include "vexo_ui/foundation/vexo_callback.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <functional>
#include <stdexcept>

#include "platform/async/fake_scheduler.h"

namespace vexo {
namespace {

class PressTarget : public QWidget {
public:
    std::function<void()> onPressed;

protected:
    void mousePressEvent(QMouseEvent *) override { invokeCallback(onPressed); }
};

TEST(InvokeCallback, AnErrorFromAnEventHandlerGoesToTheSchedulerNotThroughQt) {
    async::FakeScheduler scheduler;
    PressTarget target;
    int calls = 0;
    target.onPressed = [&] {
        ++calls;
        throw std::runtime_error("owner failed");
    };
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &press);
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(scheduler.uncaughtErrors().size(), 1u);
    EXPECT_EQ(async::errorText(scheduler.uncaughtErrors().front().exception), QStringLiteral("owner failed"));
}

TEST(InvokeCallback, AnEmptyCallbackIsNone) {
    async::FakeScheduler scheduler;
    std::function<void(int)> none;
    invokeCallback(none, 3);
    EXPECT_TRUE(scheduler.uncaughtErrors().empty());
}

}  // namespace
}  // namespace vexo
