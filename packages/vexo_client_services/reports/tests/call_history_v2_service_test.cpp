// The call-history service over the real repository and query, on virtual time: the snapshot and
// its two limit flags, one current load, cancel and close, and the progress callback's faults.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/testing/future_matchers.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_services/reports/tests/report_test_rig.h"
#include "vexo_client_services/reports/vexo_api_call_history_v2_repository.h"
#include "vexo_client_services/reports/vexo_call_history_v2_service.h"

namespace vexo {
namespace {

using namespace reports_test;
using ::vexo::testing::ScriptedTransport;
using Result = VexoClientResult<CallHistoryV2Snapshot>;

struct Rig {
    ~Rig() {
        service.close().ignore();
        repository->close().ignore();
        scheduler.runUntilIdle();
    }

    CallHistoryV2Filter filter(Duration startAgo = 24h) const {
        return CallHistoryV2Filter({.from = scheduler.now().add(-startAgo), .to = scheduler.now().add(1h)});
    }

    async::Future<Result> load(Duration startAgo = 24h) {
        auto future = service.load(filter(startAgo), [this](const CallHistoryV2Chunk &chunk) {
            progress.push_back(static_cast<int>(chunk.records.size()));
            if (throwOnProgress) throw StateError(QStringLiteral("page gone"));
        });
        scheduler.flushMicrotasks();
        return future;
    }

    ScriptedTransport::Call &call() { return transport->last(logCalls2Path); }

    async::FakeScheduler scheduler;
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>(scheduler);
    std::shared_ptr<VexoApiCallHistoryV2Repository> repository =
        std::make_shared<VexoApiCallHistoryV2Repository>(scheduler, transport, QUrl(), 120s);
    VexoCallHistoryV2Service service{repository, 5000, [this] { return scheduler.now(); }};
    std::vector<int> progress;
    bool throwOnProgress = false;
};

QString codeOf(const async::Future<Result> &future) {
    if (!future.isCompleted() || future.hasError()) return QStringLiteral("<not completed>");
    return future.value().isFailure() ? future.value().failure().code() : QStringLiteral("<snapshot>");
}

TEST(CallHistoryV2ServiceTest, FiveThousandRecordsCompleteTheLoadWithBothLimitFlags) {
    Rig rig;
    auto loaded = rig.load();
    rig.call().send(callsResponse(3000));
    rig.call().send(callsResponse(3000, 3001));
    rig.scheduler.flushMicrotasks();
    ASSERT_EQ(codeOf(loaded), "<snapshot>");
    const CallHistoryV2Snapshot &snapshot = loaded.value().value();
    EXPECT_EQ(snapshot.records().size(), 5000);
    EXPECT_EQ(snapshot.records().back().id(), "5000");
    EXPECT_TRUE(snapshot.reachedClientLimit());
    EXPECT_TRUE(snapshot.reachedResponseLimit());
    EXPECT_TRUE(snapshot.completedAt().isUtc());
    EXPECT_EQ(rig.progress, (std::vector<int>{3000, 2000}));
    EXPECT_FALSE(rig.service.hasCurrentLoad());
}

TEST(CallHistoryV2ServiceTest, AStreamThatEndsAfterTenRecordsLeavesBothFlagsFalse) {
    Rig rig;
    auto loaded = rig.load();
    rig.call().send(callsResponse(10));
    rig.call().end();
    rig.scheduler.flushMicrotasks();
    ASSERT_EQ(codeOf(loaded), "<snapshot>");
    EXPECT_EQ(loaded.value().value().records().size(), 10);
    EXPECT_FALSE(loaded.value().value().reachedClientLimit());
    EXPECT_FALSE(loaded.value().value().reachedResponseLimit());
}

TEST(CallHistoryV2ServiceTest, ANewerLoadSupersedesTheFirstAndClosesItsQuery) {
    Rig rig;
    auto first = rig.load();
    auto &firstCall = rig.call();
    auto second = rig.load();
    EXPECT_EQ(codeOf(first), "call_history_v2.superseded");
    EXPECT_EQ(first.value().failure().message(), "A newer call-history request replaced this request.");
    EXPECT_EQ(first.value().failure().operation(), "call_history_v2.load");
    EXPECT_TRUE(firstCall.isSettled());
    EXPECT_THAT(second, async::testing::IsPending());
    rig.call().send(callsResponse(4));
    rig.call().end();
    rig.scheduler.flushMicrotasks();
    ASSERT_EQ(codeOf(second), "<snapshot>");
    EXPECT_EQ(second.value().value().records().size(), 4);
}

TEST(CallHistoryV2ServiceTest, CancelFailsTheCurrentLoadAndDoesNothingWithoutOne) {
    Rig rig;
    auto idle = rig.service.cancel();
    EXPECT_TRUE(idle.isCompleted());
    EXPECT_EQ(rig.transport->count(), 0);
    auto loaded = rig.load();
    rig.service.cancel().ignore();
    rig.scheduler.flushMicrotasks();
    EXPECT_EQ(codeOf(loaded), "call_history_v2.canceled");
    EXPECT_EQ(loaded.value().failure().message(), "The call-history request was canceled.");
    EXPECT_TRUE(rig.call().isSettled());
}

TEST(CallHistoryV2ServiceTest, AThrowingProgressCallbackEndsTheLoad) {
    Rig rig;
    rig.throwOnProgress = true;
    auto loaded = rig.load();
    rig.call().send(callsResponse(3));
    rig.scheduler.flushMicrotasks();
    EXPECT_EQ(codeOf(loaded), "call_history_v2.progress_failed");
    EXPECT_EQ(loaded.value().failure().message(), "The result could not be prepared.");
    EXPECT_TRUE(rig.call().isSettled());
}

TEST(CallHistoryV2ServiceTest, AnEmptyChunkMakesNoProgressCall) {
    Rig rig;
    auto loaded = rig.load();
    rig.call().send(callsResponse(0));
    rig.call().send(callsResponse(2));
    rig.call().end();
    rig.scheduler.flushMicrotasks();
    EXPECT_EQ(rig.progress, std::vector<int>{2});
    EXPECT_EQ(codeOf(loaded), "<snapshot>");
}

TEST(CallHistoryV2ServiceTest, TheQuerysFailureReachesTheLoadUnchanged) {
    Rig rig;
    auto future = rig.load(-1min);
    EXPECT_EQ(codeOf(future), "call_history_v2.invalid_start");
    EXPECT_EQ(future.value().failure().operation(), "call_history_v2.open");
    EXPECT_EQ(rig.transport->count(), 0);

    auto timed = rig.load();
    rig.scheduler.advance(120s);
    rig.scheduler.flushMicrotasks();
    EXPECT_EQ(codeOf(timed), "call_history_v2.deadline_exceeded");
}

TEST(CallHistoryV2ServiceTest, CloseFailsTheCurrentLoadAndRefusesLaterOnes) {
    Rig rig;
    auto loaded = rig.load();
    rig.service.close().ignore();
    rig.scheduler.flushMicrotasks();
    EXPECT_EQ(codeOf(loaded), "call_history_v2.closed");
    EXPECT_EQ(loaded.value().failure().message(), "The call-history service is closed.");
    auto later = rig.load();
    EXPECT_EQ(codeOf(later), "call_history_v2.closed");
    EXPECT_EQ(rig.transport->count(), 1);
    EXPECT_FALSE(rig.repository->isClosed());
}

}  // namespace
}  // namespace vexo
