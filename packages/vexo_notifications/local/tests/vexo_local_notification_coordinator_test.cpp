#include "vexo_notifications/local/vexo_local_notification_coordinator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/engine/engine.h"
#include "platform/errors/errors.h"
#include "platform/os/testing/fake_desktop_toast_service.h"
#include "testing/support/qt_printers.h"
#include "vexo_notifications/center/vexo_notification_center.h"
#include "vexo_notifications/local/desktop_local_notification_gateway.h"
#include "vexo_notifications/local/tests/window_host.h"

namespace vexo {
namespace {

using async::testing::Completes;
using async::testing::CompletesWith;
using async::testing::FailsWith;
using async::testing::IsPending;
using Category = VexoLocalNotificationCategory;
using Status = VexoLocalNotificationDeliveryStatus;

VexoLocalNotificationRequest request(const QString &id, const QString &tag = QStringLiteral("tag"),
                                     VexoLocalNotificationRequest::Options options = {}) {
    return VexoLocalNotificationRequest(id, QStringLiteral("Входящий вызов"), QStringLiteral("Иван"),
                                        Category::incomingCall, tag, std::move(options));
}

VexoNotificationDraft archive(const QString &code) {
    return VexoNotificationDraft(code, QStringLiteral("archived"), QStringLiteral("call.incoming"),
                                 VexoNotificationSeverity::information, VexoNotificationSource::sip);
}

struct Bench {
    void settle() { scheduler.runUntilIdle(); }

    VexoLocalNotificationDelivery deliver(VexoLocalNotificationRequest r) {
        auto delivered = coordinator.deliver(std::move(r));
        settle();
        EXPECT_TRUE(delivered.isCompleted());
        return delivered.isCompleted() ? delivered.value() : VexoLocalNotificationDelivery{};
    }

    QStringList codes() const {
        QStringList result;
        for (const VexoNotification &n : centre.snapshot().notifications()) result.append(n.code());
        return result;
    }

