#include <gtest/gtest.h>

#include <deque>

#include "client_operator/directory/client_operator_directory_actions.h"
#include "client_operator/directory/client_operator_directory_controller.h"
#include "client_operator/directory/client_operator_favorites_controller.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/testing/fake_directory_repository.h"

namespace vexo {
namespace {

// Holds every load and change until the test answers it, in the order they came.
class FakeOperatorFavoritesRepository : public OperatorFavoritesRepository {
public:
    struct Call {
        QString operation;
        QString id = {};
        bool favorite = false;
        async::Completer<VexoClientResult<OperatorFavoritesSnapshot>> answer = {};
    };

    async::Future<VexoClientResult<OperatorFavoritesSnapshot>> load(VexoClientRefreshPolicy policy) override {
        return held({.operation = policy == VexoClientRefreshPolicy::forceRefresh ? "load(force)" : "load"});
    }
    async::Future<VexoClientResult<OperatorFavoritesSnapshot>> setUserFavorite(QString id,
                                                                               bool favorite) override {
        return held({.operation = "user", .id = id, .favorite = favorite});
    }
    async::Future<VexoClientResult<OperatorFavoritesSnapshot>> setGroupNumberFavorite(
        QString id, bool favorite) override {
        return held({.operation = "groupNumber", .id = id, .favorite = favorite});
    }
    async::Stream<OperatorFavoritesSnapshot> snapshots() const override { return snapshots_.stream(); }
    async::Future<void> close() override { co_return; }

    std::deque<Call> calls;

private:
    async::Future<VexoClientResult<OperatorFavoritesSnapshot>> held(Call call) {
        calls.push_back(std::move(call));
        return calls.back().answer.future();
    }
    async::StreamController<OperatorFavoritesSnapshot> snapshots_{
        async::StreamController<OperatorFavoritesSnapshot>::replayLatest(async::Delivery::synchronous,
                                                                         OperatorFavoritesSnapshot())};
};

VexoClientFailure failure(const QString &code) {
    return VexoClientFailure(code, QStringLiteral("Nope."), QStringLiteral("operator.favorites"),
                             QStringLiteral("operator"));
}

OperatorFavoritesSnapshot favourites(const QStringList &users, qint64 revision) {
    return OperatorFavoritesSnapshot(OperatorFavoriteIds(users, {}), revision);
}

DirectorySnapshot directoryAt(qint64 revision, const QString &name) {
    return DirectorySnapshot::build({.users = {DirectoryUser{.id = "u1", .name = name}}}, revision);
}

TEST(ClientOperatorDirectoryController, RebuildsOnlyForAnotherRevision) {
    async::FakeScheduler scheduler;
    auto repository = std::make_shared<FakeDirectoryRepository>();
    repository->publish(directoryAt(1, "Анна"));
    ClientOperatorDirectoryController controller(repository, QStringLiteral("me"));
    EXPECT_EQ(controller.state().index.users().size(), 1);
    int published = 0;
    auto subscription = controller.states().listen([&published](const auto &) { ++published; });
    controller.start();
    scheduler.flushMicrotasks();
    published = 0;

    repository->publish(directoryAt(1, "Борис"));
    EXPECT_EQ(published, 0);
    EXPECT_EQ(controller.state().index.users()[0]->title, QStringLiteral("Анна"));
    repository->publish(directoryAt(2, "Борис"));
    EXPECT_EQ(published, 1);
    EXPECT_EQ(controller.state().index.users()[0]->title, QStringLiteral("Борис"));

    controller.dispose();
    repository->publish(directoryAt(3, "Вера"));
    EXPECT_EQ(controller.state().index.revision(), 2);
}

struct FavoritesControllerTest : ::testing::Test {
    FavoritesControllerTest()
        : repository(std::make_shared<FakeOperatorFavoritesRepository>()),
          controller(repository, [this](const VexoClientFailure &f) { reported.append(f.code()); }) {}

