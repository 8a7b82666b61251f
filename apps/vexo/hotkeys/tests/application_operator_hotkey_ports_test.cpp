#include "apps/vexo/hotkeys/application_operator_hotkey_ports.h"

#include <gtest/gtest.h>

#include "apps/vexo/presentation/application_operator_hotkey_activity_reporter.h"
#include "platform/async/fake_scheduler.h"
#include "platform/engine/engine.h"
#include "testing/support/qt_printers.h"
#include "vexo_operator_hotkeys/testing/scripted_operator_hotkey_host.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testing::ScriptedOperatorHotkeyHost;

struct Bench {
    async::FakeScheduler scheduler;
    engine::Engine engine{scheduler};
    ScriptedOperatorHotkeyHost host{engine.registrar()};
    ApplicationOperatorHotkeyActivityReporter activity;
    std::vector<OperatorHotkeyFailureReport> failures;
    std::unique_ptr<OperatorHotkeyControllerPort> controller = applicationOperatorHotkeyControllerFactory()(
        {.activity = &activity,
         .bridge = applicationOperatorHotkeyBridgeFactory(engine.messenger())(),
         .onFailure = [this](OperatorHotkeyFailureReport report) { failures.push_back(std::move(report)); }});

    async::Future<bool> start() {
        return controller->start(
            true, 1, 400ms, OperatorHotkeyPlatform::windows,
            OperatorHotkeyConfiguration::defaults().profile(OperatorHotkeyPlatform::windows));
    }
};

TEST(ApplicationOperatorHotkeyController, RegistersThroughTheHostAndGivesItsRecordsAsCallingDiagnostics) {
    Bench bench;
    int reports = 0;
    bench.activity.bind([&] { ++reports; });
    std::vector<QString> messages;
    auto subscription = bench.controller->diagnostics().listen(
        [&](const CallingDiagnostic &d) { messages.push_back(d.message); });
    auto started = bench.start();
    bench.scheduler.advance(0ms);
    ASSERT_TRUE(started.hasValue());
    EXPECT_TRUE(started.value());
    bench.host.pressHotkey(u"primary_call_control"_s).ignore();
    bench.scheduler.advance(0ms);
    EXPECT_EQ(reports, 1);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(
        messages.front(),
        u"operator.hotkey configuration_revision=1 event=hotkey.registration.started platform=windows"_s);
    EXPECT_TRUE(messages.back().contains(u"dispatch_ignore_reason=runtime_unavailable"_s));
}

TEST(ApplicationOperatorHotkeyController, AFailedRegistrationIsReportedAsOneWithItsNotice) {
    Bench bench;
    bench.host.scriptStarts({ScriptedOperatorHotkeyHost::failure(), ScriptedOperatorHotkeyHost::failure(),
                             ScriptedOperatorHotkeyHost::failure()});
    auto started = bench.start();
    bench.scheduler.advance(1s);
    ASSERT_TRUE(started.hasValue());
    EXPECT_FALSE(started.value());
    ASSERT_EQ(bench.failures.size(), 1u);
    EXPECT_TRUE(bench.failures[0].registration);
    EXPECT_EQ(bench.failures[0].notification.code(), u"operator.hotkeys.registration"_s);
    auto closed = bench.controller->close();
    bench.scheduler.advance(0ms);
    EXPECT_TRUE(closed.hasValue());
}

}  // namespace
}  // namespace vexo
