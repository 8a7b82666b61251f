#include "apps/vexo/calling_session/application_calling_session_controller.h"

#include <gtest/gtest.h>

#include "apps/vexo/calling_session/testing/fake_calling_session_parts.h"
#include "platform/async/testing/future_matchers.h"
#include "testing/support/qt_printers.h"
#include "vexo_notifications/center/vexo_notification_center.h"

namespace vexo {
namespace {

using async::testing::Completes;
using async::testing::FailsWith;
using async::testing::IsPending;
using testing::FakeCallingSessionParts;
using Session = std::shared_ptr<ApplicationCallingSession>;

class ApplicationCallingSessionControllerTest : public ::testing::Test {
protected:
    ~ApplicationCallingSessionControllerTest() override {
        if (controller) {
            controller->close().ignore();
            parts.harness.scheduler.runUntilIdle();
        }
        for (auto &made : extra) made->close().ignore();
        parts.harness.scheduler.runUntilIdle();
    }

    // The factories wait for the test: each call is counted and answered through its completer.
    void make(bool holdApplicationScope = false, bool holdUserSession = false) {
        ApplicationCallingSessionControllerOptions options{.displayVersion = QStringLiteral("2.0.0"),
                                                           .agentId = QStringLiteral("agent-7"),
                                                           .settingsPath = {},
                                                           .parts = parts.parts()};
        if (holdApplicationScope) {
            options.applicationScopeFactory = [this](ApplicationScopeSessionRequest) {
                ++applicationScopeStarts;
                scopeStart.emplace(parts.harness.scheduler);
                return scopeStart->future();
            };
        }
        if (holdUserSession) {
            options.userSessionFactory = [this](UserSessionRequest) {
                ++userSessionStarts;
                userStart.emplace(parts.harness.scheduler);
                return userStart->future();
            };
        }
        controller = std::make_shared<ApplicationCallingSessionController>(std::move(options));
        listening = controller->snapshots().listen(
            [this](const ApplicationCallingSessionSnapshot &s) { published.push_back(s); });
        parts.harness.flush();
        published.clear();  // the replayed initial snapshot
    }

    // A session over the harness, as a held factory hands it out.
    Session madeSession(bool withLogoutAction) {
        auto session = parts.start(withLogoutAction);
        extra.push_back(session);
        return session;
    }

    async::Future<void> startScope() {
        auto started = controller->startApplicationScope({}, FakeCallingSessionParts::runtimeConfiguration(),
                                                         {}, center, {}, parts.logoutAction());
        parts.harness.flush();
        return started;
    }
    async::Future<void> activate(const QString &login) {
        auto activated = controller->activate({}, FakeCallingSessionParts::runtimeConfiguration(),
                                              {.login = login, .password = QStringLiteral("pw")},
                                              {.agentId = QStringLiteral("agent-9")}, center,
                                              OperatorProfile({.userId = QStringLiteral("user-") + login}));
        parts.harness.flush();
        return activated;
    }

