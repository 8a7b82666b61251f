#include "runner/host_window_channel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/engine/engine.h"
#include "platform/engine/method_channel.h"
#include "platform/engine/platform_exception.h"

namespace vexo {
namespace {

using async::testing::CompletesWith;
using async::testing::FailsWith;

struct Host {
    async::FakeScheduler &scheduler = static_cast<async::FakeScheduler &>(async::Scheduler::current());
    engine::Engine engine{scheduler};
    QWidget window;
    HostWindowChannel channel{engine.registrar().messenger(), &window};
    HostOperatorHotkeysStandIn hotkeys{engine.registrar().messenger()};

    async::Future<value::Value> call(const QString &channelName, const QString &method) {
        auto reply = engine::MethodChannel(engine.messenger(), channelName).invokeMethod(method);
        scheduler.runUntilIdle();
        return reply;
    }
};

TEST(HostWindowChannel, TellsAHiddenOrMinimisedWindowAsMinimizedAndRestoresItOnActivate) {
    Host h;
    EXPECT_THAT(h.call(HostWindowChannel::channelName, "getVisibility"),
                CompletesWith(value::Value("minimized")));
    h.window.showMinimized();
    EXPECT_THAT(h.call(HostWindowChannel::channelName, "getVisibility"),
                CompletesWith(value::Value("minimized")));

    EXPECT_THAT(h.call(HostWindowChannel::channelName, "activate"), CompletesWith(value::Value()));
    EXPECT_FALSE(h.window.isMinimized());
    EXPECT_TRUE(h.window.isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h.window));
    EXPECT_THAT(h.call(HostWindowChannel::channelName, "getVisibility"),
                CompletesWith(value::Value("foreground")));

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_THAT(h.call(HostWindowChannel::channelName, "getVisibility"),
                CompletesWith(value::Value("background")));
}

TEST(HostWindowChannel, AnswersOtherMethodsAsNotImplemented) {
    Host h;
    EXPECT_THAT(h.call(HostWindowChannel::channelName, "setTitle"),
                FailsWith<engine::MissingPluginException>());
}

TEST(HostOperatorHotkeysStandIn, SaysGlobalHotkeysAreUnsupportedAndImplementsNothingElse) {
    Host h;
    EXPECT_THAT(h.call(HostOperatorHotkeysStandIn::channelName, "isSupported"),
                CompletesWith(value::Value(false)));
    EXPECT_THAT(h.call(HostOperatorHotkeysStandIn::channelName, "register"),
                FailsWith<engine::MissingPluginException>());
}

}  // namespace
}  // namespace vexo
