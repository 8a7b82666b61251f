#include "client_operator/history/ui/client_operator_call_history_controller.h"

#include <gtest/gtest.h>

#include "client_operator/history/ui/testing/fake_operator_call_history_repository.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_client_contracts/testing/fake_directory_repository.h"

namespace vexo {
namespace {

OperatorCallHistoryFilter filterOf(int day) {
    return OperatorCallHistoryFilter(
        {.startedAt = DateTime::local(2025, 3, day), .endedAt = DateTime::local(2025, 3, day + 1)});
}

OperatorCallRecord record(qint64 id, std::optional<DateTime> createdAt = DateTime::local(2025, 3, 1, 10),
                          bool hasRecord = false) {
    return OperatorCallRecord(
        {.callId = id, .createdAt = createdAt, .hasRecord = hasRecord, .queueId = QStringLiteral("q1")});
}

QList<qint64> ids(const ClientOperatorCallHistoryState &state) {
    QList<qint64> list;
    for (const auto &row : state.rows) list.append(row->record().callId());
    return list;
}

DirectorySnapshot directoryWithQueue(const QString &title, qint64 revision) {
    return DirectorySnapshot::build({.queues = {DirectoryQueue{.id = "q1", .title = title}}}, revision);
}

class ClientOperatorCallHistoryControllerTest : public ::testing::Test {
protected:
    ClientOperatorCallHistoryControllerTest() {
        directory->publish(directoryWithQueue(QStringLiteral("Продажи"), 1));
        controller =
            std::make_unique<ClientOperatorCallHistoryController>(ClientOperatorCallHistoryController::Inputs{
                .repository = repository,
                .directory = directory,
                .operatorUserId = QStringLiteral(" u1 "),
                .initialFilter = filterOf(1),
                .onFailure = [this](const VexoClientFailure &failure) { failures.push_back(failure); }});
        controller->start();
    }

