#include "vexo_notifications/local/desktop_local_notification_gateway.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/engine/engine.h"
#include "platform/errors/errors.h"
#include "platform/os/testing/fake_desktop_toast_service.h"
#include "testing/support/qt_printers.h"
#include "vexo_notifications/local/tests/window_host.h"

namespace vexo {
namespace {

using async::testing::Completes;
using async::testing::CompletesWith;
using async::testing::FailsWith;
using async::testing::IsPending;
using os::DesktopToastResponse;
using os::DesktopToastResponseKind;
using Category = VexoLocalNotificationCategory;
using Type = VexoLocalNotificationEventType;

VexoLocalNotificationRequest request(const QString &id, const QString &tag = QStringLiteral("tag"),
                                     Category category = Category::information,
                                     VexoLocalNotificationRequest::Options options = {}) {
    return VexoLocalNotificationRequest(id, QStringLiteral("Title ") + id, QStringLiteral("Body"), category,
                                        tag, std::move(options));
}

QString activation(const QString &requestId) {
    return vexoLocalNotificationActivationPayload(requestId,
                                                  {{QStringLiteral("callId"), QStringLiteral("7")}});
}

struct Bench {
    Bench() {
        subscription =
            gateway->events().listen([this](const VexoLocalNotificationEvent &e) { events.push_back(e); });
    }

    // Runs the microtasks and answers the engine's messages.
    void settle() { scheduler.runUntilIdle(); }

    void respond(DesktopToastResponse response) {
        toasts.respond(std::move(response));
        settle();
    }

