#include "apps/vexo/session/application_authenticated_session_resources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apps/vexo/session/testing/fake_calling_session_controller.h"
#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/engine/engine.h"
#include "platform/errors/errors.h"
#include "platform/os/testing/fake_desktop_toast_service.h"
#include "vexo_notifications/local/desktop_local_notification_gateway.h"

namespace vexo {
namespace {

using async::testing::Completes;
using async::testing::FailsWith;

ClientRuntimeConfiguration configuration() {
    return ClientRuntimeConfiguration::fromJson(
        {{"schemaVersion", 2},
         {"server",
          {{"api", "https://api.example.test"}, {"sip", "wss://sip.example.test"}, {"domain", "d.test"}}}});
}

struct Fixture {
    async::FakeScheduler scheduler;
    engine::Engine engine{scheduler};
    os::FakeDesktopToastService toasts;
    VexoNotificationCenter center{scheduler};
    testing::FakeCallingSessionControllerFactory controllers;
    ApplicationAuthenticatedSessionResources resources{
        center,
        createDesktopLocalNotificationGateway(toasts, VexoAppWindowChannel(engine.messenger())),
        VexoAppWindowChannel(engine.messenger()),
        controllers.factory(),
        QStringLiteral("1.2.3"),
        QStringLiteral("WVEXO-ABCDEFGHJK"),
        QStringLiteral("/home/u/client_settings.json")};

    async::Future<void> prepare() {
        auto prepared = resources.prepare(configuration(),
                                          BasicSipCredentials{QStringLiteral("op1"), QStringLiteral("pw")},
                                          OperatorProfile(OperatorProfileFields{}), ClientSettings());
        scheduler.runUntilIdle();
        return prepared;
    }
    async::Future<void> run(async::Future<void> future) {
        scheduler.runUntilIdle();
        return future;
    }
    QStringList codes() const {
        QStringList seen;
        for (const auto &notification : center.snapshot().notifications()) seen.append(notification.code());
        return seen;
    }
};

TEST(ApplicationAuthenticatedSessionResources,
     AnOperatorSignInWithoutTheScopeMakesCallingAndSignOutClosesIt) {
    Fixture f;
    EXPECT_THAT(f.prepare(), Completes());
    ASSERT_EQ(f.controllers.created().size(), 1u);
    const auto controller = f.controllers.created().front();
    EXPECT_EQ(controller->creation().agentId, QStringLiteral("WVEXO-ABCDEFGHJK"));
    EXPECT_EQ(controller->credentials()->login, QStringLiteral("op1"));
    EXPECT_TRUE(controller->managerAgent()->locked);
    EXPECT_FALSE(controller->managerAgent()->enabled);
    EXPECT_THAT(f.run(f.resources.release()), Completes());
    EXPECT_EQ(controller->log(),
              (QStringList{QStringLiteral("activate"), QStringLiteral("attachDirectory(none)"),
                           QStringLiteral("close")}));
    EXPECT_EQ(f.resources.callingSessionController(), nullptr);
}

TEST(ApplicationAuthenticatedSessionResources, WithTheScopeSignOutOnlyDetachesAndTheNextSignInReusesIt) {
    Fixture f;
    EXPECT_THAT(f.run(f.resources.startApplicationScope(configuration(), ClientSettings(), {}, {})),
                Completes());
    EXPECT_THAT(f.prepare(), Completes());
    EXPECT_THAT(f.run(f.resources.release()), Completes());
    EXPECT_THAT(f.prepare(), Completes());
    ASSERT_EQ(f.controllers.created().size(), 1u);
    EXPECT_EQ(f.controllers.created().front()->log(),
              (QStringList{QStringLiteral("startApplicationScope"), QStringLiteral("activate"),
                           QStringLiteral("attachDirectory(none)"), QStringLiteral("detachUser"),
                           QStringLiteral("activate")}));
}

TEST(ApplicationAuthenticatedSessionResources, RefusesASecondPrepare) {
    Fixture f;
    EXPECT_THAT(f.prepare(), Completes());
    EXPECT_THAT(f.prepare(), FailsWith<StateError>("Authenticated session resources are already prepared."));
}

TEST(ApplicationAuthenticatedSessionResources, AFailingDesktopStartStillSignsInAndLeavesAWarning) {
    Fixture f;
    f.toasts.failNext(QStringLiteral("initialize"), StateError(QStringLiteral("no bus")));
    EXPECT_THAT(f.prepare(), Completes());
    EXPECT_TRUE(f.resources.isPrepared());
    EXPECT_THAT(f.codes(), ::testing::Contains(QStringLiteral("local_notification.initialize_failed")));
}

TEST(ApplicationAuthenticatedSessionResources, AFailedActivationClosesTheControllerAndFails) {
    Fixture f;
    f.controllers.failNext(QStringLiteral("activate"),
                           std::make_exception_ptr(StateError(QStringLiteral("no sip"))));
    EXPECT_THAT(f.prepare(), FailsWith<StateError>("no sip"));
    EXPECT_TRUE(f.controllers.created().front()->closed());
    EXPECT_EQ(f.resources.callingSessionController(), nullptr);
}

TEST(ApplicationAuthenticatedSessionResources, EnsuringRegistrationSignedOutFails) {
    Fixture f;
    EXPECT_THAT(f.run(f.resources.ensureSipRegistration()),
                FailsWith<StateError>("No authenticated calling session is active."));
}

TEST(ApplicationAuthenticatedSessionResources, OnceDisposedRefusesToStartAndForwardsNothing) {
    Fixture f;
    EXPECT_THAT(f.run(f.resources.startApplicationScope(configuration(), ClientSettings(), {}, {})),
                Completes());
    EXPECT_THAT(f.run(f.resources.dispose()), Completes());
    const auto controller = f.controllers.created().front();
    EXPECT_TRUE(controller->closed());
    EXPECT_THAT(f.prepare(), FailsWith<StateError>("Authenticated session resources are disposed."));
    EXPECT_THAT(f.run(f.resources.startApplicationScope(configuration(), ClientSettings(), {}, {})),
                FailsWith<StateError>("Authenticated session resources are disposed."));
    const auto logged = controller->log().size();
    EXPECT_THAT(f.run(f.resources.updateAudioSignals({})), Completes());
    EXPECT_EQ(controller->log().size(), logged);
}

// A desktop whose notification permission is scripted; it raises every toast it is asked for.
class ScriptedPermissionGateway final : public VexoLocalNotificationGateway {
public:
    ScriptedPermissionGateway(VexoLocalNotificationCapabilities capabilities,
                              VexoLocalNotificationPermissionStatus answer, int &requests)
        : capabilities_(capabilities), answer_(answer), requests_(requests) {}

