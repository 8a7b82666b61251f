#include "client_operator/statistics/ui/client_operator_statistics_page.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <chrono>

#include "client_operator/testing/fake_operator_statistics_repository.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/testing/fake_directory_repository.h"
#include "vexo_ui/filters/vexo_date_range_picker.h"
#include "vexo_ui/table/vexo_scroll_bar.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

struct StatisticsPageTest : ::testing::Test {
    StatisticsPageTest()
        : scheduler(DateTime::local(2025, 3, 5, 10, 30)),
          directory(std::make_shared<FakeDirectoryRepository>(
              DirectorySnapshot::build({.queues = {DirectoryQueue{.id = "q1", .title = "альфа"},
                                                   DirectoryQueue{.id = "Q2", .title = "Бета"}}},
                                       1))),
          repository(std::make_shared<FakeOperatorStatisticsRepository>()),
          pageState(memory) {}

    std::unique_ptr<ClientOperatorStatisticsPage> open() {
        ClientOperatorDependencies dependencies;
        dependencies.directory = directory;
        dependencies.statisticsRepository = repository;
        auto page = std::make_unique<ClientOperatorStatisticsPage>(ClientOperatorStatisticsPage::Props{
            .dependencies = dependencies,
            .pageState = &pageState,
            .onFailure = [this](const VexoClientFailure &failure) { reported.append(failure.code()); }});
        page->resize(640, 900);
        page->show();
        scheduler.flushMicrotasks();
        return page;
    }

    void answer(std::size_t index, OperatorStatisticsSnapshot snapshot) {
        repository->loads.at(index).answer.complete(VexoClientSuccess(std::move(snapshot)));
        scheduler.flushMicrotasks();
    }

    async::FakeScheduler scheduler;
    std::shared_ptr<FakeDirectoryRepository> directory;
    std::shared_ptr<FakeOperatorStatisticsRepository> repository;
    MemoryClientPageStateStore memory;
    MemoryClientOperatorPageStateStore pageState;
    QStringList reported;
};

QString valueOf(QWidget *row) {
    auto *value = row ? row->findChild<QLabel *>(QStringLiteral("value")) : nullptr;
    return value ? value->text() : QStringLiteral("<none>");
}

OperatorStatisticsSnapshot figures() {
    return OperatorStatisticsSnapshot(
        {.queues = {{"q2", {.callTotal = 2}}, {"Q1", {.callTotal = 1}}, {"q7", {}}},
         .outbound = {{"out", {.talkTotal = 24h + 1h + 1min + 1s}}},
         .manual = {.talkTotal = 1s},
         .statuses = {.blockedCount = 3, .onBreakSumDuration = 5min},
         .currentStatus = OperatorWorkStatus::onBreak,
         .currentStatusSince = DateTime::local(2025, 3, 5, 10, 0)});
}

TEST_F(StatisticsPageTest, TheFirstPeriodComesFromThePageMemory) {
    struct Case {
        const char *name;
        std::optional<ClientDateRangeFilterValue> range;
        std::optional<int> days;
        DateTime start;
        DateTime end;
    };
    const Case cases[] = {
        {"nothing kept", {}, {}, DateTime::local(2025, 3, 5), DateTime::local(2025, 3, 6)},
        {"seven days", {}, 7, DateTime::local(2025, 2, 27), DateTime::local(2025, 3, 6)},
        {"a range into the future",
         ClientDateRangeFilterValue(DateTime::local(2025, 3, 1), DateTime::local(2025, 4, 1)), 7,
         DateTime::local(2025, 3, 1), DateTime::local(2025, 3, 6)},
    };
    for (const Case &c : cases) {
        MemoryClientPageStateStore fresh;
        MemoryClientOperatorPageStateStore store(fresh);
        if (c.range)
            store.write(ClientOperatorStatisticsPage::pageId, QStringLiteral("date-range"), *c.range);
        if (c.days) store.write(ClientOperatorStatisticsPage::pageId, QStringLiteral("days"), *c.days);
        ClientOperatorDependencies dependencies;
        dependencies.directory = directory;
        dependencies.statisticsRepository = repository;
        repository->loads.clear();
        {
            ClientOperatorStatisticsPage page({.dependencies = dependencies, .pageState = &store});
            scheduler.flushMicrotasks();
            ASSERT_EQ(repository->loads.size(), 1u) << c.name;
            EXPECT_EQ(repository->loads[0].interval.start, c.start) << c.name;
            EXPECT_EQ(repository->loads[0].interval.end, c.end) << c.name;
            auto *empty = page.findChild<QLabel *>(QStringLiteral("client-operator-statistics-empty"));
            EXPECT_TRUE(empty->isHidden()) << c.name;  // nothing while the first load runs
        }
        const auto written = store.read<ClientDateRangeFilterValue>(ClientOperatorStatisticsPage::pageId,
                                                                    QStringLiteral("date-range"));
        ASSERT_TRUE(written) << c.name;
        EXPECT_EQ(written->end(), c.end.add(-24h)) << c.name;
    }
}