    FakeCallingSessionParts parts;
    VexoNotificationCenter center{parts.harness.scheduler};
    std::shared_ptr<ApplicationCallingSessionController> controller;
    async::StreamSubscription listening;
    std::vector<ApplicationCallingSessionSnapshot> published;
    std::optional<async::Completer<Session>> scopeStart;
    std::optional<async::Completer<Session>> userStart;
    int applicationScopeStarts = 0;
    int userSessionStarts = 0;
    std::vector<Session> extra;
};

TEST_F(ApplicationCallingSessionControllerTest, ConcurrentActivationsShareOneFutureAndALaterOneRunsAgain) {
    make(false, true);
    auto first = activate(QStringLiteral("alice"));
    auto second = activate(QStringLiteral("alice"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(userSessionStarts, 1);
    EXPECT_THAT(first, IsPending());
    const auto session = madeSession(false);
    userStart->complete(session);
    parts.harness.flush();
    EXPECT_THAT(first, Completes());
    EXPECT_EQ(controller->snapshot().session, session);
    ASSERT_EQ(published.size(), 2u);
    EXPECT_TRUE(published[0].starting);
    EXPECT_FALSE(published[1].starting);

    // With a session present a later activation signs in on it.
    auto third = activate(QStringLiteral("alice"));
    EXPECT_NE(third, first);
    EXPECT_THAT(third, Completes());
    EXPECT_EQ(session->activeLogin(), QStringLiteral("alice"));
    EXPECT_EQ(userSessionStarts, 1);
}

TEST_F(ApplicationCallingSessionControllerTest, ActivationDuringAPendingApplicationScopeUsesThatSession) {
    make(true, true);
    auto started = startScope();
    auto activated = activate(QStringLiteral("alice"));
    EXPECT_THAT(activated, IsPending());
    const auto session = madeSession(true);
    scopeStart->complete(session);
    parts.harness.flush();
    EXPECT_THAT(started, Completes());
    EXPECT_THAT(activated, Completes());
    EXPECT_EQ(userSessionStarts, 0);
    EXPECT_EQ(session->activeLogin(), QStringLiteral("alice"));
    EXPECT_TRUE(controller->snapshot().session->hasLogoutAction());

    // Another start with a session present publishes nothing.
    const auto before = published.size();
    EXPECT_THAT(startScope(), Completes());
    EXPECT_EQ(published.size(), before);
    EXPECT_EQ(applicationScopeStarts, 1);
}

TEST_F(ApplicationCallingSessionControllerTest, ClosingDuringAnActivationClosesTheSessionItProduces) {
    make(false, true);
    auto activated = activate(QStringLiteral("alice"));
    auto closing = controller->close();
    parts.harness.flush();
    EXPECT_THAT(closing, IsPending());
    const auto before = published.size();
    const auto session = madeSession(false);
    userStart->complete(session);
    parts.harness.scheduler.runUntilIdle();
    EXPECT_THAT(closing, Completes());
    EXPECT_TRUE(session->isClosing());
    EXPECT_EQ(published.size(), before);
    EXPECT_EQ(controller->snapshot().session, nullptr);
    EXPECT_THAT(activate(QStringLiteral("alice")),
                FailsWith<StateError>("ApplicationCallingSessionController is closed."));
    EXPECT_THAT(startScope(), FailsWith<StateError>("ApplicationCallingSessionController is closed."));
}

TEST_F(ApplicationCallingSessionControllerTest, AFailedStartCarriesItsErrorUntilTheNextSnapshot) {
    make(true, false);
    EXPECT_THAT(controller->ensureSipRegistration(),
                FailsWith<StateError>("Application-scoped calling is not initialized."));
    auto failed = startScope();
    scopeStart->completeError(std::make_exception_ptr(StateError(QStringLiteral("no worker"))));
    parts.harness.flush();
    EXPECT_THAT(failed, FailsWith<StateError>("no worker"));
    ASSERT_EQ(published.size(), 2u);
    EXPECT_TRUE(published[1].error);
    EXPECT_FALSE(published[1].starting);

    // The user alone gets a session of its own, without a logout action; the error is gone.
    EXPECT_THAT(activate(QStringLiteral("alice")), Completes());
    ASSERT_TRUE(controller->snapshot().session);
    EXPECT_FALSE(controller->snapshot().session->hasLogoutAction());
    EXPECT_FALSE(controller->snapshot().error);
    EXPECT_FALSE(published[published.size() - 2].error);
    // The manager agent's id named the SIP instance and was cleared again.
    EXPECT_FALSE(controller->snapshot().session->managerAgentConfiguration());
    EXPECT_TRUE(
        parts.harness.commands(QStringLiteral("register")).join(u' ').contains(QStringLiteral("agent-9")));
}

TEST_F(ApplicationCallingSessionControllerTest, DetachingKeepsTheSessionAndTheDirectoryDialsThroughIt) {
    make();
    ASSERT_THAT(startScope(), Completes());
    ASSERT_THAT(activate(QStringLiteral("alice")), Completes());
    const auto session = controller->snapshot().session;
    auto detached = controller->detachUser();
    parts.harness.flush();
    EXPECT_THAT(detached, Completes());
    EXPECT_EQ(controller->snapshot().session, session);
    EXPECT_FALSE(session->activeLogin());
    EXPECT_THAT(controller->buildOutgoingCallIntent(QStringLiteral("101")),
                async::testing::CompletesWith(VexoOutgoingCallIntent::manual(QStringLiteral("101"))));
}

TEST_F(ApplicationCallingSessionControllerTest, TheMicrophoneTestFollowsSessionsAndTheirLiveCalls) {
    make();
    auto &source = controller->microphoneTestSource();
    std::vector<MicrophoneTestCallingSource::Snapshot> seen;
    auto sessions = source.snapshots().listen([&](const auto &s) { seen.push_back(s); });
    ASSERT_THAT(startScope(), Completes());
    ASSERT_THAT(activate(QStringLiteral("alice")), Completes());
    ASSERT_EQ(source.snapshot().controller, std::optional<MicrophoneTestCallingSource::ControllerId>(1));
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const auto &s) { return s.starting; }));

    std::vector<bool> live;
    auto changes = source.liveCallChanges(1).listen([&](const bool &l) { live.push_back(l); });
    EXPECT_FALSE(source.hasLiveCalls(1));
    const CallId call = parts.harness.incomingCall(QStringLiteral("c1"));
    parts.harness.flush();
    EXPECT_TRUE(source.hasLiveCalls(1));
    ASSERT_FALSE(live.empty());
    EXPECT_TRUE(live.back());
    EXPECT_FALSE(source.hasLiveCalls(2));
    parts.harness.callerCancels(call);
    parts.harness.flush();
    EXPECT_FALSE(live.back());
}

}  // namespace
}  // namespace vexo
