#include "vexo_notifications/history/vexo_notification_history_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/errors/errors.h"
#include "vexo_notifications/history/vexo_notification_history_codec.h"

namespace vexo {
namespace {

using async::testing::Completes;
using async::testing::FailsWith;
using ::testing::HasSubstr;
using ::testing::Not;

// Keeps every text written, and fails the writes it is told to.
class CountingStorage : public VexoNotificationHistoryStorage {
public:
    async::Future<std::optional<QString>> read() override {
        return async::Future<std::optional<QString>>::completed(stored);
    }
    async::Future<void> write(QString text) override {
        writes.push_back(text);
        if (failNext) {
            failNext = false;
            return async::Future<void>::failed(StateError("disk full"));
        }
        stored = text;
        return async::Future<void>::completed();
    }
    std::optional<QString> stored;
    std::vector<QString> writes;
    bool failNext = false;
};

VexoNotificationDraft draft(const QString &code) {
    return VexoNotificationDraft(code, "message of " + code, "test.op", VexoNotificationSeverity::warning,
                                 VexoNotificationSource::grpc);
}

VexoNotification stored(const QString &id, DateTime last, const QString &message = "stored") {
    return VexoNotification({.id = id,
                             .code = "stored.code",
                             .title = "Stored",
                             .message = message,
                             .occurredAt = last,
                             .lastOccurredAt = last});
}

std::vector<QString> ids(const std::vector<VexoNotification> &notifications) {
    std::vector<QString> result;
    for (const auto &notification : notifications) result.push_back(notification.id());
    return result;
}

struct Bench {
    Bench() : center(scheduler), storage(std::make_shared<CountingStorage>()) {}

    std::unique_ptr<VexoNotificationHistoryController> controller(const QString &agentId = "agent-1") {
        return std::make_unique<VexoNotificationHistoryController>(
            agentId, center,
            [this](std::exception_ptr error, const QString &) { errors.push_back(async::errorText(error)); },
            storage, scheduler);
    }
    void storeDocument(const QString &agentId, std::vector<VexoNotification> notifications) {
        storage->stored = VexoNotificationHistoryCodec::encode({agentId, std::move(notifications)});
    }
    std::vector<VexoNotification> lastWritten() const {
        return VexoNotificationHistoryCodec::decode(storage->writes.back()).notifications;
    }

