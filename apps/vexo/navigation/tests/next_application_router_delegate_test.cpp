#include "apps/vexo/navigation/next_application_router_delegate.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "client_application/navigation/client_application_route_normalizer.h"
#include "client_application/workspace/application_access_policy.h"
#include "client_supervisor/navigation/client_supervisor_route.h"
#include "platform/async/fake_scheduler.h"

namespace vexo {

void PrintTo(const ClientApplicationRoute &route, std::ostream *os) {
    *os << route.toString().toStdString();
}

namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

// The sign-in state as the test sets it.
class SetCoordinator final : public ClientAuthCoordinator {
public:
    const ClientAuthSnapshot &snapshot() const override { return snapshot_; }
    async::Stream<ClientAuthSnapshot> snapshots() const override { return snapshots_.stream(); }
    async::Future<void> initialize() override { return async::Future<void>::completed(); }
    async::Future<void> signIn(std::shared_ptr<const ClientAuthInput>) override {
        return async::Future<void>::completed();
    }
    async::Future<void> signOut() override { return async::Future<void>::completed(); }
    async::Future<void> close() override { return async::Future<void>::completed(); }

    void set(ClientAuthSnapshot snapshot) {
        snapshot_ = std::move(snapshot);
        snapshots_.add(snapshot_);
    }

private:
    ClientAuthSnapshot snapshot_ = ClientAuthSnapshot::of(ClientAuthPhase::signedOut);
    async::StreamController<ClientAuthSnapshot> snapshots_{async::Delivery::synchronous};
};

const ApplicationAccessPolicy operatorOnly{true, false, false};
const ApplicationAccessPolicy supervisorOnly{false, true, false};
const ClientApplicationRoute campaigns(u"supervisor"_s, u"outbound-campaigns"_s);
const ClientApplicationRoute contacts(u"operator"_s, u"contacts"_s);

struct Fixture {
    async::FakeScheduler scheduler;
    SetCoordinator coordinator;
    ClientApplicationNavigationController navigation;
    // The signed-in user's policy, as the root's normalisation reads it from the driver.
    std::optional<ApplicationAccessPolicy> policy;
    ClientApplicationRouteNormalizer normalizer{ClientSupervisorRoute::normalizeApplicationRoute};
    NextApplicationRouterDelegate router{{.coordinator = &coordinator,
                                          .navigation = &navigation,
                                          .normalizeRoute =
                                              [this](const ClientApplicationRoute &route) {
                                                  return policy
                                                             ? normalizer.normalizeForAccess(route, *policy)
                                                             : normalizer.normalize(route);
                                              },
                                          .buildSessionGate =
                                              [](QWidget *parent) {
                                                  auto *gate = new QLabel(u"gate"_s, parent);
                                                  gate->setObjectName(u"gate"_s);
                                                  return gate;
                                              }}};

    void signIn(ApplicationAccessPolicy granted) {
        policy = granted;
        coordinator.set(ClientAuthSnapshot::authenticated({.principal = {.id = u"7"_s, .login = u"anna"_s},
                                                           .providerId = u"vexo-basic"_s,
                                                           .idleTimeout = 60s}));
    }
    void signOut() {
        policy.reset();
        coordinator.set(ClientAuthSnapshot::of(ClientAuthPhase::signedOut));
    }
};

TEST(NextApplicationRouterDelegate, OpensARouteGivenWhileSignedOutAfterTheNextSignInUnderTheNewUsersPolicy) {
    struct Case {
        const char *name;
        ApplicationAccessPolicy policy;
        ClientApplicationRoute opened;
    };
    for (const Case &c : {Case{"allowed", supervisorOnly, campaigns},
                          Case{"refused", operatorOnly, operatorDefaultRoute()}}) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.router.setNewRoutePath(campaigns);
        EXPECT_EQ(f.router.currentConfiguration(), ClientApplicationRoute::signIn());
        EXPECT_EQ(f.navigation.route(), operatorDefaultRoute());

        f.signIn(c.policy);

        EXPECT_EQ(f.navigation.route(), c.opened);
        EXPECT_EQ(f.router.currentConfiguration(), c.opened);
        EXPECT_FALSE(f.router.pendingRoute());
    }
}

