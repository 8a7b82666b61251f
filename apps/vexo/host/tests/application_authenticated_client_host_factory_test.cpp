// The factory start-up hands the root, over the application's real calling session controller:
// each host gets its sign-in's profile, resolution and idle action, and calling's logout.
#include "apps/vexo/host/application_authenticated_client_host_factory.h"

#include <gtest/gtest.h>

#include "apps/vexo/calling_session/application_calling_session_controller.h"
#include "apps/vexo/calling_session/testing/fake_calling_session_parts.h"
#include "apps/vexo/host/tests/workspace_host_test_sessions.h"
#include "platform/errors/errors.h"
#include "vexo_notifications/center/vexo_notification_center.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using testing::FakeCallingSessionParts;

struct Fixture {
    Fixture() {
        calling = std::make_shared<ApplicationCallingSessionController>(
            ApplicationCallingSessionControllerOptions{.displayVersion = u"2.0.0"_s,
                                                       .agentId = u"agent-7"_s,
                                                       .settingsPath = {},
                                                       .parts = parts.parts()});
    }
    ~Fixture() {
        host.reset();
        calling->close().ignore();
        parts.harness.flush();
    }

    void startCalling(bool withLogoutAction) {
        calling
            ->startApplicationScope({}, FakeCallingSessionParts::runtimeConfiguration(), {}, center, {},
                                    withLogoutAction ? parts.logoutAction() : ManagerAgentStopRegistration())
            .ignore();
        parts.harness.flush();
    }

    AuthenticatedClientHostFactory factory() {
        return makeApplicationAuthenticatedClientHostFactory(
            {.clock = parts.harness.scheduler,
             .signIn = {.profile = [this] { return profile; },
                        .configurationResolution = [] { return testing::resolution(); },
                        .inactivityAction = [] { return ClientDesktopInactivityAction::closeApp; }},
             .closeApplicationWindow =
                 [this] {
                     ++windowCloses;
                     return async::Future<void>::completed();
                 },
             .openApiSession =
                 [this](WorkspaceApiSessionRequest request) {
                     return testing::inMemorySession(parts.harness.scheduler, request.generation,
                                                     std::make_shared<FakeOperatorStatusRepository>());
                 }});
    }

    AuthenticatedClientHostInputs inputs(Duration idleTimeout = 600s) {
        return {.session = {.principal = {u"u-1"_s, u"anna"_s},
                            .providerId = u"vexo-basic"_s,
                            .authenticatedAt = DateTime::utc(2026, 1, 1, 9, 0, 0),
                            .idleTimeout = idleTimeout},
                .accessPolicy = {true, false, false},
                .grantedAccessPolicy = {true, false, false},
                .callingSessionController = calling,
                .route = ClientApplicationRoute(u"operator"_s, u"contacts"_s),
                .notificationCenter = &center};
    }

    void make(Duration idleTimeout = 600s) {
        host.reset(dynamic_cast<ApplicationAuthenticatedClientHost *>(factory()(inputs(idleTimeout))));
        ASSERT_TRUE(host);
        parts.harness.flush();
    }

    FakeCallingSessionParts parts;
    VexoNotificationCenter center{parts.harness.scheduler};
    std::shared_ptr<ApplicationCallingSessionController> calling;
    std::optional<OperatorProfile> profile = OperatorProfile({.userId = u"u-1"_s, .queueAdmin = true});
    int windowCloses = 0;
    std::unique_ptr<ApplicationAuthenticatedClientHost> host;
};

TEST(ApplicationAuthenticatedClientHostFactory, BuildsTheHostOfTheSignInItServes) {
    Fixture f;
    f.startCalling(true);
    f.make(60s);
    EXPECT_EQ(f.host->operatorDestinations().size(), 7u) << "the signed-in profile is a queue admin";
    ASSERT_TRUE(f.host->apiSession());
    EXPECT_EQ(f.host->apiSession()->generation(), 1) << "opened with the sign-in's resolution";
    EXPECT_EQ(f.host->applicationCallingSessionController(), f.calling.get());
    EXPECT_EQ(f.host->parent(), nullptr);

    f.parts.harness.scheduler.advance(61s);
    f.parts.harness.flush();
    EXPECT_EQ(f.windowCloses, 1) << "the sign-in's idle action closes the window";
}

TEST(ApplicationAuthenticatedClientHostFactory, ALogoutTheHostAsksForReachesTheCallingSession) {
    Fixture f;
    f.startCalling(true);
    f.make();
    f.host->handlePresenceExhausted();
    f.parts.harness.flush();
    EXPECT_EQ(f.parts.logouts.size(), 1u) << "the manager agent's registration stop ran";
}

TEST(ApplicationAuthenticatedClientHostFactory, RefusesASignInWithoutAProfile) {
    Fixture f;
    f.profile.reset();
    EXPECT_THROW(f.factory()(f.inputs()), StateError);
}

}  // namespace
}  // namespace vexo