    async::FakeScheduler scheduler;
    engine::Engine engine{scheduler};
    testing::WindowHost window{engine};
    os::FakeDesktopToastService toasts;
    VexoNotificationCenter centre{scheduler};
    std::unique_ptr<VexoLocalNotificationGateway> gateway =
        createDesktopLocalNotificationGateway(toasts, VexoAppWindowChannel(engine.messenger()));
    VexoLocalNotificationCoordinator coordinator{centre, *gateway, VexoAppWindowChannel(engine.messenger())};
};

TEST(VexoLocalNotificationCoordinator, RaisesNothingOverAWindowInTheForegroundUnlessAsked) {
    Bench bench;
    bench.window.setVisibility(QStringLiteral("foreground"));
    EXPECT_EQ(bench.deliver(request(QStringLiteral("r1"))),
              (VexoLocalNotificationDelivery{
                  Status::suppressedForeground,
                  QStringLiteral("The application is already visible in the foreground.")}));
    EXPECT_TRUE(bench.toasts.shown().empty());
    EXPECT_EQ(
        bench.deliver(request(QStringLiteral("r2"), QStringLiteral("tag"), {.showWhenForeground = true}))
            .status,
        Status::delivered);
    EXPECT_EQ(bench.toasts.shown().size(), 1u);
    EXPECT_TRUE(bench.codes().isEmpty());
}

TEST(VexoLocalNotificationCoordinator, RaisesTheToastWhenTheHostCannotTellTheWindowsVisibility) {
    Bench bench;
    bench.window.remove();
    EXPECT_EQ(bench.deliver(request(QStringLiteral("r1"))).status, Status::delivered);
    EXPECT_EQ(bench.toasts.shown().size(), 1u);
    auto visibility = bench.coordinator.appVisibility();
    bench.settle();
    EXPECT_THAT(visibility, CompletesWith(VexoAppVisibility::unknown));
}

TEST(VexoLocalNotificationCoordinator, ReportsAFailedStartAndStartsAgainOnTheNextDelivery) {
    Bench bench;
    bench.toasts.setInitializeResult(false);
    const VexoLocalNotificationDelivery failed = bench.deliver(request(QStringLiteral("r1")));
    EXPECT_EQ(failed.status, Status::failed);
    ASSERT_TRUE(failed.message);
    EXPECT_TRUE(failed.message->contains(QStringLiteral("The desktop notification driver failed to start.")));
    ASSERT_EQ(bench.centre.snapshot().notifications().size(), 1u);
    const VexoNotification &report = bench.centre.snapshot().notifications()[0];
    EXPECT_EQ(report.code(), QStringLiteral("local_notification.delivery_failed"));
    EXPECT_EQ(report.severity(), VexoNotificationSeverity::warning);
    EXPECT_EQ(report.source(), VexoNotificationSource::other);
    EXPECT_EQ(report.title(), QStringLiteral("Ошибка локального уведомления"));
    EXPECT_EQ(report.message(), *failed.message);
    EXPECT_EQ(report.operation(), QStringLiteral("local_notification.show"));
    EXPECT_EQ(report.correlationId(), QStringLiteral("r1"));
    EXPECT_EQ(report.details().value(QStringLiteral("category")), QStringLiteral("incomingCall"));

    bench.toasts.setInitializeResult(true);
    EXPECT_EQ(bench.deliver(request(QStringLiteral("r2"))).status, Status::delivered);
    EXPECT_EQ(bench.toasts.calls().filter(QStringLiteral("initialize")).size(), 2);
    EXPECT_EQ(bench.toasts.shown().size(), 1u);
}

TEST(VexoLocalNotificationCoordinator, TwoDeliveriesDuringOneStartStartTheServiceOnce) {
    Bench bench;
    bench.toasts.holdInitialize();
    auto first = bench.coordinator.deliver(request(QStringLiteral("r1"), QStringLiteral("a")));
    auto second = bench.coordinator.deliver(request(QStringLiteral("r2"), QStringLiteral("b")));
    bench.settle();
    bench.toasts.releaseInitialize();
    bench.settle();
    EXPECT_THAT(first,
                CompletesWith(::testing::Field(&VexoLocalNotificationDelivery::status, Status::delivered)));
    EXPECT_THAT(second,
                CompletesWith(::testing::Field(&VexoLocalNotificationDelivery::status, Status::delivered)));
    EXPECT_EQ(bench.toasts.calls().filter(QStringLiteral("initialize")).size(), 1);
    EXPECT_EQ(bench.toasts.shown().size(), 2u);
}

TEST(VexoLocalNotificationCoordinator, ReportsAFailedShowWithItsRedactedText) {
    Bench bench;
    bench.toasts.failNext(QStringLiteral("show"),
                          os::DesktopToastException(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                                    QStringLiteral("password=hunter2")));
    const VexoLocalNotificationDelivery failed = bench.deliver(request(QStringLiteral("r1")));
    EXPECT_EQ(failed.status, Status::failed);
    ASSERT_EQ(bench.codes(), QStringList{QStringLiteral("local_notification.delivery_failed")});
    EXPECT_FALSE(bench.centre.snapshot().notifications()[0].message().contains(QStringLiteral("hunter2")));
    EXPECT_TRUE(bench.coordinator.deliveredIds().empty());
}

TEST(VexoLocalNotificationCoordinator, AddsTheArchiveDraftBeforeDecidingOnTheToast) {
    Bench bench;
    bench.toasts.holdInitialize();
    auto pending =
        bench.coordinator.deliver(request(QStringLiteral("r1")), archive(QStringLiteral("call.incoming")));
    EXPECT_EQ(bench.codes(), QStringList{QStringLiteral("call.incoming")});
    bench.toasts.releaseInitialize();
    bench.settle();
    EXPECT_THAT(pending, Completes());

    bench.window.setVisibility(QStringLiteral("foreground"));
    auto suppressed =
        bench.coordinator.deliver(request(QStringLiteral("r2")), archive(QStringLiteral("call.missed")));
    bench.settle();
    EXPECT_THAT(suppressed, CompletesWith(::testing::Field(&VexoLocalNotificationDelivery::status,
                                                           Status::suppressedForeground)));
    EXPECT_EQ(bench.codes(), (QStringList{QStringLiteral("call.missed"), QStringLiteral("call.incoming")}));
}

TEST(VexoLocalNotificationCoordinator, WithdrawsTheToastOfTheFirstRequestOfATag) {
    Bench bench;
    bench.deliver(request(QStringLiteral("r1"), QStringLiteral("call:7")));
    bench.deliver(request(QStringLiteral("r2"), QStringLiteral("call:7")));
    ASSERT_EQ(bench.toasts.shown().size(), 1u);
    auto cancelled = bench.coordinator.cancel(QStringLiteral("r1"));
    bench.settle();
    EXPECT_THAT(cancelled, Completes());
    EXPECT_TRUE(bench.toasts.shown().empty());
    EXPECT_EQ(bench.coordinator.deliveredIds(), std::set<QString>{QStringLiteral("r2")});
}

TEST(VexoLocalNotificationCoordinator, WithdrawsAToastWhoseIdTheRedactionChanged) {
    Bench bench;
    const QString id = QStringLiteral("first token=x");
    EXPECT_EQ(bench.deliver(request(id, QStringLiteral("one"))).status, Status::delivered);
    EXPECT_EQ(bench.deliver(request(QStringLiteral("second token=y"), QStringLiteral("two"))).status,
              Status::delivered);
    EXPECT_EQ(bench.coordinator.deliveredIds(),
              (std::set<QString>{QStringLiteral("first token=<redacted>"),
                                 QStringLiteral("second token=<redacted>")}));
    ASSERT_EQ(bench.toasts.shown().size(), 2u);
    auto cancelled = bench.coordinator.cancel(id);
    bench.settle();
    EXPECT_THAT(cancelled, Completes());
    EXPECT_EQ(bench.toasts.shown().count(vexoLocalNotificationToastId(QStringLiteral("one"))), 0u);
    auto disposed = bench.coordinator.dispose();
    bench.settle();
    EXPECT_THAT(disposed, Completes());
    EXPECT_TRUE(bench.toasts.shown().empty());
}

TEST(VexoLocalNotificationCoordinator,
     DisposeWithdrawsEveryToastEvenWhenAWithdrawalFailsAndThenRefusesEverything) {
    Bench bench;
    bench.deliver(request(QStringLiteral("r1"), QStringLiteral("one")));
    bench.deliver(request(QStringLiteral("r2"), QStringLiteral("two")));
    bench.toasts.failNext(QStringLiteral("withdraw"),
                          os::DesktopToastException(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                                    QStringLiteral("gone")));
    auto disposed = bench.coordinator.dispose();
    auto again = bench.coordinator.dispose();
    bench.settle();
    EXPECT_THAT(disposed, Completes());
    EXPECT_THAT(again, Completes());
    EXPECT_EQ(bench.toasts.calls().filter(QStringLiteral("withdraw")).size(), 2);
    EXPECT_EQ(bench.toasts.shown().size(), 1u);  // the one whose withdrawal failed
    EXPECT_TRUE(bench.coordinator.deliveredIds().empty());

    const char *text = "VexoLocalNotificationCoordinator has been disposed.";
    auto delivered = bench.coordinator.deliver(request(QStringLiteral("r3")));
    auto cancelled = bench.coordinator.cancel(QStringLiteral("r1"));
    auto capabilities = bench.coordinator.capabilities();
    auto permission = bench.coordinator.requestPermission();
    auto visibility = bench.coordinator.appVisibility();
    bench.settle();
    EXPECT_THAT(delivered, FailsWith<StateError>(text));
    EXPECT_THAT(cancelled, FailsWith<StateError>(text));
    EXPECT_THAT(capabilities, FailsWith<StateError>(text));
    EXPECT_THAT(permission, FailsWith<StateError>(text));
    EXPECT_THAT(visibility, FailsWith<StateError>(text));
}

TEST(VexoLocalNotificationCoordinator, WithdrawsAToastThatWentUpWhileItWasDisposed) {
    Bench bench;
    bench.toasts.holdInitialize();
    auto delivered = bench.coordinator.deliver(request(QStringLiteral("r1")));
    bench.settle();
    auto disposed = bench.coordinator.dispose();
    bench.settle();
    bench.toasts.releaseInitialize();
    bench.settle();
    EXPECT_THAT(disposed, Completes());
    EXPECT_THAT(delivered,
                CompletesWith(::testing::Field(&VexoLocalNotificationDelivery::status, Status::delivered)));
    EXPECT_EQ(bench.toasts.calls().filter(QStringLiteral("show")).size(), 1);
    EXPECT_TRUE(bench.toasts.shown().empty());
    EXPECT_TRUE(bench.coordinator.deliveredIds().empty());
}

// A gateway with chosen capabilities, for the outcomes the desktop gateway never gives.
class ScriptedGateway final : public VexoLocalNotificationGateway {
public:
    explicit ScriptedGateway(VexoLocalNotificationCapabilities capabilities) : capabilities_(capabilities) {}

