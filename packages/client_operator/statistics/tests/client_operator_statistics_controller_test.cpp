#include "client_operator/statistics/client_operator_statistics_controller.h"

#include <gtest/gtest.h>

#include <chrono>

#include "client_operator/testing/fake_operator_statistics_repository.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/testing/fake_directory_repository.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Kind = ClientOperatorStatisticsRowKind;

VexoClientFailure failure(const QString &code) {
    return VexoClientFailure(code, QStringLiteral("Nope."), QStringLiteral("operator.list_stats"),
                             QStringLiteral("operator"));
}

OperatorCallAggregate talked(Duration total, int calls = 1) {
    return {.callSuccessful = calls, .callTotal = calls, .talkTotal = total};
}

DirectorySnapshot names(qint64 revision, const QString &secondQueue) {
    return DirectorySnapshot::build(
        {.queues = {DirectoryQueue{.id = "q1", .title = "альфа"},
                    DirectoryQueue{.id = "Q2", .title = secondQueue}},
         .inboundCampaigns = {DirectoryInboundCampaign{.id = "in1", .title = "Входящая"}},
         .outboundCampaigns = {DirectoryOutboundCampaign{.id = "out1", .title = "акция"},
                               DirectoryOutboundCampaign{.id = "out2", .title = "Акция Б"}}},
        revision);
}

OperatorStatisticsSnapshot figures() {
    return OperatorStatisticsSnapshot({.queues = {{"q2", talked(1s)}, {"Q1", talked(2s)}, {"q9", talked(4s)}},
                                       .inbound = {{"IN1", talked(8s)}},
                                       .outbound = {{"out2", talked(16s)}, {"out1", talked(32s)}},
                                       .manual = talked(64s)});
}

QStringList titles(const QList<ClientOperatorStatisticsRow> &rows) {
    QStringList out;
    for (const auto &row : rows) out.append(row.title);
    return out;
}

struct StatisticsControllerTest : ::testing::Test {
    StatisticsControllerTest()
        : scheduler(DateTime::local(2025, 3, 5, 10, 30)),
          directory(std::make_shared<FakeDirectoryRepository>(names(1, "Бета"))),
          repository(std::make_shared<FakeOperatorStatisticsRepository>()),
          controller(
              directory, today, [this](const VexoClientFailure &f) { reported.append(f.code()); },
              repository) {}

    async::FakeScheduler scheduler;
    OperatorStatisticsInterval today{DateTime::local(2025, 3, 5), DateTime::local(2025, 3, 6)};
    OperatorStatisticsInterval week{DateTime::local(2025, 2, 27), DateTime::local(2025, 3, 6)};
    std::shared_ptr<FakeDirectoryRepository> directory;
    std::shared_ptr<FakeOperatorStatisticsRepository> repository;
    QStringList reported;
    ClientOperatorStatisticsController controller;
};

TEST_F(StatisticsControllerTest, RowsComeByKindThenByTitleInLowerCaseWithTheOtherCallsLast) {
    const auto rows = controller.buildRows(figures());
    // An id the directory does not know stands for its title; Latin letters sort before Cyrillic.
    EXPECT_EQ(titles(rows),
              QStringList({"q9", "альфа", "Бета", "Входящая", "акция", "Акция Б", "Звонки вне задач"}));
    QList<Kind> kinds;
    for (const auto &row : rows) kinds.append(row.kind);
    EXPECT_EQ(kinds, QList<Kind>({Kind::queue, Kind::queue, Kind::queue, Kind::inboundCampaign,
                                  Kind::outboundCampaign, Kind::outboundCampaign, Kind::other}));
    EXPECT_EQ(rows[1].aggregate.talkTotal, 2s);
    EXPECT_EQ(rows[6].aggregate.talkTotal, 64s);
    EXPECT_TRUE(controller.buildRows(std::nullopt).isEmpty());
}

TEST_F(StatisticsControllerTest, StartLoadsItsPeriodAndANewDirectoryRetitlesTheRows) {
    controller.start();
    controller.start();
    scheduler.flushMicrotasks();
    ASSERT_EQ(repository->loads.size(), 1u);
    EXPECT_EQ(repository->loads[0].interval.start, today.start);
    EXPECT_TRUE(controller.state().loading);
    repository->loads[0].answer.complete(VexoClientSuccess(figures()));
    scheduler.flushMicrotasks();
    EXPECT_FALSE(controller.state().loading);
    EXPECT_EQ(controller.state().updatedAt, DateTime::local(2025, 3, 5, 10, 30));
    EXPECT_EQ(titles(controller.state().rows).value(2), QStringLiteral("Бета"));

    directory->publish(names(2, "Гамма"));
    EXPECT_EQ(titles(controller.state().rows).mid(1, 2), QStringList({"альфа", "Гамма"}));
    controller.dispose();
    directory->publish(names(3, "Дельта"));
    EXPECT_EQ(titles(controller.state().rows).value(2), QStringLiteral("Гамма"));
}

