#include "apps/vexo/host/application_authenticated_client_host.h"

#include <gtest/gtest.h>

#include "apps/vexo/presentation/application_operator_hotkey_activity_reporter.h"
#include "apps/vexo/session/testing/fake_calling_session_controller.h"
#include "client_application/inactivity/client_inactivity_controller.h"
#include "platform/async/fake_scheduler.h"
#include "platform/errors/errors.h"
#include "vexo_calling_integration/testing/scripted_calling_controller_events.h"
#include "vexo_notifications/center/vexo_notification_center.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using testing::call;

ClientRuntimeConfiguration configuration() {
    return ClientRuntimeConfiguration::fromJson(
        {{"schemaVersion", 2},
         {"server",
          {{"api", "https://api.example.test"}, {"sip", "wss://sip.example.test"}, {"domain", "d.test"}}}});
}

ClientAuthSession signedIn(Duration idleTimeout) {
    return {.principal = {u"u-1"_s, u"u-1"_s},
            .providerId = u"basic"_s,
            .authenticatedAt = DateTime::utc(2026, 1, 1, 9, 0, 0),
            .idleTimeout = idleTimeout};
}

struct Fixture {
    async::FakeScheduler scheduler;
    VexoNotificationCenter center{scheduler};
    std::shared_ptr<testing::FakeCallingSessionController> calling =
        std::make_shared<testing::FakeCallingSessionController>(
            testing::FakeCallingSessionController::Creation{});
    ApplicationOperatorHotkeyActivityReporter reporter;
    QStringList journal;
    std::vector<OperatorHotkeyHostToken> claims;
    bool logoutAction = false;
    ClientDesktopInactivityAction inactivityAction = ClientDesktopInactivityAction::logout;
    std::unique_ptr<ApplicationAuthenticatedClientHost> host;

    AuthenticatedClientHostInputs inputs(Duration idleTimeout = 600s) {
        return {.session = signedIn(idleTimeout),
                .accessPolicy = {true, true, false},
                .grantedAccessPolicy = {true, true, false},
                .callingSessionController = calling,
                .route = ClientApplicationRoute(u"operator"_s, u"contacts"_s),
                .hotkeyActivityReporter = &reporter,
                .claimHotkeyHost = [this](OperatorHotkeyHostToken token) { claims.push_back(token); },
                .notificationCenter = &center};
    }
    ApplicationAuthenticatedClientHost::Options options(bool queueAdmin = false) {
        return {.clock = scheduler,
                .profile = OperatorProfile({.userId = u"u-1"_s, .queueAdmin = queueAdmin}),
                .inactivityAction = [this] { return inactivityAction; },
                .closeApplicationWindow =
                    [this] {
                        journal << u"closeWindow"_s;
                        return async::Future<void>::completed();
                    },
                .requestCallingLogout = [this](const QString &reason) { journal << u"calling: "_s + reason; },
                .hasLogoutAction = [this](const CallingSession &) { return logoutAction; },
                .signOut =
                    [this] {
                        journal << u"signOut"_s;
                        return async::Future<void>::completed();
                    }};
    }
    void startCalling() {
        calling->startApplicationScope({}, configuration(), {}, center, {}, {}).ignore();
        scheduler.flushMicrotasks();
    }
    void showCalls(bool live) {
        auto &events = calling->fakeSession()->events;
        if (live)
            events.show({call(u"c1"_s, CallDirection::outgoing, CallState::active)});
        else
            events.show({});
        scheduler.flushMicrotasks();
    }
    QStringList codes() const {
        QStringList codes;
        for (const auto &notification : center.snapshot().notifications()) codes << notification.code();
        return codes;
    }
};

QStringList ids(const std::vector<ClientOperatorDestination> &destinations) {
    QStringList ids;
    for (const auto &destination : destinations) ids << destination.id;
    return ids;
}

TEST(ApplicationAuthenticatedClientHost, StartsWithTheProfilesPagesAndTheGrantedWorkspaces) {
    Fixture f;
    ApplicationAuthenticatedClientHost plain(f.inputs(), f.options(false));
    EXPECT_EQ(ids(plain.operatorDestinations()),
              (QStringList{u"favorites"_s, u"group-numbers"_s, u"contacts"_s, u"tasks"_s, u"call-history"_s,
                           u"statistics"_s}));
    ASSERT_EQ(plain.workspaces().size(), 2);
    EXPECT_EQ(plain.workspaces()[1].label, u"Супервизор"_s);
    EXPECT_EQ(plain.navigation().history(u"operator"_s)->current,
              ClientApplicationRoute(u"operator"_s, u"contacts"_s));
    EXPECT_EQ(f.claims, std::vector{plain.hotkeyHostToken()});

    auto supervisorOnly = f.inputs();
    supervisorOnly.grantedAccessPolicy = {false, true, true};
    ApplicationAuthenticatedClientHost admin(supervisorOnly, f.options(true));
    ASSERT_EQ(admin.operatorDestinations().size(), 7u);
    const auto &sos = admin.operatorDestinations().back();
    EXPECT_EQ(sos.title, u"SOS сообщения"_s);
    EXPECT_EQ(sos.badge, admin.sosUnread());
    ASSERT_EQ(admin.workspaces().size(), 1);
    EXPECT_EQ(admin.workspaces()[0].id, u"supervisor"_s);
    EXPECT_NE(admin.hotkeyHostToken(), plain.hotkeyHostToken());
}

