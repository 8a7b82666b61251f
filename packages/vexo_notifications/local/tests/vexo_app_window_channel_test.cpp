#include "vexo_notifications/local/vexo_app_window_channel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/engine/engine.h"
#include "testing/support/qt_printers.h"
#include "vexo_notifications/local/tests/window_host.h"

namespace vexo {
namespace {

using async::testing::Completes;
using async::testing::CompletesWith;

TEST(VexoAppWindowChannel, ReadsTheHostsThreeAnswersAndAnythingElseAsUnknown) {
    struct Case {
        const char *description;
        value::Value answer;
        VexoAppVisibility visibility;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"foreground", QStringLiteral("foreground"), VexoAppVisibility::foreground},
             {"background", QStringLiteral("background"), VexoAppVisibility::background},
             {"minimized", QStringLiteral("minimized"), VexoAppVisibility::minimized},
             {"another text", QStringLiteral("hidden"), VexoAppVisibility::unknown},
             {"a name in capitals", QStringLiteral("Foreground"), VexoAppVisibility::unknown},
             {"not a text", value::Value(true), VexoAppVisibility::unknown},
             {"nothing", value::Value(), VexoAppVisibility::unknown},
         }) {
        SCOPED_TRACE(c.description);
        async::FakeScheduler scheduler;
        engine::Engine engine(scheduler);
        testing::WindowHost host(engine);
        host.setVisibility(c.answer);
        auto read = VexoAppWindowChannel(engine.messenger()).getVisibility();
        scheduler.runUntilIdle();
        EXPECT_THAT(read, CompletesWith(c.visibility));
    }
}

TEST(VexoAppWindowChannel, AnErrorReplyOrAMissingHandlerReadsUnknown) {
    async::FakeScheduler scheduler;
    engine::Engine engine(scheduler);
    testing::WindowHost host(engine);
    host.failVisibility(QStringLiteral("no_window"));
    VexoAppWindowChannel window(engine.messenger());
    auto refused = window.getVisibility();
    scheduler.runUntilIdle();
    host.remove();
    auto unanswered = window.getVisibility();
    scheduler.runUntilIdle();
    EXPECT_THAT(refused, CompletesWith(VexoAppVisibility::unknown));
    EXPECT_THAT(unanswered, CompletesWith(VexoAppVisibility::unknown));
}

TEST(VexoAppWindowChannel, ActivatesTheWindowAndIgnoresAHostWithoutTheHandler) {
    async::FakeScheduler scheduler;
    engine::Engine engine(scheduler);
    testing::WindowHost host(engine);
    VexoAppWindowChannel window(engine.messenger());
    auto raised = window.activate();
    scheduler.runUntilIdle();
    host.remove();
    auto ignored = window.activate();
    scheduler.runUntilIdle();
    EXPECT_THAT(raised, Completes());
    EXPECT_THAT(ignored, Completes());
    EXPECT_EQ(host.activations(), 1);
}

}  // namespace
}  // namespace vexo