    async::Future<VexoLocalNotificationCapabilities> capabilities() override {
        return async::Future<VexoLocalNotificationCapabilities>::completed(capabilities_);
    }
    async::Future<VexoLocalNotificationPermissionStatus> requestPermission() override {
        ++requests_;
        return async::Future<VexoLocalNotificationPermissionStatus>::completed(answer_);
    }
    async::Future<VexoLocalNotificationDelivery> show(VexoLocalNotificationRequest) override {
        return async::Future<VexoLocalNotificationDelivery>::completed(VexoLocalNotificationDelivery{});
    }
    async::Future<void> cancel(QString) override { return async::Future<void>::completed(); }
    async::Stream<VexoLocalNotificationEvent> events() const override { return events_.stream(); }
    async::Future<void> dispose() override { return async::Future<void>::completed(); }

private:
    VexoLocalNotificationCapabilities capabilities_;
    VexoLocalNotificationPermissionStatus answer_;
    int &requests_;
    async::StreamController<VexoLocalNotificationEvent> events_{async::Delivery::synchronous};
};

TEST(ApplicationAuthenticatedSessionResources, ADeniedDesktopPermissionLeavesOneNoticeAndTheSignInGoesOn) {
    using Permission = VexoLocalNotificationPermissionStatus;
    struct Case {
        const char *name;
        VexoLocalNotificationCapabilities capabilities;
        Permission answer;
        int requests;
        bool notice;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"denied before", {true, Permission::denied}, Permission::granted, 0, true},
             {"denied when asked", {true, Permission::notDetermined}, Permission::denied, 1, true},
             {"granted when asked", {true, Permission::notDetermined}, Permission::granted, 1, false},
             {"unsupported", {false, Permission::unsupported}, Permission::denied, 0, false}}) {
        SCOPED_TRACE(c.name);
        async::FakeScheduler scheduler;
        engine::Engine engine{scheduler};
        VexoNotificationCenter center{scheduler};
        testing::FakeCallingSessionControllerFactory controllers;
        int requests = 0;
        ApplicationAuthenticatedSessionResources resources{
            center,
            std::make_unique<ScriptedPermissionGateway>(c.capabilities, c.answer, requests),
            VexoAppWindowChannel(engine.messenger()),
            controllers.factory(),
            QStringLiteral("1.2.3"),
            QStringLiteral("WVEXO-ABCDEFGHJK"),
            QStringLiteral("/home/u/client_settings.json")};
        auto prepared = resources.prepare(configuration(),
                                          BasicSipCredentials{QStringLiteral("op1"), QStringLiteral("pw")},
                                          OperatorProfile(OperatorProfileFields{}), ClientSettings());
        scheduler.runUntilIdle();
        EXPECT_THAT(prepared, Completes());
        EXPECT_EQ(requests, c.requests);
        const auto notifications = center.snapshot().notifications();
        ASSERT_EQ(notifications.size(), c.notice ? 1u : 0u);
        if (!c.notice) continue;
        const auto &notice = notifications.front();
        EXPECT_EQ(notice.code(), QStringLiteral("local_notification.permission_denied"));
        EXPECT_EQ(notice.title(), QStringLiteral("Системные уведомления отключены"));
        EXPECT_EQ(
            notice.message(),
            QStringLiteral("Разрешите уведомления для Kordel Call Center в настройках системы, чтобы видеть "
                           "входящие и пропущенные вызовы."));
        EXPECT_EQ(notice.aggregationKey(), QStringLiteral("local_notification.permission_denied"));
        EXPECT_EQ(notice.severity(), VexoNotificationSeverity::warning);
    }
}

}  // namespace
}  // namespace vexo
