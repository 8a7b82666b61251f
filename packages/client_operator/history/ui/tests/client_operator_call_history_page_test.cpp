#include "client_operator/history/ui/client_operator_call_history_page.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "client_operator/history/ui/testing/fake_operator_call_history_repository.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/operator/operator_filter_bridges.h"
#include "vexo_client_contracts/testing/fake_directory_repository.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/filters/vexo_filter_page_header.h"
#include "vexo_ui/filters/vexo_filter_panel.h"
#include "vexo_ui/history/vexo_call_history_table.h"

namespace vexo {
namespace {

OperatorCallRecord record(qint64 id, int hour, bool hasRecord = false) {
    return OperatorCallRecord({.callId = id,
                               .createdAt = DateTime::local(2025, 3, 1, hour),
                               .hasRecord = hasRecord,
                               .phone = QStringLiteral("79001234567"),
                               .queueId = QStringLiteral("q1")});
}

QList<qint64> shownIds(ClientOperatorCallHistoryPage &page) {
    QList<qint64> ids;
    for (const auto &row : page.table()->props().rows) ids.append(row->record().callId());
    return ids;
}

class ClientOperatorCallHistoryPageTest : public ::testing::Test {
protected:
    ClientOperatorCallHistoryPageTest() {
        directory->publish(
            DirectorySnapshot::build({.queues = {DirectoryQueue{.id = "q1", .title = "Продажи"},
                                                 DirectoryQueue{.id = "q2", .title = "альфа"}}},
                                     1));
        window.resize(1200, 700);
    }

    std::unique_ptr<ClientOperatorCallHistoryPage> makePage() {
        ClientOperatorDependencies dependencies;
        dependencies.directory = directory;
        dependencies.callHistoryRepository = repository;
        auto page = std::make_unique<ClientOperatorCallHistoryPage>(ClientOperatorCallHistoryPageProps{
            .dependencies = dependencies,
            .pageState = &memory,
            .operatorUserId = QStringLiteral("u1"),
            .downloadCallRecording =
                [this](const OperatorCallRecording &recording) {
                    downloads.push_back(recording.id);
                    return async::Future<void>::completed();
                },
            .showCallDetails =
                [this](const VexoCallDetailsData &data, QSizeF size) {
                    details.push_back(data);
                    detailsSizes.push_back(size);
                },
            .onFailure = [this](const VexoClientFailure &failure) { failures.push_back(failure); }});
        scope = new VexoThemeScope(VexoThemeData::defaultLight(), page.get(), &window);
        scope->setGeometry(0, 0, 1200, 700);
        return page;
    }

    void searchAndAnswer(ClientOperatorCallHistoryPage &page, const QList<OperatorCallRecord> &records) {
        page.applyFilter();
        repository->answer(records, repository->loads.size() - 1);
        scheduler.flushMicrotasks();
    }

