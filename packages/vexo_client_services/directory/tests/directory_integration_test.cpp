// The directory gateway and cache against the node Connect test server (h2c): the request fields,
// the mapping of the answers, parallel and shared calls, look-ups, and close aborting the calls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"
#include "vexo_client_services/directory/cached_directory_repository.h"
#include "vexo_client_services/directory/vexo_api_directory_gateway.h"
#include "vexo_client_services/testing/api_test_bench.h"
#include "vexo_client_services/tests/test_token_source.h"
#include "vexo_client_services/vexo_client_services_session.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;
using R = DirectoryResource;

const QString listUsers = QStringLiteral("/vexo.v1alpha6.DirectoryService/ListUsers");
const QString listDepartments = QStringLiteral("/vexo.v1alpha6.DirectoryService/ListDepartments");
const QString listQueues = QStringLiteral("/vexo.v1alpha6.DirectoryService/ListQueues");
const QString listInbound = QStringLiteral("/vexo.v1alpha6.DirectoryService/ListInbound");
const QString listOutbound = QStringLiteral("/vexo.v1alpha6.DirectoryService/ListOutbound");

Json response(Json message) {
    return Json::array({{{"response", std::move(message)}}});
}

Json held() {
    return Json::array({{{"hold", true}}});
}

class DirectoryIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ApiTestBench::startServer(); }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    template <class T>
    T settled(async::Future<T> future) {
        auto done = bench.wait(std::move(future));
        EXPECT_TRUE(done.hasValue());
        return done.value();
    }

    ApiTestBench bench;
    std::shared_ptr<VexoApiDirectoryGateway> gateway =
        std::make_shared<VexoApiDirectoryGateway>(bench.scheduler(), bench.transport(), 15s);
    CachedDirectoryRepository repository{bench.scheduler(), gateway, DirectoryCachePolicy()};
};

TEST_F(DirectoryIntegration, EveryProcedureSendsItsIdsSorted) {
    struct Case {
        const QString &path;
        const char *field;
        std::function<async::Future<void>(const QStringList &)> call;
    };
    VexoApiDirectoryGateway &g = *gateway;
    const auto drop = [](const auto &) {};
    for (const Case &c : std::initializer_list<Case>{
             {listUsers, "userIds", [&](const QStringList &ids) { return g.listUsers(ids).then(drop); }},
             {listDepartments, "departmentIds",
              [&](const QStringList &ids) { return g.listDepartments(ids).then(drop); }},
             {listQueues, "queueIds", [&](const QStringList &ids) { return g.listQueues(ids).then(drop); }},
             {listInbound, "inboundIds",
              [&](const QStringList &ids) { return g.listInboundCampaigns(ids).then(drop); }},
             {listOutbound, "outboundIds",
              [&](const QStringList &ids) { return g.listOutboundCampaigns(ids).then(drop); }},
         }) {
        SCOPED_TRACE(c.field);
        bench.setSteps(c.path, response(Json::object()));
        auto done = bench.wait(c.call({"b", "c", "a"}));
        ASSERT_TRUE(done.hasValue());
        const Json logged = bench.requests(c.path);
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0]["fields"][c.field], Json::array({"a", "b", "c"}));
    }
}

TEST_F(DirectoryIntegration, AnswersAreTrimmedBlankOptionalsAbsentAndFlagsAsSent) {
    bench.setSteps(
        listUsers,
        response(
            {{"users",
              {{{"key", " u1 "},
                {"value",
                 {{"name", " Анна "}, {"extension", " "}, {"departmentId", " d1 "}, {"blocked", true}}}}}}}));
    bench.setSteps(
        listDepartments,
        response(
            {{"departments",
              {{{"key", "d1"},
                {"value", {{"title", " Sales "}, {"parentId", ""}, {"line", "7"}, {"managerId", "u9"}}}}}}}));
    bench.setSteps(
        listQueues,
        response({{"queues", {{{"key", "q1 "}, {"value", {{"title", "Help"}, {"extension", " 200 "}}}}}}}));
    bench.setSteps(
        listInbound,
        response(
            {{"inbound",
              {{{"key", "i1"}, {"value", {{"title", " In "}, {"description", " "}, {"archived", true}}}}}}}));
    bench.setSteps(
        listOutbound,
        response(
            {{"outbound", {{{"key", "o1"}, {"value", {{"title", "Out"}, {"description", " Calls "}}}}}}}));
    const auto loaded = settled(repository.load(DirectoryLoadRequest()));
    ASSERT_TRUE(loaded.isSuccess()) << loaded.failure().toString().toStdString();
    const DirectorySnapshot &snapshot = loaded.value();
    EXPECT_EQ(snapshot.users().values(), QList<DirectoryUser>({{.id = "u1",
                                                                .name = "Анна",
                                                                .extension = std::nullopt,
                                                                .departmentId = "d1",
                                                                .blocked = true}}));
    EXPECT_EQ(snapshot.departments().values(), QList<DirectoryDepartment>({{.id = "d1", .title = "Sales"}}));
    EXPECT_EQ(snapshot.queues().values(),
              QList<DirectoryQueue>({{.id = "q1", .title = "Help", .extension = "200", .blocked = false}}));
    EXPECT_EQ(snapshot.inboundCampaigns().values(),
              QList<DirectoryInboundCampaign>(
                  {{.id = "i1", .title = "In", .description = std::nullopt, .archived = true}}));
    EXPECT_EQ(snapshot.outboundCampaigns().values(),
              QList<DirectoryOutboundCampaign>(
                  {{.id = "o1", .title = "Out", .description = "Calls", .archived = false}}));
}