    QStringList calls;

    async::Future<VexoLocalNotificationCapabilities> capabilities() override {
        return async::Future<VexoLocalNotificationCapabilities>::completed(capabilities_);
    }
    async::Future<VexoLocalNotificationPermissionStatus> requestPermission() override {
        return async::Future<VexoLocalNotificationPermissionStatus>::completed(capabilities_.permission);
    }
    async::Future<VexoLocalNotificationDelivery> show(VexoLocalNotificationRequest request) override {
        calls.append(QStringLiteral("show ") + request.id());
        return async::Future<VexoLocalNotificationDelivery>::completed(VexoLocalNotificationDelivery{});
    }
    async::Future<void> cancel(QString requestId) override {
        calls.append(QStringLiteral("cancel ") + requestId);
        return async::Future<void>::completed();
    }
    async::Stream<VexoLocalNotificationEvent> events() const override { return events_.stream(); }
    async::Future<void> dispose() override { return async::Future<void>::completed(); }

private:
    VexoLocalNotificationCapabilities capabilities_;
    async::StreamController<VexoLocalNotificationEvent> events_{async::Delivery::synchronous};
};

TEST(VexoLocalNotificationCoordinator, RaisesNothingAndReportsNothingWithoutSupportOrPermission) {
    using Permission = VexoLocalNotificationPermissionStatus;
    struct Case {
        const char *description;
        VexoLocalNotificationCapabilities capabilities;
        VexoLocalNotificationDelivery delivery;
    };
    const VexoLocalNotificationDelivery refused{
        Status::permissionDenied, QStringLiteral("Local notification permission is not granted.")};
    for (const Case &c : std::initializer_list<Case>{
             {"unsupported",
              {false, Permission::granted},
              {Status::unsupported,
               QStringLiteral("Local notifications are not supported on this platform.")}},
             {"denied", {true, Permission::denied}, refused},
             {"not determined", {true, Permission::notDetermined}, refused},
             {"granted", {true, Permission::granted}, {Status::delivered, {}}},
         }) {
        SCOPED_TRACE(c.description);
        async::FakeScheduler scheduler;
        engine::Engine engine(scheduler);
        testing::WindowHost window(engine);
        VexoNotificationCenter centre(scheduler);
        ScriptedGateway gateway(c.capabilities);
        VexoLocalNotificationCoordinator coordinator(centre, gateway,
                                                     VexoAppWindowChannel(engine.messenger()));
        auto delivered = coordinator.deliver(request(QStringLiteral("r1")));
        scheduler.runUntilIdle();
        EXPECT_THAT(delivered, CompletesWith(c.delivery));
        EXPECT_EQ(gateway.calls.size(), c.delivery.status == Status::delivered ? 1 : 0);
        EXPECT_TRUE(centre.snapshot().notifications().empty());
    }
}

TEST(VexoLocalNotificationCoordinator, WithdrawsNothingThroughAGatewayWithoutSupport) {
    async::FakeScheduler scheduler;
    engine::Engine engine(scheduler);
    testing::WindowHost window(engine);
    VexoNotificationCenter centre(scheduler);
    ScriptedGateway gateway({false, VexoLocalNotificationPermissionStatus::unsupported});
    VexoLocalNotificationCoordinator coordinator(centre, gateway, VexoAppWindowChannel(engine.messenger()));
    auto cancelled = coordinator.cancel(QStringLiteral("r1"));
    scheduler.runUntilIdle();
    EXPECT_THAT(cancelled, Completes());
    EXPECT_TRUE(gateway.calls.isEmpty());
}

}  // namespace
}  // namespace vexo
