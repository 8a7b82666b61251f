#include "client_supervisor/status_history/ui/client_supervisor_status_history_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "client_supervisor/status_history/client_supervisor_status_history_filter.h"
#include "client_supervisor/status_history/ui/client_supervisor_status_history_table.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "client_supervisor/ui/client_supervisor_text_block.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/filters/vexo_filter_panel.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/table/vexo_scroll_bar.h"

namespace vexo {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using Page = ClientSupervisorStatusHistoryPage;
using Table = ClientSupervisorStatusHistoryTable;

DirectorySnapshot directoryOf(const QStringList &userIds) {
    QList<DirectoryUser> users;
    for (const QString &id : userIds)
        users.append({.id = id, .name = u"Оператор "_s + id, .departmentId = u"d"_s});
    return DirectorySnapshot::build({.users = users, .departments = {{.id = "d", .title = "Продажи"}}}, 1);
}

class StatusHistoryPageTest : public ::testing::Test {
protected:
    StatusHistoryPageTest() : scope(VexoThemeData::defaultLight()) {
        fixture.directory->publish(directoryOf({"u1", "u2", "u3"}));
    }
    ~StatusHistoryPageTest() override {
        scope.setChild(nullptr);
        settle();
    }
    void make(int width = 1000) {
        page = new Page({.dependencies = fixture.dependencies(),
                         .pageState = &pageState,
                         .snapshotCache = &cache,
                         .onFailure = [this](const VexoClientFailure &f) { reported.append(f.code()); }});
        scope.setChild(page);
        scope.resize(width, 700);
        scope.show();
        settle();
        answerScope();
    }
    void leave() {
        scope.setChild(nullptr);
        page = nullptr;
        settle();
    }
    // The progress line and the ring animate on the scheduler, so it is never idle while they show.
    void settle() {
        scheduler.flushMicrotasks();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    void answerScope() {
        ASSERT_FALSE(fixture.departments->departmentLoads.empty());
        fixture.departments->departmentLoads.back().complete(VexoClientSuccess(QStringList{"d"}));
        settle();
    }
    FakeSupervisorStatusHistoryQuery *pressSearch() {
        const auto before = fixture.statusHistory->queries.size();
        QTest::mouseClick(panel()->applyButton(), Qt::LeftButton);
        settle();
        if (fixture.departments->departmentLoads.size() > loadsAnswered()) answerScope();
        if (fixture.statusHistory->queries.size() == before) return nullptr;
        return fixture.statusHistory->queries.back().get();
    }
    std::size_t loadsAnswered() const {
        std::size_t done = 0;
        for (const auto &load : fixture.departments->departmentLoads)
            done += load.future().isCompleted() ? 1 : 0;
        return done;
    }
    QList<SupervisorStatusHistoryRecord> records(qsizetype count, const DateTime &from,
                                                 const QString &user = "u1") {
        QList<SupervisorStatusHistoryRecord> out;
        for (qsizetype i = 0; i < count; ++i)
            out.append(SupervisorStatusHistoryRecord({.userId = user,
                                                      .status = OperatorWorkStatus::onBreak,
                                                      .startedAt = from.add(std::chrono::minutes(i)),
                                                      .duration = Duration(std::chrono::seconds(75))}));
        return out;
    }
    void complete(FakeSupervisorStatusHistoryQuery &query, QList<SupervisorStatusHistoryRecord> chunk) {
        query.deliver(VexoClientSuccess(SupervisorStatusHistoryChunk{.records = std::move(chunk)}));
        query.finish();
        settle();
        scheduler.advance(60ms);
        settle();
    }
    template <class T = QWidget>
    T *find(const QString &key) const {
        return page->findChild<T *>(key);
    }
    VexoFilterPanel *panel() const {
        return find<VexoFilterPanel>(u"supervisor-status-history-filter-panel"_s);
    }
    bool shows(const QString &key) const {
        QWidget *widget = find(key);
        return widget && widget->isVisibleTo(page);
    }
    QString countText() const {
        return find<ClientSupervisorTextBlock>(u"supervisor-status-history-count"_s)->props().text;
    }

    async::FakeScheduler scheduler{DateTime::local(2026, 3, 5, 15, 0)};
    VexoThemeScope scope;
    SupervisorDependenciesFixture fixture{2};
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{scheduler, 8, 100'000};
    Page *page = nullptr;
    QStringList reported;
};

TEST_F(StatusHistoryPageTest, TheFirstVisitOffersTodayForEveryOperatorAndStatus) {
    make();
    EXPECT_TRUE(panel()->isVisibleTo(page));
    const auto &state = page->controller().state();
    EXPECT_EQ(state.draft.valueOf<ClientDateRangeFilterValue>("dateRange"),
              ClientSupervisorStatusHistoryFilter::defaultData(scheduler.now(), {})
                  .valueOf<ClientDateRangeFilterValue>("dateRange"));
    EXPECT_EQ(state.draft.valueOf<ClientMultipleChoiceFilterValue>("users")->values(),
              (QStringList{"u1", "u2", "u3"}));
    EXPECT_EQ(state.draft.valueOf<ClientMultipleChoiceFilterValue>("operatorStatuses")->values().size(), 7);
    EXPECT_TRUE(fixture.statusHistory->queries.isEmpty());
    EXPECT_FALSE(shows(u"supervisor-status-history-count"_s));
    EXPECT_EQ(page->resultText(), u"Настройте фильтр и нажмите «Найти»"_s);
    EXPECT_TRUE(panel()->applyButton()->isEnabled());
}

TEST_F(StatusHistoryPageTest, TheIssuesOfASearchWithoutOperatorsStayUntilReset) {
    make();
    const auto noOperators =
        page->controller().state().draft.withValue("users", ClientMultipleChoiceFilterValue());
    page->controller().setDraft(noOperators);
    settle();
    EXPECT_FALSE(shows(u"supervisor-status-history-issues"_s));
    EXPECT_EQ(pressSearch(), nullptr);
    ASSERT_TRUE(shows(u"supervisor-status-history-issues"_s));
    const auto *issues = find<VexoInfoBar>(u"supervisor-status-history-issues"_s);
    EXPECT_EQ(issues->props().title, u"Проверьте параметры фильтра"_s);
    EXPECT_EQ(issues->props().content, u"Выберите хотя бы одного оператора."_s);

    page->controller().setDraft(
        noOperators.withValue("operatorStatuses", ClientMultipleChoiceFilterValue({"onBreak"})));
    settle();
    EXPECT_TRUE(shows(u"supervisor-status-history-issues"_s));
    QTest::mouseClick(panel()->resetButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(shows(u"supervisor-status-history-issues"_s));
    EXPECT_TRUE(fixture.statusHistory->queries.isEmpty());
}

TEST_F(StatusHistoryPageTest, AClosedLimitNoticeStaysClosedForThatResultOnly) {
    make();
    const DateTime start = DateTime::local(2026, 3, 5, 8, 0);
    complete(*pressSearch(), records(5000, start));
    ASSERT_TRUE(shows(u"supervisor-status-history-limit-notice"_s));
    QTest::mouseClick(find<VexoInfoBar>(u"supervisor-status-history-limit-notice"_s)->closeButton(),
                      Qt::LeftButton);
    settle();
    EXPECT_FALSE(shows(u"supervisor-status-history-limit-notice"_s));

    leave();
    make();
    EXPECT_EQ(page->controller().state().rows.size(), 5000);
    EXPECT_FALSE(shows(u"supervisor-status-history-limit-notice"_s));

    complete(*pressSearch(), records(5000, start));
    EXPECT_TRUE(shows(u"supervisor-status-history-limit-notice"_s));
}

TEST_F(StatusHistoryPageTest, WhileSearchingTheCountGrowsOncePerBatch) {
    make();
    auto *query = pressSearch();
    ASSERT_NE(query, nullptr);
    EXPECT_FALSE(panel()->applyButton()->isEnabled());
    EXPECT_TRUE(shows(u"supervisor-status-history-cancel"_s));
    EXPECT_EQ(countText(), u"Найдено: 0"_s);
    const DateTime start = DateTime::local(2026, 3, 5, 8, 0);
    query->deliver(VexoClientSuccess(SupervisorStatusHistoryChunk{.records = records(3, start)}));
    settle();
    scheduler.advance(30ms);
    settle();
    query->deliver(VexoClientSuccess(SupervisorStatusHistoryChunk{.records = records(2, start, "u2")}));
    settle();
    EXPECT_EQ(countText(), u"Найдено: 0"_s);
    scheduler.advance(20ms);
    settle();
    EXPECT_EQ(countText(), u"Найдено: 5"_s);

    QTest::mouseClick(find(u"supervisor-status-history-cancel"_s), Qt::LeftButton);
    settle();
    EXPECT_TRUE(panel()->applyButton()->isEnabled());
    EXPECT_FALSE(shows(u"supervisor-status-history-cancel"_s));
    EXPECT_TRUE(shows(u"supervisor-status-history-partial"_s));
}

TEST_F(StatusHistoryPageTest, TogglingTheSortScrollsToTheTop) {
    make();
    complete(*pressSearch(), records(200, DateTime::local(2026, 3, 5, 8, 0)));
    ASSERT_NE(page->table(), nullptr);
    page->verticalController().jumpTo(900);
    settle();
    auto *sort = find(u"supervisor-status-history-date-sort"_s);
    ASSERT_NE(sort, nullptr);
    EXPECT_EQ(sort->toolTip(), u"Время"_s);
    QTest::mouseClick(sort, Qt::LeftButton);
    settle();
    EXPECT_EQ(page->controller().state().sortOrder, ClientSupervisorStatusHistorySortOrder::newestFirst);
    EXPECT_EQ(page->verticalController().offset(), 0);
    EXPECT_NE(find(u"status-history-row-status:199"_s), nullptr);
}

TEST_F(StatusHistoryPageTest, ANarrowTableScrollsSidewaysWithThePinnedHeader) {
    make(559 + 24);
    const DateTime yesterday = DateTime::local(2026, 3, 4, 8, 0);
    complete(*pressSearch(), records(30, yesterday));
    ASSERT_NE(page->table(), nullptr);
    EXPECT_EQ(page->table()->width(), 559);
    EXPECT_EQ(page->table()->tableWidth(), 560);
    EXPECT_TRUE(find(u"supervisor-status-history-horizontal-scrollbar"_s)->isVisibleTo(page));
    EXPECT_EQ(page->horizontalController().maxOffset(), 1);
    page->verticalController().jumpTo(100);
    page->horizontalController().jumpTo(1);
    settle();
    auto *pinned = find(u"supervisor-status-history-pinned-day"_s);
    ASSERT_TRUE(pinned->isVisibleTo(page));
    EXPECT_EQ(pinned->x(), -1);
    EXPECT_EQ(find(u"supervisor-status-history-list"_s)->x(), -1);
    EXPECT_TRUE(pinned->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(find(u"supervisor-status-history-vertical-scrollbar"_s)->y(), Table::lineHeight);
}

TEST(ClientSupervisorStatusHistoryTable, ThePinnedHeaderHandsOverAtADayBoundary) {
    // Two days: the first header at line 0 and its row at line 1, the next header at line 2.
    const std::vector<Table::DayRun> runs{{"04.03.2026", 0, 2}, {"05.03.2026", 2, 5}};
    const std::vector<Table::Entry> entries{
        {0, nullptr}, {0, nullptr}, {1, nullptr}, {1, nullptr}, {1, nullptr}};
    struct Case {
        double offset;
        std::optional<int> top;
        qsizetype run;
    };
    for (const Case &c : {Case{0, std::nullopt, 0}, Case{33, 0, 0}, Case{34, 0, 0}, Case{35, -1, 0},
                          Case{67, -33, 0}, Case{68, std::nullopt, 0}, Case{69, 0, 1}}) {
        SCOPED_TRACE(c.offset);
        qsizetype run = -1;
        EXPECT_EQ(Table::pinnedTop(entries, runs, c.offset, &run), c.top);
        if (c.top) {
            EXPECT_EQ(run, c.run);
        }
    }
}

TEST_F(StatusHistoryPageTest, ReturningRestoresTheScrollPosition) {
    make();
    complete(*pressSearch(), records(300, DateTime::local(2026, 3, 5, 8, 0)));
    page->verticalController().jumpTo(1234);
    settle();
    leave();
    make();
    ASSERT_NE(page->table(), nullptr);
    EXPECT_EQ(page->verticalController().offset(), 1234);
    EXPECT_EQ(fixture.statusHistory->queries.size(), 1);
}

}  // namespace
}  // namespace vexo
