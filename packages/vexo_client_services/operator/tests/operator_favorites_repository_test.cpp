// The favourites repository on virtual time, over the scripted transport: one chain for every
// call, the loads that bypass it, the conflict retry and what networkFirst answers.
#include <gmock/gmock.h>
#include <google/protobuf/struct.pb.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "testing/support/qt_printers.h"
#include "vexo_api/connect/connect_exception.h"
#include "vexo_client_services/operator/vexo_api_operator_favorites_repository.h"
#include "vexo_client_services/testing/scripted_transport.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using api::ConnectCode;
using api::ConnectException;
using async::testing::IsPending;
using testing::ScriptedTransport;
using Policy = VexoClientRefreshPolicy;
using ::vexo::v1alpha6::OperatorServiceListDataResponse;
using ::vexo::v1alpha6::OperatorServiceSaveDataRequest;
using ::vexo::v1alpha6::OperatorServiceSaveDataResponse;

const QString listData = QStringLiteral("/vexo.v1alpha6.OperatorService/ListData");
const QString saveData = QStringLiteral("/vexo.v1alpha6.OperatorService/SaveData");

OperatorServiceListDataResponse stored(std::vector<std::string> users, int revision) {
    OperatorServiceListDataResponse response;
    auto &entry = (*response.mutable_store())["favoriteIds"];
    entry.set_revision(revision);
    auto *list = (*entry.mutable_value()->mutable_fields())["favoriteUserIds"].mutable_list_value();
    for (const std::string &user : users) list->add_values()->set_string_value(user);
    return response;
}

OperatorServiceSaveDataResponse savedAt(int revision) {
    OperatorServiceSaveDataResponse response;
    response.set_revision(revision);
    return response;
}

std::vector<std::string> savedUsers(ScriptedTransport::Call &call) {
    std::vector<std::string> out;
    const auto request = call.requestAs<OperatorServiceSaveDataRequest>();
    for (const auto &value : request.value().fields().at("favoriteUserIds").list_value().values()) {
        out.push_back(value.string_value());
    }
    return out;
}

class OperatorFavoritesRepositoryTest : public ::testing::Test {
protected:
    void loaded(std::vector<std::string> users, int revision) {
        auto load = repository.load(Policy::networkFirst);
        scheduler.flushMicrotasks();
        transport->last(listData).answer(stored(std::move(users), revision));
        scheduler.flushMicrotasks();
        ASSERT_TRUE(load.hasValue() && load.value().isSuccess());
    }
    template <class T>
    VexoClientResult<T> settled(async::Future<VexoClientResult<T>> &future) {
        scheduler.flushMicrotasks();
        EXPECT_TRUE(future.hasValue()) << "the result is pending or failed";
        return future.value();
    }

    async::FakeScheduler scheduler;
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>(scheduler);
    VexoApiOperatorFavoritesRepository repository{scheduler, transport, 15s};
};

TEST_F(OperatorFavoritesRepositoryTest, EveryCallWaitsForTheOperationBeforeIt) {
    auto first = repository.setUserFavorite(QStringLiteral("u1"), true);
    auto second = repository.setUserFavorite(QStringLiteral("u2"), true);
    auto refresh = repository.load(Policy::forceRefresh);
    scheduler.flushMicrotasks();
    ASSERT_EQ(transport->count(), 1);  // the first write reads, as nothing was loaded
    transport->last(listData).answer(stored({}, 0));
    scheduler.flushMicrotasks();
    ASSERT_EQ(transport->count(), 2);
    EXPECT_EQ(savedUsers(transport->last(saveData)), (std::vector<std::string>{"u1"}));
    transport->last(saveData).answer(savedAt(1));
    scheduler.flushMicrotasks();
    ASSERT_EQ(transport->count(), 3);
    // The second write changes what the first left, over its revision.
    EXPECT_EQ(savedUsers(transport->last(saveData)), (std::vector<std::string>{"u1", "u2"}));
    EXPECT_EQ(transport->last(saveData).requestAs<OperatorServiceSaveDataRequest>().revision(), 1);
    EXPECT_THAT(refresh, IsPending());
    transport->last(saveData).answer(savedAt(2));
    scheduler.flushMicrotasks();
    ASSERT_EQ(transport->count(), 4);
    EXPECT_EQ(transport->last().path(), listData);
    transport->last(listData).answer(stored({"u1", "u2"}, 2));
    EXPECT_EQ(settled(first).value().revision(), 1);
    EXPECT_EQ(settled(second).value().revision(), 2);
    EXPECT_EQ(settled(refresh).value().favorites().userIds(), (QStringList{"u1", "u2"}));
}

