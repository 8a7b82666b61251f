// The directory cache on virtual time, over the scripted transport: freshness per resource, the
// effective request and its sharing, batch application, failures, close and the snapshot stream.
#include "vexo_client_services/directory/cached_directory_repository.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_api/connect/connect_exception.h"
#include "vexo_client_services/directory/directory_repository_factory.h"
#include "vexo_client_services/directory/vexo_api_directory_gateway.h"
#include "vexo_client_services/testing/scripted_transport.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using api::ConnectCode;
using api::ConnectException;
using testing::ScriptedTransport;
using R = DirectoryResource;
using Result = VexoClientResult<DirectorySnapshot>;
using namespace ::vexo::v1alpha6;

const QString listUsers = QStringLiteral("/vexo.v1alpha6.DirectoryService/ListUsers");
const QString listDepartments = QStringLiteral("/vexo.v1alpha6.DirectoryService/ListDepartments");
const QString listQueues = QStringLiteral("/vexo.v1alpha6.DirectoryService/ListQueues");
const QString listInbound = QStringLiteral("/vexo.v1alpha6.DirectoryService/ListInbound");
const QString listOutbound = QStringLiteral("/vexo.v1alpha6.DirectoryService/ListOutbound");

DirectoryServiceListUsersResponse users(std::initializer_list<const char *> keys) {
    DirectoryServiceListUsersResponse response;
    for (const char *key : keys) {
        auto *entry = response.add_users();
        entry->set_key(key);
        entry->mutable_value()->set_name(std::string("name ") + key);
    }
    return response;
}

DirectoryServiceListQueuesResponse queues(std::initializer_list<const char *> keys) {
    DirectoryServiceListQueuesResponse response;
    for (const char *key : keys) {
        auto *entry = response.add_queues();
        entry->set_key(key);
        entry->mutable_value()->set_title(std::string("title ") + key);
    }
    return response;
}

QStringList idsOf(const auto &entries) {
    QStringList ids;
    for (const auto &entity : entries.values()) ids.append(entity.id);
    return ids;
}

DirectoryLoadRequest request(QList<R> resources, std::map<R, QStringList> ids = {},
                             VexoClientRefreshPolicy policy = VexoClientRefreshPolicy::cacheFirst) {
    return DirectoryLoadRequest(
        {.resources = std::move(resources), .ids = std::move(ids), .refreshPolicy = policy});
}

class CachedDirectoryRepositoryTest : public ::testing::Test {
protected:
    // Closing ends the calls a test leaves waiting, so no load stays suspended.
    void TearDown() override {
        repository->close().ignore();
        scheduler.flushMicrotasks();
    }
    async::Future<Result> load(DirectoryLoadRequest loadRequest) {
        auto future = repository->load(std::move(loadRequest));
        scheduler.flushMicrotasks();
        return future;
    }
    void answer(const QString &path, const google::protobuf::Message &response) {
        transport->last(path).answer(response);
        scheduler.flushMicrotasks();
    }
    // The whole resource fetched now, with an empty answer.
    void fetchedWhole(const QString &path, R resource) {
        auto future = load(request({resource}, {}, VexoClientRefreshPolicy::forceRefresh));
        transport->last(path).answerBytes({});
        scheduler.flushMicrotasks();
        ASSERT_TRUE(future.hasValue() && future.value().isSuccess());
    }

    async::FakeScheduler scheduler;
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>(scheduler);
    std::shared_ptr<CachedDirectoryRepository> repository =
        CachedDirectoryRepository::forTransport(scheduler, DirectoryCachePolicy(), 15s, transport);
};

TEST_F(CachedDirectoryRepositoryTest, EachResourceIsFreshJustBeforeItsLifetimeAndStaleAtIt) {
    struct Case {
        R resource;
        const QString &path;
        Duration lifetime;
    };
    for (const Case &c : std::initializer_list<Case>{{R::users, listUsers, 300s},
                                                     {R::departments, listDepartments, 900s},
                                                     {R::queues, listQueues, 300s},
                                                     {R::inboundCampaigns, listInbound, 900s},
                                                     {R::outboundCampaigns, listOutbound, 900s}}) {
        SCOPED_TRACE(clientEnumName(c.resource).toStdString());
        fetchedWhole(c.path, c.resource);
        const int calls = transport->count(c.path);
        scheduler.advance(c.lifetime - 1us);
        auto fresh = load(request({c.resource}));
        ASSERT_TRUE(fresh.hasValue());
        EXPECT_EQ(transport->count(c.path), calls);
        scheduler.advance(1us);
        auto stale = load(request({c.resource}));
        EXPECT_EQ(transport->count(c.path), calls + 1);
        transport->last(c.path).answerBytes({});
        scheduler.flushMicrotasks();
        ASSERT_TRUE(stale.hasValue() && stale.value().isSuccess());
    }
}

