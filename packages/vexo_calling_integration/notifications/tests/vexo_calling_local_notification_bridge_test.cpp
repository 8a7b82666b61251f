#include "vexo_calling_integration/notifications/vexo_calling_local_notification_bridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/engine/engine.h"
#include "platform/os/testing/fake_desktop_toast_service.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling_integration/testing/scripted_calling_controller_events.h"
#include "vexo_notifications/center/vexo_notification_center.h"
#include "vexo_notifications/local/desktop_local_notification_gateway.h"
#include "vexo_notifications/local/tests/window_host.h"

namespace vexo {
namespace {

using testing::call;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using State = CallState;
using Reason = CallEndReason;
constexpr auto incoming = CallDirection::incoming;

const QString ringing = QStringLiteral("Входящий вызов");
const QString missed = QStringLiteral("Пропущенный вызов");

// The toasts on the desktop, the notification list, and the bridge between them and the
// controller's script; the window is in the background, so every toast asked for is raised.
class VexoCallingLocalNotificationBridgeTest : public ::testing::Test {
protected:
    VexoCallingLocalNotificationBridgeTest() { window_.setVisibility(QStringLiteral("background")); }

    void start() {
        bridge_.emplace(
            coordinator_, [this](std::exception_ptr error) { errors_.push_back(error); }, controller_);
        scheduler_.runUntilIdle();
    }
    void show(const std::vector<CallSnapshot> &calls) {
        controller_.show(calls);
        scheduler_.runUntilIdle();
    }
    // "show <title>|<body>|<silent>" and "withdraw" for every toast operation since the last look.
    QStringList desktop() {
        QStringList seen;
        for (const QString &operation : toasts_.calls()) {
            if (operation.startsWith("show") || operation.startsWith("withdraw"))
                seen.append(operation.section(u' ', 0, 0));
        }
        toasts_.clearCalls();
        return seen;
    }
    const os::DesktopToast &onlyToast() {
        EXPECT_EQ(toasts_.shown().size(), 1u);
        return toasts_.shown().begin()->second;
    }
    QStringList archived() const {
        QStringList codes;
        for (const auto &notification : centre_.snapshot().notifications()) codes.append(notification.code());
        return codes;
    }

