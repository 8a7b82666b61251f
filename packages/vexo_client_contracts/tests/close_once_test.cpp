#include "vexo_client_contracts/close_once.h"

#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/errors/errors.h"
#include "vexo_client_contracts/closable_resource.h"

namespace vexo {
namespace {

using async::testing::Completes;
using async::testing::FailsWith;
using async::testing::IsPending;

// A resource whose shutdown waits for a completer the test holds.
class ExampleResource : public ClosableResource {
public:
    async::Future<void> close() override {
        return closing_.run([this] {
            ++shutdowns;
            wasClosedDuringShutdown = closing_.isClosed();
            if (closeAgainDuringShutdown) reentrantClose = close();
            return finished.future();
        });
    }

    int shutdowns = 0;
    bool wasClosedDuringShutdown = false;
    bool closeAgainDuringShutdown = false;
    async::Future<void> reentrantClose;
    async::Completer<void> finished;
    CloseOnce closing_;
};

TEST(CloseOnce, TwoClosesRunTheShutdownOnceAndCompleteTogether) {
    async::FakeScheduler scheduler;
    ExampleResource resource;
    EXPECT_FALSE(resource.closing_.isClosed());

    auto first = resource.close();
    auto second = resource.close();
    EXPECT_EQ(resource.shutdowns, 1);
    EXPECT_TRUE(resource.wasClosedDuringShutdown);
    EXPECT_EQ(first, second);
    scheduler.runUntilIdle();
    EXPECT_THAT(first, IsPending());
    EXPECT_THAT(second, IsPending());

    resource.finished.complete();
    scheduler.runUntilIdle();
    EXPECT_THAT(first, Completes());
    EXPECT_THAT(second, Completes());

    // Unlike a single flight, a close after completion does not start afresh.
    auto later = resource.close();
    EXPECT_EQ(resource.shutdowns, 1);
    EXPECT_EQ(later, first);
}

TEST(CloseOnce, AFailedShutdownFailsEveryCloseWithTheSameError) {
    async::FakeScheduler scheduler;
    ExampleResource resource;
    auto first = resource.close();
    auto second = resource.close();
    resource.finished.completeError(StateError("Stream close failed."));
    scheduler.runUntilIdle();
    EXPECT_THAT(first, FailsWith<StateError>("Stream close failed."));
    EXPECT_THAT(second, FailsWith<StateError>("Stream close failed."));
    EXPECT_EQ(resource.shutdowns, 1);
    EXPECT_THAT(resource.close(), FailsWith<StateError>("Stream close failed."));
}

TEST(CloseOnce, ACloseReachedFromInsideTheShutdownAnswersTheSameCompletion) {
    async::FakeScheduler scheduler;
    ExampleResource resource;
    resource.closeAgainDuringShutdown = true;
    auto first = resource.close();
    EXPECT_EQ(resource.shutdowns, 1);
    EXPECT_EQ(resource.reentrantClose, first);
    resource.finished.complete();
    scheduler.runUntilIdle();
    EXPECT_THAT(first, Completes());
}

TEST(CloseOnce, ASynchronousShutdownCompletesAndAThrowingOneFails) {
    async::FakeScheduler scheduler;
    CloseOnce plain;
    int runs = 0;
    auto done = plain.run([&] { ++runs; });
    auto again = plain.run([&] { ++runs; });
    scheduler.runUntilIdle();
    EXPECT_EQ(runs, 1);
    EXPECT_THAT(done, Completes());
    EXPECT_THAT(again, Completes());

    CloseOnce throwing;
    auto failed = throwing.run([]() -> void { throw StateError("Already released."); });
    scheduler.runUntilIdle();
    EXPECT_TRUE(throwing.isClosed());
    EXPECT_THAT(failed, FailsWith<StateError>("Already released."));
    EXPECT_THAT(throwing.run([] {}), FailsWith<StateError>("Already released."));
}

}  // namespace
}  // namespace vexo
