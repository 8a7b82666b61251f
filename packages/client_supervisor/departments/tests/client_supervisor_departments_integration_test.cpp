// The departments controller over the real departments repository, cached directory and managed
// client-calls monitor, against the demo call centre of the node Connect test server.
#include <gtest/gtest.h>

#include <QByteArray>
#include <memory>

#include "client_supervisor/departments/client_supervisor_departments_controller.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_services/directory/cached_directory_repository.h"
#include "vexo_client_services/monitoring/vexo_api_client_calls_gateway.h"
#include "vexo_client_services/monitoring/vexo_managed_client_calls_monitor.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_departments_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"
#include "vexo_client_services/vexo_client_interceptors.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;

const QString watchCalls = QStringLiteral("/vexo.v1alpha6.MonitorService/WatchCalls");

ApiTestBench::Options as(const QString &user) {
    const QByteArray credentials = (user + ":" + user + "-test-password").toUtf8().toBase64();
    return {.interceptors = {
                staticHeadersInterceptor({{QStringLiteral("authorization"),
                                           QStringLiteral("Basic ") + QString::fromLatin1(credentials)}})}};
}

class DepartmentsIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ApiTestBench::startServer(testing::ConnectTestServer::Options{.requestPathPrefix = {}, .demo = true});
    }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    ~DepartmentsIntegration() override {
        controller.reset();
        if (!bench) return;
        bench->wait(monitor->close()).ignore();
        bench->wait(departments->close()).ignore();
        bench->wait(directory->close()).ignore();
    }

    void signIn(const QString &user) {
        bench = std::make_unique<ApiTestBench>(as(user));
        directory = CachedDirectoryRepository::forTransport(bench->scheduler(), DirectoryCachePolicy(), 15s,
                                                            bench->transport());
        departments = std::make_shared<VexoApiSupervisorDepartmentsRepository>(bench->scheduler(),
                                                                               bench->transport(), 15s);
        monitor = std::make_shared<VexoManagedClientCallsMonitor>(
            std::make_shared<VexoApiClientCallsGateway>(bench->transport()), bench->scheduler());
        dependencies.sessionGeneration = 1;
        dependencies.directory = directory;
        dependencies.directoryRepository = directory;
        dependencies.departments = departments;
        dependencies.clientCalls = monitor;
    }

    void open(std::optional<QString> department) {
        cache = std::make_unique<ClientPageSnapshotCache>(bench->scheduler());
        controller = std::make_unique<ClientSupervisorDepartmentsController>(
            dependencies, pageState, *cache, std::move(department), std::nullopt,
            ClientSupervisorDepartmentsCallbacks{
                .onSelectionChanged = nullptr,
                .onChangeUserStatus = nullptr,
                .onFailure = [this](const VexoClientFailure &f) { reported.append(f.code()); },
            });
        controller->start().ignore();
        ASSERT_TRUE(bench->runUntil(
            [this] { return controller->state().hasSnapshot && !controller->state().loading; }));
    }

    std::unique_ptr<ApiTestBench> bench;
    std::shared_ptr<CachedDirectoryRepository> directory;
    std::shared_ptr<VexoApiSupervisorDepartmentsRepository> departments;
    std::shared_ptr<VexoManagedClientCallsMonitor> monitor;
    ClientSupervisorDependencies dependencies;
    MemoryClientPageStateStore pageState;
    std::unique_ptr<ClientPageSnapshotCache> cache;
    std::unique_ptr<ClientSupervisorDepartmentsController> controller;
    QStringList reported;
};

TEST_F(DepartmentsIntegration, AlicesDepartmentsLoadAndTheirOperatorsGoLive) {
    signIn("alice");
    open(QStringLiteral("d-demo"));
    const auto &state = controller->state();
    EXPECT_TRUE(reported.isEmpty()) << reported.join(", ").toStdString();
    // The first line and the departments of the generated colleagues.
    EXPECT_GT(state.departments.size(), 10);
    ASSERT_TRUE(state.selectedDepartment);
    EXPECT_EQ(state.selectedDepartment->title, QStringLiteral("Демо: первая линия"));
    QStringList users;
    for (const auto &user : state.users) users.append(user.id);
    EXPECT_EQ(users, (QStringList{"bob", "carol"}));

    const auto bob = controller->liveStateFor("bob");
    const auto carol = controller->liveStateFor("carol");
    ASSERT_TRUE(bench->runUntil([&] { return bob->value().hasPresence && carol->value().hasPresence; }));
    EXPECT_EQ(bob->value().presence, VexoPresenceValue::available);
    EXPECT_TRUE(controller->state().monitorSnapshot.live());
    // The demo's call generator starts calls among the watched operators.
    ASSERT_TRUE(bench->runUntil(
        [&] { return !bob->value().calls.isEmpty() || !carol->value().calls.isEmpty(); }, 10s));
    const auto &calls = bob->value().calls.isEmpty() ? carol->value().calls : bob->value().calls;
    EXPECT_FALSE(calls.front().title.isEmpty());
    EXPECT_NE(calls.front().title, clientSupervisorUnknownPartyTitle);
}

TEST_F(DepartmentsIntegration, CarolWatchesNoDepartment) {
    signIn("carol");
    open(std::nullopt);
    EXPECT_TRUE(controller->state().departments.isEmpty());
    EXPECT_FALSE(controller->state().selectedDepartment);
    EXPECT_FALSE(controller->state().failure);
    EXPECT_TRUE(reported.isEmpty()) << reported.join(", ").toStdString();
}

TEST_F(DepartmentsIntegration, AFailedWatchIsFollowedByANewStreamThatRefillsTheLiveStates) {
    signIn("alice");
    bench->setSteps(
        watchCalls,
        Json::array({{{"stream", Json::array({{{"message", {{"userId", "bob"}, {"presence", 3}}}}})},
                      {"end", {{"error", {{"code", "unavailable"}, {"message", "Going down."}}}}}}}));
    open(QStringLiteral("d-demo"));
    const auto bob = controller->liveStateFor("bob");
    QList<ClientSupervisorDepartmentUserLiveState> seen;
    auto subscription = bob->changes().listen([&seen](const auto &live) { seen.append(live); });

    // Busy on the scripted stream, reset when it fails, then the demo's presence on the next one.
    ASSERT_TRUE(bench->runUntil(
        [&] {
            return !seen.isEmpty() && seen.last().hasPresence &&
                   seen.last().presence == VexoPresenceValue::available;
        },
        15s));
    QList<VexoPresenceValue> presences;
    for (const auto &live : seen)
        presences.append(live.hasPresence ? live.presence : VexoPresenceValue::unspecified);
    const qsizetype busy = presences.indexOf(VexoPresenceValue::busy);
    ASSERT_GE(busy, 0);
    EXPECT_GT(presences.indexOf(VexoPresenceValue::unspecified, busy), busy);
    EXPECT_GE(bench->requests(watchCalls).size(), 2u);
    EXPECT_GE(controller->state().monitorSnapshot.streamEpoch(), 2);
    EXPECT_TRUE(controller->state().monitorSnapshot.live());
    subscription.cancel().ignore();
}

}  // namespace
}  // namespace vexo