    async::FakeScheduler scheduler;
    std::shared_ptr<FakeOperatorCallHistoryRepository> repository =
        std::make_shared<FakeOperatorCallHistoryRepository>();
    std::shared_ptr<FakeDirectoryRepository> directory = std::make_shared<FakeDirectoryRepository>();
    std::vector<VexoClientFailure> failures;
    std::unique_ptr<ClientOperatorCallHistoryController> controller;
};

TEST_F(ClientOperatorCallHistoryControllerTest, OnlyTheLatestSearchIsShown) {
    auto first = controller->search(filterOf(1));
    auto second = controller->search(filterOf(2));
    EXPECT_TRUE(controller->state().loading);
    EXPECT_TRUE(controller->state().hasSearched);

    repository->answer({record(1), record(2)}, 1);
    scheduler.flushMicrotasks();
    EXPECT_EQ(ids(controller->state()), (QList<qint64>{2, 1}));
    EXPECT_FALSE(controller->state().loading);
    EXPECT_EQ(controller->state().updatedAt, scheduler.now());
    EXPECT_EQ(controller->state().filter.startedAt(), DateTime::local(2025, 3, 2));

    // The first answer comes late and changes nothing.
    repository->answer({record(7)}, 0);
    scheduler.flushMicrotasks();
    EXPECT_EQ(ids(controller->state()), (QList<qint64>{2, 1}));
}

TEST_F(ClientOperatorCallHistoryControllerTest, ResetAndDisposalDropASearchInFlight) {
    auto searching = controller->search(filterOf(2));
    controller->reset(filterOf(1));
    repository->answer({record(1)});
    scheduler.flushMicrotasks();
    EXPECT_TRUE(controller->state().rows.empty());
    EXPECT_FALSE(controller->state().hasSearched);
    EXPECT_FALSE(controller->state().loading);

    int published = 0;
    auto subscription = controller->states().listen([&](const auto &) { ++published; });
    auto late = controller->search(filterOf(2));
    scheduler.flushMicrotasks();
    controller->dispose();
    published = 0;
    repository->answer({record(1)}, 1);
    scheduler.flushMicrotasks();
    EXPECT_EQ(published, 0);
    EXPECT_TRUE(controller->recordsForStorage().isEmpty());
}

TEST_F(ClientOperatorCallHistoryControllerTest, RecordsWithoutAStartGoFirstOldestFirstAndLastNewestFirst) {
    auto searching = controller->search(filterOf(1));
    repository->answer({record(9, std::nullopt), record(3, DateTime::local(2025, 3, 1, 11)),
                        record(5, std::nullopt), record(4, DateTime::local(2025, 3, 1, 9)),
                        record(8, DateTime::local(2025, 3, 1, 9))});
    scheduler.flushMicrotasks();
    EXPECT_EQ(ids(controller->state()), (QList<qint64>{3, 8, 4, 9, 5}));

    controller->setSortOrder(ClientOperatorCallHistorySortOrder::oldestFirst);
    EXPECT_EQ(ids(controller->state()), (QList<qint64>{5, 9, 4, 8, 3}));
    EXPECT_EQ(controller->state().sortOrder, ClientOperatorCallHistorySortOrder::oldestFirst);
    EXPECT_EQ(repository->loadCount, 1);
}

TEST_F(ClientOperatorCallHistoryControllerTest, ANewDirectorySnapshotPresentsTheRowsAgainWithoutLoading) {
    auto searching = controller->search(filterOf(1));
    repository->answer({record(1)});
    scheduler.flushMicrotasks();
    EXPECT_EQ(controller->state().rows.front()->scopeLabel(), "Продажи");

    directory->publish(directoryWithQueue(QStringLiteral("Поддержка"), 2));
    EXPECT_EQ(controller->state().rows.front()->scopeLabel(), "Поддержка");
    EXPECT_EQ(repository->loadCount, 1);
}

TEST_F(ClientOperatorCallHistoryControllerTest, AFailedSearchReportsAndShowsNoRows) {
    auto searching = controller->search(filterOf(1));
    repository->answer({record(1)});
    scheduler.flushMicrotasks();
    const auto updatedAt = controller->state().updatedAt;
    scheduler.advance(std::chrono::minutes(5));

    auto failing = controller->search(filterOf(2));
    repository->fail(VexoClientFailure("operator.unavailable", "Down", "load", "operator"), 1);
    scheduler.flushMicrotasks();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures.front().code(), "operator.unavailable");
    EXPECT_TRUE(controller->state().rows.empty());
    EXPECT_FALSE(controller->state().loading);
    EXPECT_TRUE(controller->state().hasSearched);
    EXPECT_EQ(controller->state().updatedAt, updatedAt);
}

TEST_F(ClientOperatorCallHistoryControllerTest, RestoredRecordsShowAtStartAndRecordingsAnswerAtOnce) {
    ClientOperatorCallHistoryController restored(
        {.repository = repository,
         .directory = directory,
         .operatorUserId = QStringLiteral("u1"),
         .initialRecords = {record(4, std::nullopt, true), record(6)},
         .initialFilter = filterOf(1),
         .hasSearched = true,
         .sortOrder = ClientOperatorCallHistorySortOrder::oldestFirst,
         .onFailure = [this](const auto &f) { failures.push_back(f); }});
    EXPECT_TRUE(restored.state().rows.empty());
    restored.start();
    EXPECT_EQ(ids(restored.state()), (QList<qint64>{4, 6}));
    EXPECT_EQ(restored.recordsForStorage().size(), 2);

    EXPECT_EQ(restored.recordingFor(record(4, std::nullopt, true))->id, 4);
    EXPECT_FALSE(restored.recordingFor(record(6)).has_value());
    repository->recordingFailure = VexoClientFailure("operator.invalid", "Bad", "recordingFor", "operator");
    EXPECT_FALSE(restored.recordingFor(record(4, std::nullopt, true)).has_value());
    EXPECT_EQ(failures.size(), 1u);
}

}  // namespace
}  // namespace vexo