    async::FakeScheduler scheduler;
    engine::Engine engine{scheduler};
    testing::WindowHost window{engine};
    os::FakeDesktopToastService toasts;
    std::unique_ptr<VexoLocalNotificationGateway> gateway =
        createDesktopLocalNotificationGateway(toasts, VexoAppWindowChannel(engine.messenger()));
    std::vector<VexoLocalNotificationEvent> events;
    async::StreamSubscription subscription;
};

TEST(DesktopLocalNotificationGateway, StartsTheServiceOnceUnderTheProductsIdentityForConcurrentCallers) {
    Bench bench;
    bench.toasts.holdInitialize();
    auto first = bench.gateway->show(request(QStringLiteral("r1")));
    auto second = bench.gateway->capabilities();
    bench.settle();
    EXPECT_THAT(first, IsPending());
    bench.toasts.releaseInitialize();
    bench.settle();
    EXPECT_THAT(first, CompletesWith(VexoLocalNotificationDelivery{
                           VexoLocalNotificationDeliveryStatus::delivered, {}}));
    EXPECT_THAT(second, CompletesWith(VexoLocalNotificationCapabilities{
                            true, VexoLocalNotificationPermissionStatus::notRequired}));
    auto permission = bench.gateway->requestPermission();
    bench.settle();
    EXPECT_THAT(permission, CompletesWith(VexoLocalNotificationPermissionStatus::notRequired));
    const auto product = VexoLocalNotificationPlatformConfiguration::product();
    EXPECT_EQ(bench.toasts.calls().count(QStringLiteral("initialize ") + product.applicationName + u'|' +
                                         product.applicationUserModelId + u'|' + product.toastActivatorId),
              1);
}

TEST(DesktopLocalNotificationGateway, ForgetsAFailedStartSoThatTheNextOperationStartsAgain) {
    Bench bench;
    bench.toasts.setInitializeResult(false);
    auto failed = bench.gateway->capabilities();
    bench.settle();
    EXPECT_THAT(failed, FailsWith<StateError>("The desktop notification driver failed to start."));
    bench.toasts.setInitializeResult(true);
    auto shown = bench.gateway->show(request(QStringLiteral("r1")));
    bench.settle();
    EXPECT_THAT(shown, CompletesWith(VexoLocalNotificationDelivery{
                           VexoLocalNotificationDeliveryStatus::delivered, {}}));
    EXPECT_EQ(bench.toasts.shown().size(), 1u);
}

TEST(DesktopLocalNotificationGateway, HandlesTheResponseThatLaunchedTheProgramAfterTheStart) {
    Bench bench;
    bench.toasts.setLaunchResponse(
        DesktopToastResponse{DesktopToastResponseKind::activated, {}, activation("r9")});
    bench.gateway->capabilities().ignore();
    bench.settle();
    ASSERT_EQ(bench.events.size(), 1u);
    EXPECT_EQ(bench.events[0].type, Type::activated);
    EXPECT_EQ(bench.events[0].requestId, QStringLiteral("r9"));
    EXPECT_EQ(bench.window.activations(), 1);
}

TEST(DesktopLocalNotificationGateway, DescribesTheToastFromTheRequest) {
    Bench bench;
    std::vector<VexoLocalNotificationAction> actions;
    for (int i = 1; i <= 7; ++i)
        actions.push_back({QStringLiteral("b%1").arg(i), QStringLiteral("Button %1").arg(i)});
    bench.gateway
        ->show(request(QStringLiteral("r1"), QStringLiteral("abc"), Category::missedCall,
                       {.playSound = false,
                        .actions = actions,
                        .payload = {{QStringLiteral("k"), QStringLiteral("v")}}}))
        .ignore();
    bench.settle();
    ASSERT_EQ(bench.toasts.shown().count(440920331u), 1u);
    const os::DesktopToast &toast = bench.toasts.shown().at(440920331u);
    EXPECT_EQ(toast.title, QStringLiteral("Title r1"));
    EXPECT_EQ(toast.body, QStringLiteral("Body"));
    ASSERT_EQ(toast.buttons.size(), 5u);
    EXPECT_EQ(toast.buttons[4], (os::DesktopToastButton{QStringLiteral("b5"), QStringLiteral("Button 5")}));
    EXPECT_EQ(toast.audio,
              (os::DesktopToastAudio{QStringLiteral("ms-winsoundevent:Notification.Default"), false, true}));
    EXPECT_EQ(toast.payload, QStringLiteral("{\"schema\":1,\"requestId\":\"r1\",\"payload\":{\"k\":\"v\"}}"));
}

TEST(DesktopLocalNotificationGateway, KeepsLongToastsForIncomingCallsAndForThoseThatRequireInteraction) {
    struct Case {
        const char *description;
        Category category;
        bool requireInteraction;
        os::DesktopToastDuration duration;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"incoming call", Category::incomingCall, false, os::DesktopToastDuration::long_},
             {"information", Category::information, false, os::DesktopToastDuration::short_},
             {"missed call", Category::missedCall, false, os::DesktopToastDuration::short_},
             {"information that requires interaction", Category::information, true,
              os::DesktopToastDuration::long_},
         }) {
        SCOPED_TRACE(c.description);
        Bench bench;
        bench.gateway
            ->show(request(QStringLiteral("r1"), QStringLiteral("t"), c.category,
                           {.requireInteraction = c.requireInteraction}))
            .ignore();
        bench.settle();
        ASSERT_EQ(bench.toasts.shown().size(), 1u);
        EXPECT_EQ(bench.toasts.shown().begin()->second.duration, c.duration);
        EXPECT_EQ(bench.toasts.shown().begin()->second.audio, os::DesktopToastAudio{});
    }
}

TEST(DesktopLocalNotificationGateway, RequestsWithOneTagShareAToastThatTheFirstIdWithdraws) {
    Bench bench;
    bench.gateway->show(request(QStringLiteral("r1"), QStringLiteral("call"))).ignore();
    bench.gateway->show(request(QStringLiteral("r2"), QStringLiteral("call"))).ignore();
    bench.settle();
    ASSERT_EQ(bench.toasts.shown().size(), 1u);
    auto withdrawn = bench.gateway->cancel(QStringLiteral("r1"));
    auto unknown = bench.gateway->cancel(QStringLiteral("nobody"));
    bench.settle();
    EXPECT_THAT(withdrawn, Completes());
    EXPECT_THAT(unknown, Completes());
    EXPECT_TRUE(bench.toasts.shown().empty());
    EXPECT_EQ(
        bench.toasts.calls().filter(QStringLiteral("withdraw")),
        QStringList{QStringLiteral("withdraw %1").arg(vexoLocalNotificationToastId(QStringLiteral("call")))});
}

