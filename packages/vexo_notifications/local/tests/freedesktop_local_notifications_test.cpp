// The gateway and the coordinator over the freedesktop toasts, against the stand-in notification
// server on a private bus.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <vector>

#include "platform/async/qt_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/engine/engine.h"
#include "platform/os/freedesktop_toast_service.h"
#include "testing/dbus/private_session_bus.h"
#include "testing/support/event_loop_wait.h"
#include "testing/support/qt_printers.h"
#include "vexo_notifications/center/vexo_notification_center.h"
#include "vexo_notifications/local/desktop_local_notification_gateway.h"
#include "vexo_notifications/local/tests/window_host.h"
#include "vexo_notifications/local/vexo_local_notification_coordinator.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

template <class Condition>
bool runUntil(Condition condition, std::chrono::milliseconds bound = 10s) {
    return vexo::testing::runUntil(condition, bound);
}

TEST(FreedesktopLocalNotifications, AClickedIncomingCallToastRaisesTheWindowAndDisposeClosesIt) {
    async::QtScheduler scheduler;
    engine::Engine engine(scheduler);
    testing::WindowHost window(engine);
    window.setVisibility(QStringLiteral("background"));
    vexo::testing::PrivateSessionBus bus;
    vexo::testing::StandInNotificationServer server(bus, {"body", "actions"});
    {
        os::FreedesktopToastService toasts(bus.connect(QStringLiteral("local-notifications")));
        VexoNotificationCenter centre(scheduler);
        auto gateway =
            createDesktopLocalNotificationGateway(toasts, VexoAppWindowChannel(engine.messenger()));
        std::vector<VexoLocalNotificationEvent> events;
        auto subscription =
            gateway->events().listen([&events](const VexoLocalNotificationEvent &e) { events.push_back(e); });
        VexoLocalNotificationCoordinator coordinator(centre, *gateway,
                                                     VexoAppWindowChannel(engine.messenger()));

        auto delivered = coordinator.deliver(VexoLocalNotificationRequest(
            QStringLiteral("call-7"), QStringLiteral("Входящий вызов"), QStringLiteral("Иван Петров"),
            VexoLocalNotificationCategory::incomingCall, QStringLiteral("incoming:7"),
            {.payload = {{QStringLiteral("callId"), QStringLiteral("7")}}}));
        ASSERT_TRUE(runUntil([&] { return delivered.isCompleted(); }));
        ASSERT_EQ(delivered.value().status, VexoLocalNotificationDeliveryStatus::delivered)
            << delivered.value().toString().toStdString();
        const QJsonArray notified = server.calls(QStringLiteral("Notify"));
        ASSERT_EQ(notified.size(), 1);

        server.invokeAction(quint32(notified[0].toObject()[QStringLiteral("id")].toInteger()),
                            QStringLiteral("default"));
        ASSERT_TRUE(runUntil([&] { return !events.empty() && window.activations() == 1; }));
        EXPECT_EQ(events[0].type, VexoLocalNotificationEventType::activated);
        EXPECT_EQ(events[0].requestId, QStringLiteral("call-7"));
        EXPECT_EQ(events[0].payload,
                  (VexoLocalNotificationPayload{{QStringLiteral("callId"), QStringLiteral("7")}}));

        auto disposed = coordinator.dispose();
        ASSERT_TRUE(runUntil([&] { return disposed.isCompleted(); }));
        EXPECT_THAT(disposed, async::testing::Completes());
        EXPECT_TRUE(runUntil([&] { return server.calls(QStringLiteral("CloseNotification")).size() == 1; }));
        auto released = gateway->dispose();
        runUntil([&] { return released.isCompleted(); });
    }
    bus.disconnect(QStringLiteral("local-notifications"));
}

}  // namespace
}  // namespace vexo
