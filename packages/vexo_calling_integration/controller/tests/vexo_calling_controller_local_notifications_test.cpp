// The desktop toasts of calls over the real controller: what the runtime reports of a call reaches
// the desktop through the controller's view states, with the directory's names.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/os/testing/fake_desktop_toast_service.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling_integration/notifications/vexo_calling_local_notification_bridge.h"
#include "vexo_calling_integration/testing/calling_controller_harness.h"
#include "vexo_notifications/center/vexo_notification_center.h"
#include "vexo_notifications/local/desktop_local_notification_gateway.h"
#include "vexo_notifications/local/tests/window_host.h"

namespace vexo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class CallingControllerLocalNotificationsTest : public ::testing::Test {
protected:
    CallingControllerLocalNotificationsTest() {
        window_.setVisibility(QStringLiteral("background"));
        h.startRegistered();
        h.makeController();
        bridge_.emplace(
            coordinator_, [this](std::exception_ptr error) { errors_.push_back(error); }, h.controller());
        h.flush();
    }
    ~CallingControllerLocalNotificationsTest() override {
        auto disposing = bridge_->dispose();
        h.flush();
    }

    // "show <title>" and "withdraw" for every toast operation since the last look.
    QStringList desktop() {
        h.flush();
        QStringList seen;
        for (const QString &operation : toasts_.calls()) {
            if (operation.startsWith("show")) seen.append(QStringLiteral("show"));
            if (operation.startsWith("withdraw")) seen.append(QStringLiteral("withdraw"));
        }
        toasts_.clearCalls();
        return seen;
    }

    testing::CallingControllerHarness h;
    engine::Engine engine_{h.scheduler};
    testing::WindowHost window_{engine_};
    os::FakeDesktopToastService toasts_;
    VexoNotificationCenter centre_{h.scheduler};
    std::unique_ptr<VexoLocalNotificationGateway> gateway_ =
        createDesktopLocalNotificationGateway(toasts_, VexoAppWindowChannel(engine_.messenger()));
    VexoLocalNotificationCoordinator coordinator_{centre_, *gateway_,
                                                  VexoAppWindowChannel(engine_.messenger())};
    std::vector<std::exception_ptr> errors_;
    std::optional<VexoCallingLocalNotificationBridge> bridge_;
};

TEST_F(CallingControllerLocalNotificationsTest,
       ARingingQueueCallIsAnnouncedWithItsQueueAndWithdrawnWhenAnswered) {
    h.directory.queues = {{.queueId = "q1", .name = "Поддержка"}};
    const CallId callId = h.incomingCall(QStringLiteral("c1"), {.queueId = QStringLiteral("q1")});
    const QStringList seen = desktop();
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.first(), QStringLiteral("show"));
    ASSERT_EQ(toasts_.shown().size(), 1u);
    EXPECT_EQ(toasts_.shown().begin()->second.title, VexoCallingLocalNotificationBridge::incomingTitle);
    EXPECT_TRUE(toasts_.shown().begin()->second.body.contains(QStringLiteral("Поддержка")))
        << toasts_.shown().begin()->second.body.toStdString();

    auto answering = h.controller().answerIncomingCall(callId);
    h.flush();
    EXPECT_THAT(desktop(), ElementsAre("withdraw"));
    EXPECT_TRUE(toasts_.shown().empty());
    EXPECT_THAT(errors_, IsEmpty());
}

TEST_F(CallingControllerLocalNotificationsTest, ACallerWhoGivesUpLeavesOneMissedCallToast) {
    const CallId callId = h.incomingCall(QStringLiteral("c1"), {}, QStringLiteral("sip:2002@pbx.example"));
    desktop();
    h.callerCancels(callId);
    EXPECT_THAT(desktop(), ElementsAre("withdraw", "show"));
    ASSERT_EQ(toasts_.shown().size(), 1u);
    EXPECT_EQ(toasts_.shown().begin()->second.title, VexoCallingLocalNotificationBridge::missedTitle);
    EXPECT_THAT(errors_, IsEmpty());
}

}  // namespace
}  // namespace vexo