TEST_F(CachedDirectoryRepositoryTest, CacheFirstFetchesOnlyTheStaleResourceAndKeepsTheFreshOne) {
    auto first = load(request({R::users}));
    answer(listUsers, users({"u1"}));
    ASSERT_EQ(first.value().value().revision(), 1);
    scheduler.advance(100s);

    auto both = load(request({R::users, R::queues}));
    EXPECT_EQ(transport->count(listUsers), 1);
    EXPECT_EQ(transport->count(listQueues), 1);
    answer(listQueues, queues({"q1"}));
    ASSERT_TRUE(both.hasValue() && both.value().isSuccess());
    const DirectorySnapshot &snapshot = both.value().value();
    EXPECT_EQ(snapshot.revision(), 2);
    EXPECT_EQ(idsOf(snapshot.users()), QStringList{"u1"});
    EXPECT_EQ(idsOf(snapshot.queues()), QStringList{"q1"});
    EXPECT_EQ(&snapshot.users(), &first.value().value().users());
}

TEST_F(CachedDirectoryRepositoryTest, IdsOfAWholeFreshResourceMakeNoCall) {
    fetchedWhole(listUsers, R::users);
    auto ids = load(request({R::users}, {{R::users, {"a", "b"}}}));
    ASSERT_TRUE(ids.hasValue() && ids.value().isSuccess());
    EXPECT_EQ(transport->count(listUsers), 1);
}

TEST_F(CachedDirectoryRepositoryTest, APartialLoadSendsItsIdsSortedAndRemovesAnAskedIdThatDidNotComeBack) {
    auto all = load(request({R::queues}));
    answer(listQueues, queues({"q1", "q2", "q3"}));
    ASSERT_EQ(transport->last(listQueues).requestAs<DirectoryServiceListQueuesRequest>().queue_ids_size(), 0);

    auto some =
        load(request({R::queues}, {{R::queues, {"q2", "q1"}}}, VexoClientRefreshPolicy::networkFirst));
    const auto sent = transport->last(listQueues).requestAs<DirectoryServiceListQueuesRequest>();
    EXPECT_THAT(std::vector<std::string>(sent.queue_ids().begin(), sent.queue_ids().end()),
                ::testing::ElementsAre("q1", "q2"));
    answer(listQueues, queues({"q1"}));
    ASSERT_TRUE(some.hasValue() && some.value().isSuccess());
    EXPECT_EQ(idsOf(some.value().value().queues()), (QStringList{"q3", "q1"}));
    EXPECT_EQ(some.value().value().revision(), 2);
}

TEST_F(CachedDirectoryRepositoryTest, LoadsReachingTheSameEffectiveRequestShareOneFetchWhateverTheirPolicy) {
    auto forced = load(
        request({R::queues, R::users}, {{R::queues, {"q2", "q1"}}}, VexoClientRefreshPolicy::forceRefresh));
    auto cached = load(request({R::users, R::queues}, {{R::queues, {"q1", "q2", " "}}}));
    EXPECT_EQ(transport->count(), 2);
    answer(listUsers, users({"u1"}));
    answer(listQueues, queues({"q1", "q2"}));
    ASSERT_TRUE(forced.hasValue() && cached.hasValue());
    EXPECT_EQ(forced.value().value().revision(), 1);
    EXPECT_EQ(cached.value().value().revision(), 1);

    // Done, the entry is gone: the next forced load calls again.
    load(request({R::users}, {}, VexoClientRefreshPolicy::forceRefresh)).ignore();
    EXPECT_EQ(transport->count(listUsers), 2);
}

TEST_F(CachedDirectoryRepositoryTest, OneFailedCallFailsTheLoadNamingEveryResourceAndAppliesNothing) {
    auto loading = load(request({R::users, R::queues}));
    answer(listQueues, queues({"q1"}));
    transport->last(listUsers).fail(ConnectException(ConnectCode::unavailable, QStringLiteral("down")));
    scheduler.flushMicrotasks();
    ASSERT_TRUE(loading.hasValue() && loading.value().isFailure());
    const VexoClientFailure &failure = loading.value().failure();
    EXPECT_EQ(failure.code(), "directory.unavailable");
    EXPECT_EQ(failure.operation(), "directory.load");
    const value::Value *resources = failure.details().find(QStringLiteral("resources"));
    ASSERT_NE(resources, nullptr);
    ASSERT_EQ(resources->asList().size(), 2u);
    EXPECT_EQ(resources->asList()[0].asString(), "users");
    EXPECT_EQ(resources->asList()[1].asString(), "queues");
    EXPECT_EQ(repository->snapshot().revision(), 0);
    EXPECT_TRUE(repository->snapshot().queues().isEmpty());
}