TEST_F(StatisticsPageTest, TablesComeInOrderWithTheirFiguresAndTheSummary) {
    auto page = open();
    answer(0, figures());
    auto *list = page->findChild<QScrollArea *>(QStringLiteral("client-operator-statistics-list"));
    ASSERT_TRUE(list && !list->isHidden());
    QStringList titles;
    for (QWidget *table :
         list->widget()->findChildren<QWidget *>(QStringLiteral("client-operator-statistics-table")))
        titles.append(table->property("title").toString());
    EXPECT_EQ(titles, QStringList({"q7", "альфа", "Бета", "out", "Звонки вне задач"}));

    auto *onBreak =
        list->widget()->findChild<QWidget *>(QStringLiteral("client-operator-statistics-status-onBreak"));
    EXPECT_EQ(valueOf(onBreak), QStringLiteral("00:35:00"));
    auto *blocks =
        list->widget()->findChild<QLabel *>(QStringLiteral("client-operator-statistics-blocked-count"));
    ASSERT_TRUE(blocks);
    EXPECT_EQ(blocks->text(), QStringLiteral("(3)"));
    EXPECT_EQ(blocks->toolTip(), QStringLiteral("Количество блокировок: 3"));

    const auto totals =
        list->widget()->findChildren<QWidget *>(QStringLiteral("client-operator-statistics-total-talk-row"));
    ASSERT_EQ(totals.size(), 5);
    EXPECT_EQ(valueOf(totals[3]), QStringLiteral("1 д. 01:01:01"));
    auto *zero = totals[0]->findChild<QLabel *>(QStringLiteral("value"));
    EXPECT_EQ(zero->text(), QStringLiteral("00:00:00"));
    EXPECT_NE(zero->palette().color(QPalette::WindowText),
              totals[3]->findChild<QLabel *>(QStringLiteral("value"))->palette().color(QPalette::WindowText));
    EXPECT_EQ(totals[0]->height(), 26);
    auto *summary =
        list->widget()->findChild<QWidget *>(QStringLiteral("client-operator-statistics-summary-row"));
    EXPECT_EQ(valueOf(summary), QStringLiteral("1 д. 01:01:02"));

    page->resize(400, 900);
    const auto narrowTotals =
        page->findChildren<QWidget *>(QStringLiteral("client-operator-statistics-total-talk-row"));
    ASSERT_FALSE(narrowTotals.isEmpty());
    EXPECT_EQ(narrowTotals[0]->height(), 38);
}

TEST_F(StatisticsPageTest, ALongListScrollsWithTheKitsBar) {
    auto page = open();
    answer(0, figures());
    auto *list = page->findChild<QScrollArea *>(QStringLiteral("client-operator-statistics-list"));
    ASSERT_TRUE(list);
    auto *bar = page->findChild<VexoScrollBar *>(ClientOperatorStatisticsPage::scrollBarKey);
    ASSERT_TRUE(bar);
    page->resize(640, 4000);
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(list->verticalScrollBar()->isVisible()) << "not the style's bar";
    EXPECT_FALSE(bar->isVisible()) << "nothing to scroll";

    page->resize(640, 300);
    QCoreApplication::sendPostedEvents();
    ASSERT_GT(list->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(list->verticalScrollBar()->isVisible());
    ASSERT_TRUE(bar->isVisible());
    const QRect viewport = list->viewport()->geometry();
    EXPECT_EQ(bar->geometry().right(), viewport.right());
    EXPECT_EQ(bar->height(), viewport.height());
    ASSERT_FALSE(bar->thumbRect().isEmpty());

    // The wheel over the bar moves the list, and the list's own scrolling moves the thumb.
    QWheelEvent wheel(QPointF(2, 10), bar->mapToGlobal(QPointF(2, 10)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(bar, &wheel);
    EXPECT_GT(list->verticalScrollBar()->value(), 0);
    const QRect before = bar->thumbRect();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    EXPECT_GT(bar->thumbRect().top(), before.top());
    EXPECT_EQ(bar->thumbRect().bottom(), bar->height() - 1);
}

TEST_F(StatisticsPageTest, AFailedLoadKeepsTheFiguresWhileThePickerShowsTheNewPeriod) {
    auto page = open();
    answer(0, figures());
    auto *picker =
        page->findChild<VexoDateRangePickerField *>(QStringLiteral("client-operator-statistics-date-filter"));
    ASSERT_TRUE(picker);

    page->pickDates(std::nullopt);
    EXPECT_EQ(repository->loads.size(), 1u);
    const ClientDateRangeFilterValue week(DateTime::local(2025, 2, 27), DateTime::local(2025, 3, 5));
    page->pickDates(week);
    scheduler.flushMicrotasks();
    ASSERT_EQ(repository->loads.size(), 2u);
    EXPECT_EQ(repository->loads[1].interval.start, DateTime::local(2025, 2, 27));
    repository->loads[1].answer.complete(VexoClientFailureResult(
        VexoClientFailure("operator.unavailable", "Nope.", "operator.list_stats", "operator")));
    scheduler.flushMicrotasks();

    EXPECT_EQ(reported, QStringList({"operator.unavailable"}));
    EXPECT_EQ(picker->props().value, week);
    EXPECT_EQ(page->dates(), week);
    auto *onBreak = page->findChild<QWidget *>(QStringLiteral("client-operator-statistics-status-onBreak"));
    EXPECT_EQ(valueOf(onBreak), QStringLiteral("00:35:00"));

    page->refresh();
    scheduler.flushMicrotasks();
    ASSERT_EQ(repository->loads.size(), 3u);
    EXPECT_EQ(repository->loads[2].interval.start, DateTime::local(2025, 2, 27));
}

TEST_F(StatisticsPageTest, WithoutFiguresThePageSaysSo) {
    auto page = open();
    repository->loads[0].answer.complete(VexoClientFailureResult(
        VexoClientFailure("operator.unavailable", "Nope.", "operator.list_stats", "operator")));
    scheduler.flushMicrotasks();
    auto *empty = page->findChild<QLabel *>(QStringLiteral("client-operator-statistics-empty"));
    EXPECT_FALSE(empty->isHidden());
    EXPECT_EQ(empty->text(), QStringLiteral("Статистика за выбранный период отсутствует"));
    EXPECT_TRUE(
        page->findChild<QScrollArea *>(QStringLiteral("client-operator-statistics-list"))->isHidden());
}

}  // namespace
}  // namespace vexo