TEST(DesktopLocalNotificationGateway, AFailedShowGivesTheRedactedTextAndADismissalThatRaisesNoWindow) {
    Bench bench;
    bench.toasts.failNext(QStringLiteral("show"),
                          os::DesktopToastException(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                                    QStringLiteral("refused token=abc")));
    auto failed = bench.gateway->show(request(QStringLiteral("r1")));
    bench.settle();
    ASSERT_TRUE(failed.isCompleted());
    const VexoLocalNotificationDelivery delivery = failed.value();
    EXPECT_EQ(delivery.status, VexoLocalNotificationDeliveryStatus::failed);
    ASSERT_TRUE(delivery.message);
    EXPECT_TRUE(delivery.message->contains(QStringLiteral("refused token=<redacted>")))
        << delivery.message->toStdString();
    EXPECT_FALSE(delivery.message->contains(QStringLiteral("abc")));
    ASSERT_EQ(bench.events.size(), 1u);
    EXPECT_EQ(bench.events[0].type, Type::dismissed);
    EXPECT_EQ(bench.events[0].requestId, QStringLiteral("r1"));
    EXPECT_EQ(bench.window.activations(), 0);
}

TEST(DesktopLocalNotificationGateway, PublishesAClickWithItsRequestIdAndPayloadAndRaisesTheWindow) {
    Bench bench;
    bench.gateway->capabilities().ignore();
    bench.settle();
    bench.scheduler.advance(std::chrono::seconds(5));
    bench.respond({DesktopToastResponseKind::activated, {}, activation(QStringLiteral("r1"))});
    bench.respond(
        {DesktopToastResponseKind::button, QStringLiteral("answer"), activation(QStringLiteral("r1"))});
    ASSERT_EQ(bench.events.size(), 2u);
    EXPECT_EQ(bench.events[0].type, Type::activated);
    EXPECT_EQ(bench.events[0].actionId, std::nullopt);
    EXPECT_EQ(bench.events[0].payload,
              (VexoLocalNotificationPayload{{QStringLiteral("callId"), QStringLiteral("7")}}));
    EXPECT_EQ(bench.events[0].receivedAt, bench.scheduler.now());
    EXPECT_EQ(bench.events[1].type, Type::action);
    EXPECT_EQ(bench.events[1].actionId, QStringLiteral("answer"));
    EXPECT_EQ(bench.window.activations(), 2);
}

TEST(DesktopLocalNotificationGateway, IgnoresAResponseWithoutARequestId) {
    Bench bench;
    bench.gateway->capabilities().ignore();
    bench.settle();
    bench.respond({DesktopToastResponseKind::activated, {}, QStringLiteral("not json")});
    bench.respond(
        {DesktopToastResponseKind::activated, {}, QStringLiteral("{\"schema\":1,\"requestId\":\"\"}")});
    bench.respond({DesktopToastResponseKind::activated, {}, QStringLiteral("[\"r1\"]")});
    EXPECT_TRUE(bench.events.empty());
    EXPECT_EQ(bench.window.activations(), 0);
}

TEST(DesktopLocalNotificationGateway, TakesTheDocumentFromTheActionIdBeforeThePayload) {
    Bench bench;
    bench.gateway->capabilities().ignore();
    bench.settle();
    bench.respond({DesktopToastResponseKind::button,
                   QStringLiteral("{\"requestId\":\"r2\",\"actionId\":\"decline\"}"),
                   activation(QStringLiteral("r1"))});
    ASSERT_EQ(bench.events.size(), 1u);
    EXPECT_EQ(bench.events[0].requestId, QStringLiteral("r2"));
    EXPECT_EQ(bench.events[0].type, Type::action);
    EXPECT_EQ(bench.events[0].actionId, QStringLiteral("decline"));
    EXPECT_TRUE(bench.events[0].payload.empty());
}