TEST_F(CachedDirectoryRepositoryTest, ARefusedAnswerLeavesTheResourceStaleSoTheNextLoadAsksAgain) {
    auto refused = load(request({R::users}));
    answer(listUsers, users({"u1", "  "}));
    ASSERT_TRUE(refused.hasValue() && refused.value().isFailure());
    EXPECT_EQ(refused.value().failure().code(), "directory.unexpected");
    EXPECT_EQ(repository->snapshot().revision(), 0);

    auto again = load(request({R::users}));
    EXPECT_EQ(transport->count(listUsers), 2);
    answer(listUsers, users({"u1"}));
    ASSERT_TRUE(again.hasValue() && again.value().isSuccess());
    EXPECT_EQ(again.value().value().revision(), 1);
}

TEST_F(CachedDirectoryRepositoryTest, CloseCancelsAWaitingLoadThenEndsTheStreamAndRefusesLaterLoads) {
    std::vector<qint64> revisions;
    bool done = false;
    auto subscription = repository->snapshots().listen(
        [&](const DirectorySnapshot &snapshot) { revisions.push_back(snapshot.revision()); }, nullptr,
        [&] { done = true; });
    scheduler.flushMicrotasks();
    auto waiting = load(request({R::users}));
    bool loadEndedBeforeStream = false;
    waiting.onComplete([&](const auto &) { loadEndedBeforeStream = !done; });

    auto closing = repository->close();
    scheduler.flushMicrotasks();
    ASSERT_TRUE(waiting.hasValue() && waiting.value().isFailure());
    EXPECT_EQ(waiting.value().failure().code(), "directory.canceled");
    EXPECT_EQ(waiting.value().failure().message(), "Directory gateway closed.");
    EXPECT_EQ(waiting.value().failure().retryability(), VexoClientFailureRetryability::never);
    EXPECT_TRUE(closing.hasValue());
    EXPECT_TRUE(done);
    EXPECT_TRUE(loadEndedBeforeStream);
    EXPECT_EQ(revisions, std::vector<qint64>{0});

    auto later = load(request({R::users}));
    ASSERT_TRUE(later.hasValue() && later.value().isFailure());
    EXPECT_EQ(later.value().failure().code(), "directory.closed");
}

TEST_F(CachedDirectoryRepositoryTest, ALoadWhoseCallsCompletedBeforeTheCloseAnswersClosed) {
    auto loading = load(request({R::users}));
    transport->last(listUsers).answer(users({"u1"}));
    auto closing = repository->close();
    scheduler.flushMicrotasks();
    ASSERT_TRUE(loading.hasValue() && loading.value().isFailure());
    EXPECT_EQ(loading.value().failure().code(), "directory.closed");
    EXPECT_EQ(repository->snapshot().revision(), 0);
}

TEST_F(CachedDirectoryRepositoryTest, ALateSubscriberFirstReceivesTheCurrentSnapshot) {
    for (int i = 0; i < 3; ++i) {
        load(request({R::users}, {}, VexoClientRefreshPolicy::forceRefresh)).ignore();
        answer(listUsers, users({"u1"}));
    }
    std::vector<qint64> revisions;
    auto subscription = repository->snapshots().listen(
        [&](const DirectorySnapshot &snapshot) { revisions.push_back(snapshot.revision()); });
    scheduler.flushMicrotasks();
    EXPECT_EQ(revisions, std::vector<qint64>{3});
}

TEST_F(CachedDirectoryRepositoryTest, AUniformLifetimeMakesEveryResourceStaleAfterIt) {
    repository = CachedDirectoryRepository::forTransport(scheduler, DirectoryCachePolicy::uniform(60s), 15s,
                                                         transport);
    auto first = load(DirectoryLoadRequest());
    for (const QString *path : {&listUsers, &listDepartments, &listQueues, &listInbound, &listOutbound}) {
        transport->last(*path).answerBytes({});
    }
    scheduler.flushMicrotasks();
    ASSERT_TRUE(first.hasValue() && first.value().isSuccess());
    scheduler.advance(60s);
    load(DirectoryLoadRequest()).ignore();
    EXPECT_EQ(transport->count(), 10);
}

TEST(DirectoryRepositoryFactory, BuildsTheCachedDirectoryWithTheDefaultLifetimes) {
    async::FakeScheduler scheduler;
    const VexoClientResourceFactory factory = directoryRepositoryFactory();
    const auto resource =
        factory({.scheduler = scheduler, .transport = nullptr, .endpoint = QUrl(), .timeout = 15s});
    auto directory = std::dynamic_pointer_cast<CachedDirectoryRepository>(resource);
    ASSERT_NE(directory, nullptr);
    EXPECT_EQ(directory->policy(), DirectoryCachePolicy());
    directory->close().ignore();
    scheduler.flushMicrotasks();
}

}  // namespace
}  // namespace vexo