    async::FakeScheduler scheduler{DateTime::local(2025, 3, 5, 12)};
    std::shared_ptr<FakeOperatorCallHistoryRepository> repository =
        std::make_shared<FakeOperatorCallHistoryRepository>();
    std::shared_ptr<FakeDirectoryRepository> directory = std::make_shared<FakeDirectoryRepository>();
    MemoryClientPageStateStore pageStates;
    MemoryClientOperatorPageStateStore memory{pageStates};
    std::vector<qint64> downloads;
    std::vector<VexoCallDetailsData> details;
    std::vector<QSizeF> detailsSizes;
    std::vector<VexoClientFailure> failures;
    QWidget window;
    VexoThemeScope *scope = nullptr;
};

TEST_F(ClientOperatorCallHistoryPageTest, AFirstVisitShowsTodayTheOpenPanelAndTheHint) {
    auto page = makePage();
    EXPECT_EQ(page->filterData(), initialOperatorCallHistoryFilterData(scheduler.now()));
    EXPECT_TRUE(page->filtersExpanded());
    EXPECT_FALSE(page->panel()->isHidden());
    EXPECT_TRUE(page->table()->isHidden());
    EXPECT_TRUE(page->count()->parentWidget()->isHidden());
    EXPECT_EQ(page->emptyText()->text(), "Настройте фильтр и нажмите «Найти»");
    EXPECT_EQ(page->header()->props().title, "История вызовов");
    EXPECT_EQ(page->header()->toggle()->objectName(), ClientOperatorCallHistoryPage::filterToggleKey);
    EXPECT_EQ(repository->loadCount, 0);
}

TEST_F(ClientOperatorCallHistoryPageTest, ASearchShowsTheRowsAndTheOrderSwitchesWithoutLoading) {
    auto page = makePage();
    page->applyFilter();
    EXPECT_FALSE(page->progress()->isHidden());
    EXPECT_FALSE(page->table()->isHidden());
    repository->answer({record(1, 9), record(2, 11, true)});
    scheduler.flushMicrotasks();

    EXPECT_TRUE(page->progress()->isHidden());
    EXPECT_EQ(page->count()->text(), "Найдено: 2");
    EXPECT_EQ(shownIds(*page), (QList<qint64>{2, 1}));
    EXPECT_EQ(page->sortToggle()->objectName(), ClientOperatorCallHistoryPage::sortToggleKey);
    EXPECT_EQ(page->sortToggle()->props().tooltip, "Сначала новые. Показать сначала старые");

    page->sortToggle()->props().onPressed();
    EXPECT_EQ(shownIds(*page), (QList<qint64>{1, 2}));
    EXPECT_EQ(page->sortToggle()->props().tooltip, "Сначала старые. Показать сначала новые");
    EXPECT_EQ(repository->loadCount, 1);

    const auto rows = page->table()->props().rows;
    page->table()->props().onOpen(rows.back());
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details.front().recordId, 2);
    ASSERT_TRUE(details.front().recording.has_value());
    EXPECT_EQ(detailsSizes.front(), QSizeF(500, 330));
    page->table()->props().onDownloadRecording(rows.back()).ignore();
    page->table()->props().onDownloadRecording(rows.front()).ignore();  // no recording: nothing
    EXPECT_EQ(downloads, std::vector<qint64>{2});
}

TEST_F(ClientOperatorCallHistoryPageTest, AFilterThatDoesNotConvertShowsTheWarningAndSearchesNothing) {
    auto page = makePage();
    page->changeFilter(ClientFilterData({{"dateRange", ClientDateRangeFilterValue()}}));
    page->applyFilter();
    EXPECT_EQ(repository->loadCount, 0);
    EXPECT_FALSE(page->warning()->isHidden());
    EXPECT_EQ(page->warning()->props().title, "Проверьте параметры фильтра");
    EXPECT_EQ(page->warning()->props().content, "Invalid Operator ListCalls filter: required");

    page->changeFilter(initialOperatorCallHistoryFilterData(scheduler.now()));
    EXPECT_TRUE(page->warning()->isHidden());
}

TEST_F(ClientOperatorCallHistoryPageTest, ReturningRestoresTheFilterOrderResultsAndPanel) {
    const ClientFilterData edited =
        initialOperatorCallHistoryFilterData(scheduler.now())
            .withValue("phone", ClientTextFilterValue("79001234567"))
            .withValue("dayTime",
                       ClientDayTimeRangeFilterValue(ClientTimeOfDayValue(540), ClientTimeOfDayValue(600)));
    {
        auto page = makePage();
        page->changeFilter(edited);
        searchAndAnswer(*page, {record(1, 9), record(2, 11)});
        page->toggleSortOrder();
        page->toggleFilters();
        EXPECT_TRUE(page->panel()->isHidden());
        EXPECT_TRUE(page->header()->props().highlightToggle);
    }
    auto page = makePage();
    EXPECT_EQ(page->filterData(), edited);
    EXPECT_FALSE(page->filtersExpanded());
    EXPECT_TRUE(page->panel()->isHidden());
    EXPECT_EQ(shownIds(*page), (QList<qint64>{1, 2}));
    EXPECT_EQ(page->controller().state().sortOrder, ClientOperatorCallHistorySortOrder::oldestFirst);
    EXPECT_TRUE(page->controller().state().hasSearched);
    EXPECT_EQ(page->controller().state().updatedAt, scheduler.now());
    EXPECT_EQ(page->header()->props().updatedAt, scheduler.now());
    EXPECT_EQ(repository->loadCount, 1);
}

TEST_F(ClientOperatorCallHistoryPageTest,
       AStoredFilterThatDoesNotConvertOpensWithTheWarningAndTheInitialFilter) {
    const ClientFilterData stored(
        {{"dateRange", ClientDateRangeFilterValue(DateTime::local(2025, 3, 1), std::nullopt)}});
    memory.write(ClientOperatorCallHistoryPage::pageId, QStringLiteral("filter"), stored);
    auto page = makePage();
    EXPECT_EQ(page->filterData(), stored);
    EXPECT_FALSE(page->warning()->isHidden());
    EXPECT_EQ(page->warning()->props().content, "Invalid Operator ListCalls filter: date_range.end_required");
    EXPECT_EQ(page->controller().state().filter.startedAt(), DateTime::local(2025, 3, 5));
    EXPECT_EQ(page->controller().state().filter.endedAt(), DateTime::local(2025, 3, 6));
}

TEST_F(ClientOperatorCallHistoryPageTest, ScopeOptionsAreSortedAndFollowANewDirectorySnapshot) {
    auto page = makePage();
    auto titles = [&] {
        QStringList list;
        for (const auto &option : page->scopeOptions().value("queues")) list.append(option.label());
        return list;
    };
    EXPECT_EQ(titles(), QStringList({"альфа", "Продажи"}));
    EXPECT_EQ(page->panel()->props().options.value("queues").size(), 2);
    searchAndAnswer(*page, {record(1, 9)});

    directory->publish(
        DirectorySnapshot::build({.queues = {DirectoryQueue{.id = "q1", .title = "Бета"}}}, 2));
    scheduler.flushMicrotasks();
    EXPECT_EQ(titles(), QStringList({"Бета"}));
    EXPECT_EQ(page->table()->props().rows.front()->scopeLabel(), "Бета");
    EXPECT_EQ(repository->loadCount, 1);
}

}  // namespace
}  // namespace vexo