TEST(ApplicationAuthenticatedClientHost, DoesNotStartWithoutAProfile) {
    Fixture f;
    auto options = f.options();
    options.profile.reset();
    EXPECT_THROW(ApplicationAuthenticatedClientHost(f.inputs(), options), StateError);
}

TEST(ApplicationAuthenticatedClientHost, AnIdleCloseAppSessionIsSignedOutAfterTheNoticeThenClosed) {
    Fixture f;
    f.inactivityAction = ClientDesktopInactivityAction::closeApp;
    f.startCalling();
    f.host = std::make_unique<ApplicationAuthenticatedClientHost>(f.inputs(60s), f.options());

    f.showCalls(true);
    f.scheduler.advance(2min);
    EXPECT_TRUE(f.journal.isEmpty()) << "a live call keeps the user busy";

    f.showCalls(false);
    f.scheduler.advance(1s);
    EXPECT_EQ(f.codes(), QStringList{u"session.inactivity_close"_s});
    EXPECT_EQ(f.journal, (QStringList{u"signOut"_s, u"closeWindow"_s}));
}

TEST(ApplicationAuthenticatedClientHost, HotkeyPressesCountAsActivityUntilDisposal) {
    Fixture f;
    f.host = std::make_unique<ApplicationAuthenticatedClientHost>(f.inputs(60s), f.options());
    f.scheduler.advance(50s);
    f.reporter.reportActivity();
    f.scheduler.advance(50s);
    EXPECT_TRUE(f.journal.isEmpty());
    f.scheduler.advance(20s);
    EXPECT_EQ(f.journal, QStringList{u"signOut"_s});

    f.host->dispose();
    EXPECT_FALSE(f.reporter.isBound());
}

TEST(ApplicationAuthenticatedClientHost, AnExhaustedPresenceEndsASessionWithoutLogoutActionAfterItsCall) {
    Fixture f;
    f.startCalling();
    f.host = std::make_unique<ApplicationAuthenticatedClientHost>(f.inputs(), f.options());
    f.showCalls(true);

    f.host->handlePresenceExhausted();
    EXPECT_EQ(f.journal, QStringList{u"calling: presence recovery exhausted"_s});

    f.showCalls(false);
    f.showCalls(true);
    f.showCalls(false);
    EXPECT_EQ(f.journal, (QStringList{u"calling: presence recovery exhausted"_s, u"signOut"_s}));
}

TEST(ApplicationAuthenticatedClientHost, AMandatoryStatusFailureLeavesASessionWithLogoutActionToCalling) {
    Fixture f;
    f.logoutAction = true;
    f.startCalling();
    f.host = std::make_unique<ApplicationAuthenticatedClientHost>(f.inputs(), f.options());
    f.showCalls(true);

    f.host->handleMandatoryOperatorStatusFailure(u"postCall"_s, u"operator.status_failed"_s);
    f.showCalls(false);
    EXPECT_EQ(f.journal,
              QStringList{u"calling: mandatory operator status postCall failed (operator.status_failed)"_s});
}

TEST(ApplicationAuthenticatedClientHost, WithoutACallingSessionALogoutRequestSignsOutAtOnce) {
    Fixture f;
    f.host = std::make_unique<ApplicationAuthenticatedClientHost>(f.inputs(), f.options());
    f.host->handlePresenceExhausted();
    EXPECT_EQ(f.journal, QStringList{u"signOut"_s});
}

TEST(ApplicationAuthenticatedClientHost, AnUpdateDuringACallStaysSignedIn) {
    Fixture f;
    f.startCalling();
    f.host = std::make_unique<ApplicationAuthenticatedClientHost>(f.inputs(), f.options());
    f.showCalls(true);

    auto during = f.host->prepareUpdate();
    f.scheduler.flushMicrotasks();
    EXPECT_EQ(during.value(), false);
    EXPECT_EQ(f.codes(), QStringList{u"application.update_calls_active"_s});
    EXPECT_TRUE(f.journal.isEmpty());

    f.showCalls(false);
    auto after = f.host->prepareUpdate();
    f.scheduler.flushMicrotasks();
    EXPECT_EQ(after.value(), true);
    EXPECT_EQ(f.journal, QStringList{u"signOut"_s});
}

TEST(ApplicationAuthenticatedClientHost, NewInputsReplaceOnlyWhatChanged) {
    Fixture f;
    f.host = std::make_unique<ApplicationAuthenticatedClientHost>(f.inputs(600s), f.options());
    const auto *first = f.host->inactivityController();

    f.host->setRoute(ClientApplicationRoute(u"operator"_s, u"tasks"_s));
    EXPECT_EQ(f.host->inactivityController(), first);
    EXPECT_EQ(f.host->navigation().history(u"operator"_s)->current,
              ClientApplicationRoute(u"operator"_s, u"tasks"_s));

    auto next = f.host->inputs();
    next.session = signedIn(30s);
    ApplicationOperatorHotkeyActivityReporter other;
    next.hotkeyActivityReporter = &other;
    f.host->updateInputs(next);
    EXPECT_EQ(f.host->inactivityController()->timeout(), Duration(30s));
    EXPECT_FALSE(f.reporter.isBound());
    EXPECT_TRUE(other.isBound());
    f.host.reset();
    EXPECT_FALSE(other.isBound());
}

}  // namespace
}  // namespace vexo
