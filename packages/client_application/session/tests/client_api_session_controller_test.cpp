#include "client_application/session/client_api_session_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using async::testing::Completes;
using async::testing::CompletesWith;
using async::testing::FailsWith;
using async::testing::IsPending;

QString s(const char *text) {
    return QString::fromUtf8(text);
}

struct FakeSession {
    explicit FakeSession(qint64 generation) : generation(generation) {}
    async::Future<void> close() {
        ++closes;
        if (closeError) return async::Future<void>::failed(StateError(*closeError));
        return async::Future<void>::completed();
    }
    qint64 generation;
    int closes = 0;
    std::optional<QString> closeError;
};

using Controller = ClientApiSessionController<FakeSession>;
using Snapshot = ClientApiSessionSnapshot<FakeSession>;

// Opens sessions only when the test says so, and remembers the generations it was given.
struct ScriptedFactory {
    Controller::Factory factory() {
        return [this](qint64 generation) {
            generations.push_back(generation);
            openings.emplace_back();
            return openings.back().future();
        };
    }
    std::shared_ptr<FakeSession> open() {
        auto session = std::make_shared<FakeSession>(generations.back());
        openings.front().complete(session);
        openings.pop_front();
        return session;
    }
    void fail(const QString &message) {
        openings.front().completeError(StateError(message));
        openings.pop_front();
    }
    std::vector<qint64> generations;
    std::deque<async::Completer<std::shared_ptr<FakeSession>>> openings;
};

struct ControllerTest : ::testing::Test {
    ControllerTest() {
        subscription =
            controller.snapshots().listen([this](const Snapshot &snapshot) { seen.push_back(snapshot); });
    }
    std::shared_ptr<FakeSession> replaceAndOpen() {
        auto replaced = controller.replaceSession(factory.factory());
        scheduler.flushMicrotasks();
        auto session = factory.open();
        scheduler.flushMicrotasks();
        EXPECT_THAT(replaced, CompletesWith(session));
        return session;
    }

    async::FakeScheduler scheduler;
    Controller controller;
    ScriptedFactory factory;
    std::vector<Snapshot> seen;
    async::StreamSubscription subscription;
};

TEST_F(ControllerTest, TwoReplacementsInARowOpenOneSessionForBoth) {
    auto first = controller.replaceSession(factory.factory());
    auto second = controller.replaceSession(factory.factory());
    scheduler.flushMicrotasks();
    EXPECT_EQ(factory.generations, std::vector<qint64>{1});
    EXPECT_EQ(controller.snapshot(), (Snapshot{nullptr, true}));

    const auto session = factory.open();
    scheduler.flushMicrotasks();
    EXPECT_THAT(first, CompletesWith(session));
    EXPECT_THAT(second, CompletesWith(session));
    EXPECT_EQ(seen, (std::vector<Snapshot>{{nullptr, true}, {session, false}}));
}

TEST_F(ControllerTest, AFailedOpeningUsesItsGenerationUpAndLeavesTheCurrentSession) {
    const auto first = replaceAndOpen();

    auto failed = controller.replaceSession(factory.factory());
    scheduler.flushMicrotasks();
    EXPECT_EQ(controller.snapshot(), (Snapshot{first, true}));
    factory.fail(s("GetInfo refused."));
    scheduler.flushMicrotasks();
    EXPECT_THAT(failed, FailsWith<StateError>(s("GetInfo refused.")));
    EXPECT_EQ(controller.snapshot(), (Snapshot{first, false}));
    EXPECT_EQ(first->closes, 0);

    const auto third = replaceAndOpen();
    EXPECT_EQ(factory.generations, (std::vector<qint64>{1, 2, 3}));
    EXPECT_EQ(third->generation, 3);
    EXPECT_EQ(first->closes, 1);
    EXPECT_EQ(
        seen,
        (std::vector<Snapshot>{
            {nullptr, true}, {first, false}, {first, true}, {first, false}, {first, true}, {third, false}}));
}

TEST_F(ControllerTest, TheNewSessionIsCurrentBeforeThePreviousOneIsClosed) {
    const auto first = replaceAndOpen();
    first->closeError = s("Transport already gone.");

    auto replaced = controller.replaceSession(factory.factory());
    scheduler.flushMicrotasks();
    const auto second = factory.open();
    scheduler.flushMicrotasks();
    EXPECT_THAT(replaced, FailsWith<StateError>(s("Transport already gone.")));
    EXPECT_EQ(first->closes, 1);
    EXPECT_EQ(controller.snapshot(), (Snapshot{second, false}));
}

TEST_F(ControllerTest, ASessionArrivingWhileClosingIsClosedAndNeverCurrent) {
    const auto first = replaceAndOpen();
    auto replaced = controller.replaceSession(factory.factory());
    scheduler.flushMicrotasks();

    auto closed = controller.close();
    EXPECT_EQ(controller.close(), closed);
    scheduler.flushMicrotasks();
    EXPECT_THAT(closed, IsPending());
    EXPECT_EQ(first->closes, 0);

    const auto late = factory.open();
    scheduler.flushMicrotasks();
    EXPECT_THAT(closed, Completes());
    EXPECT_THAT(replaced, CompletesWith(nullptr));
    EXPECT_EQ(late->closes, 1);
    EXPECT_EQ(first->closes, 1);
    EXPECT_EQ(controller.snapshot(), (Snapshot{first, true}));
    for (const auto &snapshot : seen) EXPECT_NE(snapshot.session, late);

    EXPECT_EQ(factory.generations, (std::vector<qint64>{1, 2}));
}

TEST_F(ControllerTest, CloseFailsWithTheFirstErrorAfterClosingWhatItCan) {
    const auto first = replaceAndOpen();
    first->closeError = s("Close refused.");
    auto failed = controller.replaceSession(factory.factory());
    scheduler.flushMicrotasks();

    auto closed = controller.close();
    factory.fail(s("Directory refused."));
    scheduler.flushMicrotasks();
    EXPECT_THAT(failed, FailsWith<StateError>(s("Directory refused.")));
    EXPECT_THAT(closed, FailsWith<StateError>(s("Directory refused.")));
    EXPECT_EQ(first->closes, 1);
}

TEST_F(ControllerTest, ReplacingAfterCloseIsRefused) {
    controller.close().ignore();
    scheduler.flushMicrotasks();
    auto refused = controller.replaceSession(factory.factory());
    scheduler.flushMicrotasks();
    EXPECT_THAT(refused, FailsWith<StateError>(s("ClientApiSessionController is closed.")));
    EXPECT_TRUE(factory.generations.empty());
}

}  // namespace
}  // namespace vexo