TEST_F(StatisticsControllerTest, AFailedLoadKeepsTheFiguresBeforeItAndReportsOnce) {
    controller.start();
    scheduler.flushMicrotasks();
    const OperatorStatisticsSnapshot first = figures();
    repository->loads[0].answer.complete(VexoClientSuccess(first));
    scheduler.flushMicrotasks();
    const auto updatedAt = controller.state().updatedAt;

    scheduler.advance(5min);
    controller.load(week).ignore();
    scheduler.flushMicrotasks();
    EXPECT_TRUE(controller.state().loading);
    EXPECT_EQ(controller.state().interval.start, week.start);
    repository->loads[1].answer.complete(VexoClientFailureResult(failure("operator.unavailable")));
    scheduler.flushMicrotasks();

    EXPECT_EQ(reported, QStringList({"operator.unavailable"}));
    EXPECT_FALSE(controller.state().loading);
    EXPECT_EQ(controller.state().interval.start, week.start);
    ASSERT_TRUE(controller.state().snapshot);
    EXPECT_TRUE(controller.state().snapshot->sameAs(first));
    EXPECT_EQ(controller.state().updatedAt, updatedAt);
    EXPECT_EQ(controller.state().rows.size(), 7);
}

TEST_F(StatisticsControllerTest, OnlyTheLatestLoadPublishesAndNothingAfterDisposal) {
    controller.start();
    controller.load(week).ignore();
    scheduler.flushMicrotasks();
    ASSERT_EQ(repository->loads.size(), 2u);
    repository->loads[1].answer.complete(
        VexoClientSuccess(OperatorStatisticsSnapshot({.manual = talked(1s)})));
    repository->loads[0].answer.complete(VexoClientFailureResult(failure("operator.unavailable")));
    scheduler.flushMicrotasks();
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(controller.state().interval.start, week.start);
    EXPECT_EQ(controller.state().rows.size(), 1);

    int published = 0;
    auto subscription = controller.states().listen([&published](const auto &) { ++published; });
    scheduler.flushMicrotasks();
    published = 0;
    controller.load(today).ignore();
    scheduler.flushMicrotasks();
    EXPECT_EQ(published, 1);
    controller.dispose();
    repository->loads[2].answer.complete(VexoClientFailureResult(failure("operator.unavailable")));
    scheduler.flushMicrotasks();
    EXPECT_EQ(published, 1);
    EXPECT_TRUE(reported.isEmpty());
}

TEST(ClientOperatorStatisticsTexts, DurationsAndCallTimes) {
    const struct {
        Duration duration;
        const char *text;
    } cases[] = {
        {0s, "00:00:00"},
        {-5s, "00:00:00"},
        {59s + 999ms, "00:00:59"},
        {23h + 59min + 59s, "23:59:59"},
        {24h + 1h + 1min + 1s, "1 д. 01:01:01"},
        {48h + 5s, "2 д. 00:00:05"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(clientOperatorStatisticsDurationText(c.duration), QString::fromUtf8(c.text)) << c.text;
    EXPECT_EQ(clientOperatorStatisticsCallTimeText(DateTime::local(2025, 3, 5, 9, 7, 59)),
              QStringLiteral("05.03.2025 09:07"));
    EXPECT_EQ(clientOperatorStatisticsCallTimeText(DateTime::local(2025, 12, 31, 23, 0).toUtc()),
              QStringLiteral("31.12.2025 23:00"));
}

TEST(ClientOperatorStatisticsTexts, TheCurrentStatusCountsUpToTheReferenceTime) {
    const OperatorStatisticsSnapshot snapshot(
        {.statuses = {.availableSumDuration = 1h, .onBreakSumDuration = 10min},
         .currentStatus = OperatorWorkStatus::onBreak,
         .currentStatusSince = DateTime::local(2025, 3, 5, 10, 0)});
    const DateTime loaded = DateTime::local(2025, 3, 5, 10, 30);
    EXPECT_EQ(clientOperatorStatusDuration(snapshot, OperatorWorkStatus::onBreak, loaded), 40min);
    EXPECT_EQ(clientOperatorStatusDuration(snapshot, OperatorWorkStatus::available, loaded), 1h);
    EXPECT_EQ(clientOperatorStatusDuration(snapshot, OperatorWorkStatus::onBreak,
                                           DateTime::local(2025, 3, 5, 9, 0)),
              10min);
}

TEST(ClientOperatorStatisticsTexts, TheSummaryAddsOutboundCampaignsAndTheOtherCallsOnly) {
    const QList<ClientOperatorStatisticsRow> rows = {{"q", Kind::queue, talked(1s)},
                                                     {"in", Kind::inboundCampaign, talked(2s)},
                                                     {"out", Kind::outboundCampaign, talked(4s)},
                                                     {"out2", Kind::outboundCampaign, talked(8s)},
                                                     {"other", Kind::other, talked(16s)}};
    EXPECT_EQ(clientOperatorOutgoingTalkTotal(rows), 28s);
}

}  // namespace
}  // namespace vexo