TEST(NextApplicationRouterDelegate, AnswersTheBackRequestOnlyAwayFromTheDefaultStartPage) {
    Fixture f;
    f.signIn(operatorOnly);
    EXPECT_FALSE(f.router.popRoute());
    EXPECT_EQ(f.navigation.route(), operatorDefaultRoute());

    f.router.navigate(contacts);
    ASSERT_EQ(f.navigation.route(), contacts);
    EXPECT_TRUE(f.router.popRoute());
    EXPECT_EQ(f.navigation.route(), operatorDefaultRoute());
    EXPECT_FALSE(f.router.popRoute());
}

TEST(NextApplicationRouterDelegate, AsksTheShownPageFirstAndChangesNoRouteWhenItTakesTheBackRequest) {
    Fixture f;
    bool takes = true;
    int asked = 0;
    NextApplicationRouterDelegate router(
        {.coordinator = &f.coordinator,
         .navigation = &f.navigation,
         .normalizeRoute = [](const ClientApplicationRoute &route) { return route; },
         .onBackRequest =
             [&] {
                 ++asked;
                 return takes;
             }});
    EXPECT_FALSE(router.popRoute()) << "signed out: nobody is asked";
    EXPECT_EQ(asked, 0);
    f.signIn(supervisorOnly);
    router.navigate(campaigns);

    EXPECT_TRUE(router.popRoute());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(f.navigation.route(), campaigns) << "the page took it";

    takes = false;
    EXPECT_TRUE(router.popRoute());
    EXPECT_EQ(f.navigation.route(), operatorDefaultRoute());
    router.dispose();
}

TEST(NextApplicationRouterDelegate, ReportsTheSignInRouteWhileSignedOutAndTheKeptRouteAgainAfterSignIn) {
    Fixture f;
    QList<ClientApplicationRoute> reported;
    async::Lifetime lifetime;
    f.router.reports().listen(lifetime, [&](const ClientApplicationRoute &route) { reported.append(route); });
    f.signIn(operatorOnly);
    f.router.navigate(contacts);
    EXPECT_TRUE(f.router.isNavigation());
    reported.clear();

    f.signOut();
    EXPECT_EQ(f.router.currentConfiguration(), ClientApplicationRoute::signIn());
    EXPECT_EQ(f.navigation.route(), contacts);
    EXPECT_EQ(reported.last(), ClientApplicationRoute::signIn());

    f.signIn(operatorOnly);
    EXPECT_EQ(f.router.currentConfiguration(), contacts);
    EXPECT_EQ(reported.last(), contacts);
}

TEST(NextApplicationRouterDelegate, OpensTheStartPageWhenAskedForTheSignInRouteWhileSignedIn) {
    Fixture f;
    f.signIn(supervisorOnly);
    f.router.setNewRoutePath(ClientApplicationRoute::signIn());
    EXPECT_EQ(f.navigation.route(), f.normalizer.normalizeForAccess(operatorDefaultRoute(), supervisorOnly));

    Fixture signedOut;
    signedOut.router.setNewRoutePath(ClientApplicationRoute::signIn());
    EXPECT_FALSE(signedOut.router.pendingRoute());
    EXPECT_EQ(signedOut.navigation.route(), operatorDefaultRoute());
}

TEST(NextApplicationRouterDelegate, BuildsOnePageHoldingTheSessionGate) {
    Fixture f;
    std::unique_ptr<QWidget> page(f.router.build());
    EXPECT_EQ(page->objectName(), u"client-application-root"_s);
    EXPECT_NE(page->findChild<QLabel *>(u"gate"_s), nullptr);
}

TEST(NextApplicationRouterDelegate, FollowsNothingOnceDisposed) {
    Fixture f;
    f.router.setNewRoutePath(campaigns);
    f.router.dispose();
    f.signIn(supervisorOnly);
    EXPECT_EQ(f.navigation.route(), operatorDefaultRoute());
}

}  // namespace
}  // namespace vexo