TEST(DesktopLocalNotificationGateway, DropsARepeatedResponseUntil100OthersHaveArrived) {
    Bench bench;
    bench.gateway->capabilities().ignore();
    bench.settle();
    const DesktopToastResponse click{
        DesktopToastResponseKind::activated, {}, activation(QStringLiteral("r1"))};
    bench.respond(click);
    bench.respond(click);
    EXPECT_EQ(bench.events.size(), 1u);
    EXPECT_EQ(bench.window.activations(), 1);
    for (int i = 0; i < 99; ++i)
        bench.respond({DesktopToastResponseKind::activated, {}, activation(QString::number(i))});
    bench.respond(click);
    EXPECT_EQ(bench.events.size(), 100u);
    bench.respond({DesktopToastResponseKind::activated, {}, activation(QStringLiteral("last"))});
    bench.respond(click);
    EXPECT_EQ(bench.events.size(), 102u);
    EXPECT_EQ(bench.events.back().requestId, QStringLiteral("r1"));
}

TEST(DesktopLocalNotificationGateway, ADismissalReportedByKindOrByTheActionIdNeverRaisesTheWindow) {
    Bench bench;
    bench.gateway->capabilities().ignore();
    bench.settle();
    bench.respond({DesktopToastResponseKind::dismissed, {}, activation(QStringLiteral("r1"))});
    bench.respond({DesktopToastResponseKind::activated, vexoLocalNotificationDismissActionId(),
                   activation(QStringLiteral("r2"))});
    ASSERT_EQ(bench.events.size(), 2u);
    EXPECT_EQ(bench.events[0].type, Type::dismissed);
    EXPECT_EQ(bench.events[1].type, Type::dismissed);
    EXPECT_EQ(bench.events[1].actionId, std::nullopt);
    EXPECT_EQ(bench.window.activations(), 0);
}

TEST(DesktopLocalNotificationGateway, AWindowThatCannotBeRaisedStillLetsTheEventThroughAndReportsNothing) {
    Bench bench;
    bench.window.failActivate(QStringLiteral("no_window"));
    bench.gateway->capabilities().ignore();
    bench.settle();
    bench.respond({DesktopToastResponseKind::activated, {}, activation(QStringLiteral("r1"))});
    bench.window.remove();
    bench.respond({DesktopToastResponseKind::activated, {}, activation(QStringLiteral("r2"))});
    EXPECT_EQ(bench.events.size(), 2u);
    EXPECT_TRUE(bench.scheduler.uncaughtErrors().empty());
}

TEST(DesktopLocalNotificationGateway,
     AfterDisposeReleasesTheServiceIgnoresResponsesAndRefusesEveryOperation) {
    Bench bench;
    bench.gateway->capabilities().ignore();
    bench.settle();
    bool done = false;
    auto ended = bench.gateway->events().listen([](const VexoLocalNotificationEvent &) {}, {},
                                                [&done] { done = true; });
    auto disposed = bench.gateway->dispose();
    auto again = bench.gateway->dispose();
    bench.settle();
    EXPECT_THAT(disposed, Completes());
    EXPECT_THAT(again, Completes());
    EXPECT_TRUE(done);
    EXPECT_EQ(bench.toasts.calls().count(QStringLiteral("release")), 1);
    const char *text = "Desktop notification gateway has been disposed.";
    auto capabilities = bench.gateway->capabilities();
    auto permission = bench.gateway->requestPermission();
    auto shown = bench.gateway->show(request(QStringLiteral("r1")));
    auto cancelled = bench.gateway->cancel(QStringLiteral("r1"));
    bench.respond({DesktopToastResponseKind::activated, {}, activation(QStringLiteral("r1"))});
    EXPECT_THAT(capabilities, FailsWith<StateError>(text));
    EXPECT_THAT(permission, FailsWith<StateError>(text));
    EXPECT_THAT(shown, FailsWith<StateError>(text));
    EXPECT_THAT(cancelled, FailsWith<StateError>(text));
    EXPECT_TRUE(bench.events.empty());
}

}  // namespace
}  // namespace vexo