    async::FakeScheduler scheduler;
    VexoNotificationCenter center;
    std::shared_ptr<CountingStorage> storage;
    std::vector<QString> errors;
};

TEST(VexoNotificationHistoryController, ABlankAgentIdIsRefused) {
    Bench bench;
    try {
        bench.controller("  \t");
        ADD_FAILURE() << "constructed";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.toString(), "Invalid argument(s) (agentId): Must not be empty.");
    }
}

TEST(VexoNotificationHistoryController, EntriesOlderThanThreeDaysAreDroppedAndTheFirstSaveLeavesThemOut) {
    Bench bench;
    const DateTime now = bench.scheduler.now().toLocal();
    bench.storeDocument("agent-1", {stored("old", now.add(-std::chrono::hours(96))),
                                    stored("edge", now.add(-std::chrono::hours(72))),
                                    stored("fresh", now.add(-std::chrono::hours(1)))});
    auto history = bench.controller();
    auto started = history->start();
    bench.scheduler.runUntilIdle();
    ASSERT_THAT(started, Completes());
    EXPECT_EQ(ids(bench.center.snapshot().notifications()), (std::vector<QString>{"fresh", "edge"}));
    ASSERT_EQ(bench.storage->writes.size(), 1u);
    EXPECT_EQ(ids(bench.lastWritten()), (std::vector<QString>{"fresh", "edge"}));
    EXPECT_TRUE(bench.errors.empty());
}

TEST(VexoNotificationHistoryController, ADamagedFileIsReportedAndReplacedByVersionOne) {
    Bench bench;
    bench.storage->stored = R"({"schemaVersion": 2, "agentId": "agent-1", "notifications": []})";
    bench.center.add(draft("current"));
    auto history = bench.controller();
    auto started = history->start();
    bench.scheduler.runUntilIdle();
    ASSERT_THAT(started, Completes());
    ASSERT_EQ(bench.errors.size(), 1u);
    EXPECT_THAT(bench.errors[0].toStdString(), HasSubstr("Unsupported notification history schema."));
    ASSERT_EQ(bench.storage->writes.size(), 1u);
    EXPECT_THAT(bench.storage->writes[0].toStdString(), HasSubstr("\"schemaVersion\": 1,"));
    EXPECT_EQ(bench.lastWritten().size(), 1u);
}

TEST(VexoNotificationHistoryController, AFileOfAnotherAgentIsIgnoredWithoutAReportAndOverwritten) {
    Bench bench;
    bench.storeDocument("agent-2", {stored("theirs", bench.scheduler.now())});
    auto history = bench.controller();
    auto started = history->start();
    bench.scheduler.runUntilIdle();
    EXPECT_TRUE(bench.center.snapshot().notifications().empty());
    EXPECT_TRUE(bench.errors.empty());
    ASSERT_EQ(bench.storage->writes.size(), 1u);
    EXPECT_EQ(VexoNotificationHistoryCodec::decode(bench.storage->writes[0]),
              (VexoNotificationHistoryDocument{"agent-1", {}}));
}

TEST(VexoNotificationHistoryController, TheCentresVersionOfAnIdWins) {
    Bench bench;
    const VexoNotification current = bench.center.add(draft("current"));
    bench.storeDocument("agent-1", {stored(current.id(), current.lastOccurredAt(), "from the file")});
    auto history = bench.controller();
    auto started = history->start();
    bench.scheduler.runUntilIdle();
    ASSERT_EQ(bench.center.snapshot().notifications().size(), 1u);
    EXPECT_EQ(bench.center.snapshot().notifications()[0], current);
}

TEST(VexoNotificationHistoryController, TenAddsInOneBurstCostOneWriteHoldingAllTen) {
    Bench bench;
    auto history = bench.controller();
    auto started = history->start();
    bench.scheduler.runUntilIdle();
    ASSERT_EQ(bench.storage->writes.size(), 1u);
    for (int i = 0; i < 10; ++i) bench.center.add(draft(QStringLiteral("code.%1").arg(i)));
    bench.scheduler.runUntilIdle();
    ASSERT_EQ(bench.storage->writes.size(), 2u);
    EXPECT_EQ(VexoNotificationHistoryCodec::decode(bench.storage->writes[1]).notifications.size(), 10u);

    // A later add is a pass of its own.
    bench.center.add(draft("later"));
    bench.scheduler.runUntilIdle();
    ASSERT_EQ(bench.storage->writes.size(), 3u);
    EXPECT_EQ(VexoNotificationHistoryCodec::decode(bench.storage->writes[2]).notifications.size(), 11u);
}

TEST(VexoNotificationHistoryController, SaveBeforeStartDoesNothingAndCloseWritesTheFinalStateOnce) {
    Bench bench;
    auto history = bench.controller();
    history->save();
    bench.center.add(draft("before"));
    bench.scheduler.runUntilIdle();
    EXPECT_TRUE(bench.storage->writes.empty());

    auto started = history->start();
    bench.scheduler.runUntilIdle();
    bench.center.add(draft("after"));
    auto closed = history->close();
    auto closedAgain = history->close();
    bench.scheduler.runUntilIdle();
    EXPECT_THAT(closed, Completes());
    EXPECT_THAT(closedAgain, Completes());
    const auto writes = bench.storage->writes.size();
    EXPECT_EQ(bench.lastWritten().size(), 2u);

    bench.center.add(draft("late"));
    history->save();
    bench.scheduler.runUntilIdle();
    EXPECT_EQ(bench.storage->writes.size(), writes);
    EXPECT_THAT(history->start(), FailsWith<StateError>("Notification history controller is closed."));
}

TEST(VexoNotificationHistoryController, AFailedWriteIsReportedAndTheNextChangeWritesAgain) {
    Bench bench;
    auto history = bench.controller();
    auto started = history->start();
    bench.scheduler.runUntilIdle();
    bench.storage->failNext = true;
    bench.center.add(draft("one"));
    bench.scheduler.runUntilIdle();
    ASSERT_EQ(bench.errors.size(), 1u);
    EXPECT_THAT(bench.errors[0].toStdString(), HasSubstr("disk full"));
    const auto writes = bench.storage->writes.size();
    bench.center.add(draft("two"));
    bench.scheduler.runUntilIdle();
    EXPECT_EQ(bench.storage->writes.size(), writes + 1);
    EXPECT_EQ(bench.lastWritten().size(), 2u);
}

TEST(VexoNotificationHistoryController, AnOldSecretInTheFileLoadsRedactedAndLeavesTheFile) {
    Bench bench;
    VexoNotificationFields fields = stored("old-secret", bench.scheduler.now().toLocal()).fields();
    fields.message = "login failed: password=hunter2";
    fields.details = {{"accessToken", "hunter2"}, {"note", "token: hunter2"}};
    fields.stackTrace = "at connect(password=hunter2)";
    bench.storeDocument("agent-1", {VexoNotification(fields)});
    auto history = bench.controller();
    auto started = history->start();
    bench.scheduler.runUntilIdle();
    ASSERT_EQ(bench.center.snapshot().notifications().size(), 1u);
    EXPECT_THAT(bench.center.snapshot().notifications()[0].message().toStdString(),
                Not(HasSubstr("hunter2")));
    ASSERT_FALSE(bench.storage->writes.empty());
    EXPECT_THAT(bench.storage->writes.back().toStdString(), Not(HasSubstr("hunter2")));
}

}  // namespace
}  // namespace vexo
