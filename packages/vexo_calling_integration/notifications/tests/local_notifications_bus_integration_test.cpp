// Incoming and missed calls as desktop toasts over the freedesktop notifications, against the
// stand-in notification server on a private bus, with the missed call kept in the history file.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "platform/async/qt_scheduler.h"
#include "platform/engine/engine.h"
#include "platform/os/freedesktop_toast_service.h"
#include "testing/dbus/private_session_bus.h"
#include "testing/support/event_loop_wait.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling_integration/notifications/vexo_calling_local_notification_bridge.h"
#include "vexo_calling_integration/testing/scripted_calling_controller_events.h"
#include "vexo_notifications/center/vexo_notification_center.h"
#include "vexo_notifications/history/vexo_notification_history_controller.h"
#include "vexo_notifications/history/vexo_notification_history_storage.h"
#include "vexo_notifications/local/desktop_local_notification_gateway.h"
#include "vexo_notifications/local/tests/window_host.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

template <class Condition>
bool runUntil(Condition condition, std::chrono::milliseconds bound = 10s) {
    return vexo::testing::runUntil(condition, bound);
}

template <class T>
T await(async::Future<T> future) {
    EXPECT_TRUE(runUntil([&] { return future.isCompleted(); }));
    if constexpr (!std::is_void_v<T>) return future.value();
}

TEST(CallingLocalNotificationsOverTheBus, ARingingCallIsShownClosedWhenAnsweredAndAMissedOneIsKept) {
    async::QtScheduler scheduler;
    engine::Engine engine(scheduler);
    testing::WindowHost window(engine);
    window.setVisibility(QStringLiteral("background"));
    vexo::testing::PrivateSessionBus bus;
    vexo::testing::StandInNotificationServer server(bus, {"body", "actions"});
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    {
        os::FreedesktopToastService toasts(bus.connect(QStringLiteral("calling-notifications")));
        VexoNotificationCenter centre(scheduler);
        const auto storage = await(createVexoNotificationHistoryStorage(
            QStringLiteral("agent-1"), settings.filePath(QStringLiteral("settings.json"))));
        VexoNotificationHistoryController history(QStringLiteral("agent-1"), centre, {}, storage, scheduler);
        await(history.start());
        auto gateway =
            createDesktopLocalNotificationGateway(toasts, VexoAppWindowChannel(engine.messenger()));
        VexoLocalNotificationCoordinator coordinator(centre, *gateway,
                                                     VexoAppWindowChannel(engine.messenger()));
        vexo::testing::ScriptedCallingControllerEvents controller;
        std::vector<std::exception_ptr> errors;
        VexoCallingLocalNotificationBridge bridge(
            coordinator, [&](std::exception_ptr error) { errors.push_back(error); }, controller);
        const auto notified = [&] { return server.calls(QStringLiteral("Notify")); };

        controller.show({testing::call("answered", CallDirection::incoming, CallState::incoming)});
        ASSERT_TRUE(runUntil([&] { return notified().size() == 1; }));
        EXPECT_EQ(notified()[0].toObject()[QStringLiteral("summary")].toString(),
                  QStringLiteral("Входящий вызов"));

        controller.show({testing::call("answered", CallDirection::incoming, CallState::active, {}, true)});
        EXPECT_TRUE(runUntil([&] { return server.calls(QStringLiteral("CloseNotification")).size() == 1; }));

        controller.show({testing::call("answered", CallDirection::incoming, CallState::active, {}, true),
                         testing::call("missed", CallDirection::incoming, CallState::incoming)});
        ASSERT_TRUE(runUntil([&] { return notified().size() == 2; }));
        controller.show({testing::call("answered", CallDirection::incoming, CallState::active, {}, true),
                         testing::call("missed", CallDirection::incoming, CallState::terminated,
                                       CallEndReason::canceled)});
        ASSERT_TRUE(runUntil([&] { return notified().size() == 3; }));
        EXPECT_EQ(notified()[2].toObject()[QStringLiteral("summary")].toString(),
                  QStringLiteral("Пропущенный вызов"));

        await(bridge.dispose());
        await(history.close());
        const std::optional<QString> stored = await(storage->read());
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->contains(QStringLiteral("calling.missed_call"))) << stored->toStdString();
        EXPECT_TRUE(errors.empty());
        await(coordinator.dispose());
        await(gateway->dispose());
    }
    bus.disconnect(QStringLiteral("calling-notifications"));
}

}  // namespace
}  // namespace vexo