    async::FakeScheduler scheduler;
    std::shared_ptr<FakeOperatorFavoritesRepository> repository;
    QStringList reported;
    ClientOperatorFavoritesController controller;
};

TEST_F(FavoritesControllerTest, LoadsOnceAtATimeAndForcesTheRefreshWhenAsked) {
    controller.start();
    controller.load().ignore();
    scheduler.flushMicrotasks();
    ASSERT_EQ(repository->calls.size(), 1u);
    EXPECT_EQ(repository->calls[0].operation, QStringLiteral("load"));
    EXPECT_TRUE(controller.state().loading);
    repository->calls[0].answer.complete(VexoClientSuccess(favourites({"u1"}, 4)));
    scheduler.flushMicrotasks();
    EXPECT_FALSE(controller.state().loading);
    EXPECT_EQ(controller.state().snapshot.revision(), 4);

    controller.load(true).ignore();
    scheduler.flushMicrotasks();
    ASSERT_EQ(repository->calls.size(), 2u);
    EXPECT_EQ(repository->calls[1].operation, QStringLiteral("load(force)"));
    repository->calls[1].answer.complete(VexoClientFailureResult(failure("operator.favorites.unavailable")));
    scheduler.flushMicrotasks();
    EXPECT_EQ(reported, QStringList{"operator.favorites.unavailable"});
    ASSERT_TRUE(controller.state().failure);
    EXPECT_FALSE(controller.state().loading);
}

TEST_F(FavoritesControllerTest, SendsOneChangePerEntryInFlight) {
    controller.setUserFavorite(QStringLiteral(" U1 "), true).ignore();
    controller.setUserFavorite(QStringLiteral("u1"), true).ignore();
    controller.setUserFavorite(QStringLiteral("u2"), true).ignore();
    controller.setGroupNumberFavorite(QStringLiteral("u1"), true).ignore();
    scheduler.flushMicrotasks();
    ASSERT_EQ(repository->calls.size(), 3u);
    EXPECT_EQ(repository->calls[0].id, QStringLiteral("U1"));  // trimmed, case kept
    EXPECT_TRUE(controller.state().isUserPending(QStringLiteral("u1")));
    EXPECT_TRUE(controller.state().isGroupNumberPending(QStringLiteral("U1")));

    repository->calls[1].answer.complete(VexoClientSuccess(favourites({"u2"}, 2)));
    scheduler.flushMicrotasks();
    EXPECT_TRUE(controller.state().isUserPending(QStringLiteral("u1")));
    EXPECT_FALSE(controller.state().isUserPending(QStringLiteral("u2")));
    EXPECT_EQ(controller.state().snapshot.favorites().userIds(), QStringList{"u2"});
}

TEST_F(FavoritesControllerTest, AFailedChangeLeavesTheStoredFavouritesAndReportsOnce) {
    controller.start();
    scheduler.flushMicrotasks();
    repository->calls[0].answer.complete(VexoClientSuccess(favourites({"u2"}, 1)));
    scheduler.flushMicrotasks();
    controller.setUserFavorite(QStringLiteral("u1"), true).ignore();
    scheduler.flushMicrotasks();
    repository->calls[1].answer.complete(VexoClientFailureResult(failure("operator.favorites.conflict")));
    scheduler.flushMicrotasks();
    EXPECT_EQ(reported, QStringList{"operator.favorites.conflict"});
    EXPECT_EQ(controller.state().snapshot.favorites().userIds(), QStringList{"u2"});
    EXPECT_FALSE(controller.state().isUserPending(QStringLiteral("u1")));
    ASSERT_TRUE(controller.state().failure);
    EXPECT_EQ(controller.state().failure->code(), QStringLiteral("operator.favorites.conflict"));
}

TEST_F(FavoritesControllerTest, DisposingWhileALoadOrChangeIsInFlightReportsNothing) {
    controller.start();
    controller.setUserFavorite(QStringLiteral("u1"), true).ignore();
    scheduler.flushMicrotasks();
    ASSERT_EQ(repository->calls.size(), 2u);
    int published = 0;
    auto subscription = controller.states().listen([&published](const auto &) { ++published; });
    scheduler.flushMicrotasks();
    published = 0;
    controller.dispose();
    repository->calls[0].answer.complete(VexoClientFailureResult(failure("operator.favorites.unavailable")));
    repository->calls[1].answer.complete(VexoClientFailureResult(failure("operator.favorites.unavailable")));
    scheduler.flushMicrotasks();
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(published, 0);
    EXPECT_TRUE(controller.state().loading);
}

TEST(ClientOperatorDirectoryActions, ListensInOnlyOnAUserOfASpyDepartment) {
    using Kind = ClientOperatorDirectoryTargetKind;
    struct Case {
        const char *name;
        ClientOperatorDirectoryTarget target;
        bool allowed;
    };
    const QSet<QString> spy{QStringLiteral("dep1"), QStringLiteral(" Отдел ")};
    for (const Case &c : std::initializer_list<Case>{
             {"a user of a listed department",
              {.kind = Kind::user, .id = "u", .departmentId = " Dep1 "},
              true},
             {"Cyrillic in any case", {.kind = Kind::user, .id = "u", .departmentId = "ОТДЕЛ"}, true},
             {"a group number", {.kind = Kind::groupNumber, .id = "q", .departmentId = "dep1"}, false},
             {"no department", {.kind = Kind::user, .id = "u"}, false},
             {"a blank department", {.kind = Kind::user, .id = "u", .departmentId = "  "}, false},
             {"another department", {.kind = Kind::user, .id = "u", .departmentId = "dep2"}, false},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canListenIn(c.target, spy), c.allowed);
    }
    EXPECT_FALSE(canListenIn({.kind = Kind::user, .id = "u", .departmentId = "x"}, {QStringLiteral("  ")}));
}

}  // namespace
}  // namespace vexo