TEST_F(DirectoryIntegration, AllCallsOfALoadRunAtOnceIdenticalLoadsShareThemAndCloseAbortsThem) {
    bench.setSteps(listUsers, held());
    bench.setSteps(listQueues, held());
    auto first = repository.load(DirectoryLoadRequest({.resources = QList{R::users, R::queues}}));
    auto second = repository.load(DirectoryLoadRequest({.resources = QList{R::queues, R::users}}));
    ASSERT_TRUE(bench.runUntil(
        [&] { return bench.requests(listUsers).size() == 1 && bench.requests(listQueues).size() == 1; }));

    auto closing = repository.close();
    const auto failed = settled(first);
    ASSERT_TRUE(failed.isFailure());
    EXPECT_EQ(failed.failure().code(), "directory.canceled");
    EXPECT_EQ(settled(second).failure().code(), "directory.canceled");
    EXPECT_TRUE(bench.wait(closing).hasValue());
    ASSERT_TRUE(bench.runUntil([&] {
        return bench.requests(listUsers)[0].value("aborted", false) &&
               bench.requests(listQueues)[0].value("aborted", false);
    }));
    EXPECT_EQ(bench.requests(listUsers).size(), 1u);
    EXPECT_EQ(bench.requests(listQueues).size(), 1u);
}

TEST_F(DirectoryIntegration, LookUpsFindTheExactIdFirstThenTheCanonicalOneAndPhonesByTrimmedExtension) {
    bench.setSteps(listUsers,
                   response({{"users",
                              {{{"key", "ab"}, {"value", {{"name", "lower"}, {"extension", " 101 "}}}},
                               {{"key", "cd"}, {"value", {{"name", "no extension"}}}},
                               {{"key", "ef"}, {"value", {{"name", "second"}, {"extension", "101"}}}}}}}));
    ASSERT_TRUE(settled(repository.load(DirectoryLoadRequest({.resources = QList{R::users}}))).isSuccess());
    EXPECT_EQ(repository.findUser(DirectoryLookup::id("  AB "))->name, "lower");
    EXPECT_EQ(repository.findUser(DirectoryLookup::phone("101"))->name, "lower");
    EXPECT_FALSE(repository.findUser(DirectoryLookup::phone("cd")));
    EXPECT_FALSE(repository.findQueue(DirectoryLookup::id("ab")));
    EXPECT_FALSE(repository.findCustomer(DirectoryCustomerKey::of("c1", "o1")));
}

TEST_F(DirectoryIntegration, ASessionHandsOutTheCachedDirectoryUnlessOpenIsGivenAnotherFactory) {
    const auto open = [&](VexoClientServicesOpenOptions factories) {
        auto opened = bench.wait(VexoClientServicesSession::open(
            bench.scheduler(), std::make_shared<testing::TestTokenSource>(),
            VexoApiSessionOptions(QUrl(bench.baseUrl()), VexoSessionGeneration(1)),
            [](std::shared_ptr<VexoClientServicesSession>) { return async::Future<void>::completed(); },
            std::move(factories)));
        EXPECT_TRUE(opened.hasValue());
        return opened.value();
    };
    const auto session = open({});
    const auto directory =
        session->resourceAs<CachedDirectoryRepository>(VexoClientServicesSlot::directoryRepository);
    ASSERT_NE(directory, nullptr);
    bench.setSteps(listQueues, response({{"queues", {{{"key", "q1"}, {"value", {{"title", "Help"}}}}}}}));
    const auto loaded = settled(directory->load(DirectoryLoadRequest({.resources = QList{R::queues}})));
    ASSERT_TRUE(loaded.isSuccess()) << loaded.failure().toString().toStdString();
    EXPECT_EQ(loaded.value().queues().find("q1")->title, "Help");
    EXPECT_TRUE(bench.wait(session->close()).hasValue());

    std::shared_ptr<CachedDirectoryRepository> replacement;
    const auto replaced = open({.directoryFactory = [&](const VexoClientResourceArguments &arguments) {
        replacement = CachedDirectoryRepository::forTransport(
            arguments.scheduler, DirectoryCachePolicy::uniform(1s), arguments.timeout, arguments.transport);
        return replacement;
    }});
    EXPECT_EQ(replaced->resourceAs<CachedDirectoryRepository>(VexoClientServicesSlot::directoryRepository),
              replacement);
    EXPECT_EQ(replacement->policy(), DirectoryCachePolicy::uniform(1s));
    EXPECT_TRUE(bench.wait(replaced->close()).hasValue());
}

}  // namespace
}  // namespace vexo