TEST_F(OperatorFavoritesRepositoryTest, ALoadedCacheFirstAndACacheOnlyLoadAnswerAtOnceBesideAWrite) {
    auto cacheOnlyFirst = repository.load(Policy::cacheOnly);
    EXPECT_EQ(settled(cacheOnlyFirst).value(), OperatorFavoritesSnapshot());
    EXPECT_EQ(transport->count(), 0);
    loaded({"a"}, 4);
    auto write = repository.setUserFavorite(QStringLiteral("b"), true);
    scheduler.flushMicrotasks();
    ASSERT_FALSE(transport->last(saveData).isSettled());
    auto cached = repository.load(Policy::cacheFirst);
    EXPECT_EQ(settled(cached).value().revision(), 4);
    auto networked = repository.load(Policy::networkFirst);
    scheduler.flushMicrotasks();
    EXPECT_THAT(networked, IsPending());  // behind the write
    transport->last(saveData).answer(savedAt(5));
    scheduler.flushMicrotasks();
    transport->last(listData).answer(stored({"a", "b"}, 5));
    EXPECT_EQ(settled(networked).value().revision(), 5);
    EXPECT_TRUE(settled(write).isSuccess());
}

TEST_F(OperatorFavoritesRepositoryTest, AConflictWhoseFreshReadHasTheChangeAlreadyNeedsNoSecondSave) {
    loaded({"a"}, 1);
    auto write = repository.setUserFavorite(QStringLiteral("B"), true);
    scheduler.flushMicrotasks();
    transport->last(saveData).fail(
        ConnectException(ConnectCode::aborted, QStringLiteral("Revision mismatch.")));
    scheduler.flushMicrotasks();
    ASSERT_EQ(transport->count(listData), 2);
    transport->last(listData).answer(stored({"a", " b "}, 3));
    const auto result = settled(write);
    ASSERT_TRUE(result.isSuccess()) << result.failure().toString().toStdString();
    EXPECT_EQ(result.value(), OperatorFavoritesSnapshot(OperatorFavoriteIds({"a", "b"}, {}), 3));
    EXPECT_EQ(transport->count(saveData), 1);
}

TEST_F(OperatorFavoritesRepositoryTest,
       NetworkFirstAnswersTheLoadedSnapshotWhenTheReadFailsButForceRefreshTheFailure) {
    const ConnectException down(ConnectCode::unavailable, QStringLiteral("Server down."));
    auto before = repository.load(Policy::networkFirst);
    scheduler.flushMicrotasks();
    transport->last(listData).fail(down);
    ASSERT_TRUE(settled(before).isFailure());
    EXPECT_EQ(before.value().failure().code(), "operator.favorites.unavailable");
    EXPECT_EQ(before.value().failure().retryability(), VexoClientFailureRetryability::safe);

    loaded({"a"}, 2);
    auto after = repository.load(Policy::networkFirst);
    scheduler.flushMicrotasks();
    transport->last(listData).fail(down);
    ASSERT_TRUE(settled(after).isSuccess());
    EXPECT_EQ(after.value().value().revision(), 2);

    auto forced = repository.load(Policy::forceRefresh);
    scheduler.flushMicrotasks();
    transport->last(listData).fail(down);
    ASSERT_TRUE(settled(forced).isFailure());
    EXPECT_EQ(forced.value().failure().operation(), "operator.favorites.list");
}

TEST_F(OperatorFavoritesRepositoryTest, OnlyAChangedSnapshotIsPublishedAndCloseEndsTheStream) {
    std::vector<qint64> revisions;
    bool done = false;
    auto subscription = repository.snapshots().listen(
        [&revisions](const OperatorFavoritesSnapshot &s) { revisions.push_back(s.revision()); }, nullptr,
        [&done] { done = true; });
    scheduler.flushMicrotasks();
    loaded({"a"}, 1);
    loaded({"a"}, 1);
    loaded({" a ", ""}, 1);
    loaded({"a"}, 2);
    EXPECT_EQ(revisions, (std::vector<qint64>{0, 1, 2}));

    auto unchanged = repository.setUserFavorite(QStringLiteral(" A "), true);
    EXPECT_EQ(settled(unchanged).value().revision(), 2);
    EXPECT_EQ(transport->count(saveData), 0);
    auto blank = repository.setGroupNumberFavorite(QStringLiteral("  "), true);
    EXPECT_EQ(settled(blank).failure().code(), "operator.favorites.invalid_id");
    EXPECT_EQ(blank.value().failure().operation(), "operator.favorites.save_group_number");

    auto pending = repository.load(Policy::forceRefresh);
    scheduler.flushMicrotasks();
    auto closed = repository.close();
    scheduler.flushMicrotasks();
    EXPECT_EQ(settled(pending).failure().code(), "operator.favorites_closed");
    EXPECT_THAT(closed, async::testing::Completes());
    EXPECT_TRUE(done);
    EXPECT_EQ(repository.snapshot(), OperatorFavoritesSnapshot());
    auto after = repository.load(Policy::cacheOnly);
    EXPECT_EQ(settled(after).failure().code(), "operator.favorites_closed");
}

}  // namespace
}  // namespace vexo
