// The signed-in screen against the demo call centre of the Connect test server: alice signs in,
// her favourites page shows, and her contacts list the departments of the 2,000 generated colleagues.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>

#include "apps/vexo/host/application_authenticated_client_host.h"
#include "apps/vexo/host/workspace_host_screen.h"
#include "apps/vexo/session/application_api_session.h"
#include "apps/vexo/workspace_pages/api_session_page.h"
#include "client_application/session/client_access_token.h"
#include "client_operator/directory/ui/client_operator_contacts_page.h"
#include "client_operator/directory/ui/client_operator_directory_list.h"
#include "client_operator/directory/ui/client_operator_favorites_page.h"
#include "client_operator/shell/client_operator_shell.h"
#include "platform/async/qt_scheduler.h"
#include "testing/connect-server/connect_test_server.h"
#include "testing/support/event_loop_wait.h"
#include "vexo_notifications/center/vexo_notification_center.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using vexo::testing::ConnectTestServer;

template <class Condition>
bool runUntil(Condition condition, std::chrono::milliseconds bound = 20s) {
    return vexo::testing::runUntil(condition, bound);
}

class AliceTokens final : public ClientAccessTokenProvider {
public:
    async::Future<std::optional<ClientAccessToken>> token() override {
        return async::Future<std::optional<ClientAccessToken>>::completed(
            ClientAccessToken{.value = QByteArray("alice:alice-test-password").toBase64()});
    }
};

ClientConfigurationResolution resolutionFor(int port) {
    const auto configuration = ClientRuntimeConfiguration::fromJson(
        {{"schemaVersion", 2},
         {"server",
          {{"api", QStringLiteral("http://127.0.0.1:%1/").arg(port).toStdString()},
           {"sip", "wss://127.0.0.1:1/"},
           {"domain", "demo.test"}}}});
    return {.configuration = configuration,
            .appliedSnapshot = ClientAppliedConfigurationSnapshot(
                ClientConfigurationSource::defaultRemote(), 2, 1, DateTime::utc(2026, 1, 1, 8, 0, 0), {}),
            .usedFallback = false,
            .fallbackError = nullptr};
}

// The page the operator shell shows, once its API session has built it.
template <class Page>
Page *builtPage(ClientOperatorShell *shell) {
    auto *frame = shell ? qobject_cast<ApiSessionPageFrame *>(shell->page()) : nullptr;
    return frame ? qobject_cast<Page *>(frame->page()) : nullptr;
}

TEST(WorkspaceHostScreenDemo, AliceSeesHerFavouritesAndTheDepartmentsOfTwoThousandColleagues) {
    ConnectTestServer server{ConnectTestServer::Options{.requestPathPrefix = {}, .demo = true}};
    server.start();
    async::QtScheduler scheduler;
    VexoNotificationCenter center{scheduler};
    std::vector<ClientApplicationRoute> navigated;
    QElapsedTimer signedIn;
    signedIn.start();
    auto host = std::make_unique<ApplicationAuthenticatedClientHost>(
        AuthenticatedClientHostInputs{
            .session = {.principal = {u"alice"_s, u"alice"_s},
                        .providerId = u"basic"_s,
                        .authenticatedAt = DateTime::utc(2026, 1, 1, 9, 0, 0),
                        .idleTimeout = 3600s},
            .accessPolicy = {true, false, false},
            .grantedAccessPolicy = {true, false, false},
            .route = ClientApplicationRoute(u"operator"_s, u"favorites"_s),
            .onNavigate = [&](ClientApplicationRoute route) { navigated.push_back(route); },
            .notificationCenter = &center,
            .applicationVersion = u"2.0.0"_s},
        ApplicationAuthenticatedClientHost::Options{
            .clock = scheduler,
            .profile = OperatorProfile({.userId = u"alice"_s}),
            .signOut = [] { return async::Future<void>::completed(); },
            .configurationResolution = resolutionFor(server.h2cPort()),
            .accessTokenProvider =
                std::make_shared<SingleFlightClientAccessTokenProvider>(std::make_shared<AliceTokens>())});
    host->resize(1280, 800);
    host->show();

    WorkspaceHostScreen *screen = host->screen();
    ASSERT_TRUE(runUntil([&] {
        return builtPage<ClientOperatorFavoritesPage>(screen->operatorShell()) != nullptr;
    })) << "no favourites page; notices: "
        << center.snapshot().notifications().size();
    // For the figures: from the signed-in host to its favourites painted with what the server holds.
    ASSERT_TRUE(runUntil([&] {
        auto *favorites = builtPage<ClientOperatorFavoritesPage>(screen->operatorShell());
        return favorites && (!favorites->placeholder() || favorites->placeholder()->objectName() !=
                                                              u"client-operator-directory-loading"_s);
    }));
    host->repaint();
    std::printf("signed-in host to favourites painted: %lld ms\n",
                static_cast<long long>(signedIn.elapsed()));

    screen->operatorShell()->props().onDestinationSelected(u"contacts"_s);
    ASSERT_FALSE(navigated.empty());
    host->setRoute(navigated.back());
    // The contacts list their departments, folded, over the directory of the whole call centre.
    ClientOperatorContactsPage *contacts = nullptr;
    const auto users = [&] {
        const auto &session = host->apiSession();
        return session ? session->operatorDependencies().directory->snapshot().users().size() : 0;
    };
    const bool listed = runUntil([&] {
        contacts = builtPage<ClientOperatorContactsPage>(screen->operatorShell());
        return contacts && contacts->list() && contacts->list()->props().count > 0 && users() >= 2000;
    });
    ASSERT_TRUE(listed) << "users: " << users();

    const QString folder = QCoreApplication::applicationDirPath() + u"/screenshots"_s;
    QDir().mkpath(folder);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(host->grab().save(folder + u"/workspace-host-demo-contacts.png"_s));
    host.reset();
    runUntil([] { return false; }, 200ms);
}

}  // namespace
}  // namespace vexo