    async::FakeScheduler scheduler_;
    engine::Engine engine_{scheduler_};
    testing::WindowHost window_{engine_};
    os::FakeDesktopToastService toasts_;
    VexoNotificationCenter centre_{scheduler_};
    std::unique_ptr<VexoLocalNotificationGateway> gateway_ =
        createDesktopLocalNotificationGateway(toasts_, VexoAppWindowChannel(engine_.messenger()));
    VexoLocalNotificationCoordinator coordinator_{centre_, *gateway_,
                                                  VexoAppWindowChannel(engine_.messenger())};
    testing::ScriptedCallingControllerEvents controller_;
    std::vector<std::exception_ptr> errors_;
    std::optional<VexoCallingLocalNotificationBridge> bridge_;
};

TEST_F(VexoCallingLocalNotificationBridgeTest,
       ARingingCallIsAnnouncedOnceUpdatedSilentlyAndWithdrawnWhenAnswered) {
    controller_.set({call("c1", incoming, State::incoming)});
    start();
    EXPECT_THAT(desktop(), ElementsAre("show"));
    EXPECT_EQ(onlyToast().title, ringing);
    EXPECT_FALSE(onlyToast().audio.silent);
    EXPECT_TRUE(onlyToast().payload.contains(R"("payload":{"callId":"c1","kind":"incoming"})"))
        << onlyToast().payload.toStdString();
    EXPECT_EQ(onlyToast().duration, os::DesktopToastDuration::long_);
    EXPECT_THAT(coordinator_.deliveredIds(), ElementsAre("calling.incoming.c1"));
    const QString firstBody = onlyToast().body;

    show({call("c1", incoming, State::incoming)});
    EXPECT_THAT(desktop(), IsEmpty());

    controller_.context("c1", VexoCallPurpose::queue, {.displayName = "Анна", .queueName = "Поддержка"});
    show({call("c1", incoming, State::incoming)});
    EXPECT_THAT(desktop(), ElementsAre("show"));
    EXPECT_TRUE(onlyToast().body.startsWith("Поддержка\nАнна\n")) << onlyToast().body.toStdString();
    EXPECT_NE(onlyToast().body, firstBody);
    EXPECT_TRUE(onlyToast().audio.silent);

    show({call("c1", incoming, State::active, {}, true)});
    EXPECT_THAT(desktop(), ElementsAre("withdraw"));
    show({call("c1", incoming, State::terminated, Reason::remoteHangup, true)});
    EXPECT_THAT(desktop(), IsEmpty());
    EXPECT_THAT(archived(), IsEmpty());
    EXPECT_THAT(errors_, IsEmpty());
}

TEST_F(VexoCallingLocalNotificationBridgeTest, CrmCallsAreNeverAnnouncedAndACallThatTurnsCrmIsWithdrawn) {
    controller_.context("crm", VexoCallPurpose::crm);
    start();
    show({call("crm", incoming, State::incoming), call("later", incoming, State::incoming)});
    EXPECT_THAT(desktop(), ElementsAre("show"));
    controller_.context("later", VexoCallPurpose::crm);
    show({call("crm", incoming, State::incoming), call("later", incoming, State::incoming)});
    EXPECT_THAT(desktop(), ElementsAre("withdraw"));
    show({call("crm", incoming, State::terminated, Reason::canceled),
          call("later", incoming, State::terminated, Reason::canceled)});
    EXPECT_THAT(desktop(), IsEmpty());
    EXPECT_THAT(archived(), IsEmpty());
}

TEST_F(VexoCallingLocalNotificationBridgeTest, AnAnnouncedCallThatIsMissedGetsOneMissedCallToastInItsPlace) {
    start();
    const std::vector<std::pair<QString, Reason>> endings{{"canceled", Reason::canceled},
                                                          {"hung-up", Reason::remoteHangup},
                                                          {"timed-out", Reason::timeout},
                                                          {"rejected", Reason::rejected}};
    std::vector<CallSnapshot> ringingCalls, endedCalls;
    for (const auto &[id, reason] : endings) {
        ringingCalls.push_back(call(id, incoming, State::incoming));
        endedCalls.push_back(call(id, incoming, State::terminated, reason));
    }
    show(ringingCalls);
    EXPECT_EQ(toasts_.shown().size(), 4u);
    show(endedCalls);
    show(endedCalls);
    QStringList shown;
    for (const auto &[id, reason] : endings) {
        // The same tag, so the missed call takes the place of its ringing toast.
        const auto toast = toasts_.shown().find(vexoLocalNotificationToastId("calling.call." + id));
        if (toast != toasts_.shown().end()) shown.append(id + " " + toast->second.title);
    }
    EXPECT_THAT(shown, ElementsAre("canceled " + missed, "hung-up " + missed, "timed-out " + missed));
    EXPECT_THAT(archived(), ElementsAre("calling.missed_call", "calling.missed_call", "calling.missed_call"));
    EXPECT_THAT(coordinator_.deliveredIds(),
                ElementsAre("calling.missed.canceled", "calling.missed.hung-up", "calling.missed.timed-out"));
    for (const auto &archive : centre_.snapshot().notifications()) {
        EXPECT_EQ(archive.details().value("direction"), QStringLiteral("incoming"));
        EXPECT_NE(archive.correlationId(), QStringLiteral("rejected"));
    }
    EXPECT_THAT(errors_, IsEmpty());
}

TEST_F(VexoCallingLocalNotificationBridgeTest, ACallThatEndedBeforeItWasAnnouncedHereGetsNoMissedCallToast) {
    start();
    show({call("c", incoming, State::terminated, Reason::canceled)});
    EXPECT_THAT(desktop(), IsEmpty());
    EXPECT_THAT(archived(), IsEmpty());
}

TEST_F(VexoCallingLocalNotificationBridgeTest, AFailingSyncReachesTheCallbackAndTheNextStateSyncsAgain) {
    start();
    show({call("c", incoming, State::incoming)});
    toasts_.failNext("withdraw", os::DesktopToastException("org.freedesktop.DBus.Error.Failed", "gone"));
    show({call("c", incoming, State::active, {}, true)});
    ASSERT_EQ(errors_.size(), 1u);
    desktop();
    show({call("c", incoming, State::active, {}, true), call("d", incoming, State::incoming)});
    EXPECT_THAT(desktop(), ElementsAre("show"));
    EXPECT_EQ(errors_.size(), 1u);
}

TEST_F(VexoCallingLocalNotificationBridgeTest, DisposeWithdrawsTheRingingToastsAndLeavesTheMissedOnes) {
    start();
    show({call("ringing", incoming, State::incoming), call("missed", incoming, State::incoming)});
    show({call("ringing", incoming, State::incoming),
          call("missed", incoming, State::terminated, Reason::timeout)});
    EXPECT_EQ(toasts_.shown().size(), 2u);
    bridge_->dispose().ignore();
    scheduler_.runUntilIdle();
    ASSERT_EQ(toasts_.shown().size(), 1u);
    EXPECT_EQ(toasts_.shown().begin()->second.title, missed);
    show({call("again", incoming, State::incoming)});
    EXPECT_EQ(toasts_.shown().size(), 1u);
}

}  // namespace
}  // namespace vexo
