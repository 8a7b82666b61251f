#include "client_supervisor/tasks/ui/client_supervisor_tasks_list_page.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <algorithm>

#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/table/vexo_data_table.h"
#include "vexo_ui/table/vexo_data_table_parts.h"
#include "vexo_ui/testing/render.h"

namespace vexo {
namespace {

using Strategy = SupervisorTaskStrategy;

VexoClientFailure unavailable() {
    return VexoClientFailure(QStringLiteral("supervisor.tasks.unavailable"),
                             QStringLiteral("Сервер недоступен."), QStringLiteral("supervisor.tasks.list"),
                             QStringLiteral("supervisor_tasks"));
}

// Visible within the page, whatever the window says.
bool shown(const QWidget *widget, const QWidget *page) {
    return widget && widget->isVisibleTo(page);
}

class TasksListPageTest : public ::testing::Test {
protected:
    TasksListPageTest() {
        fixture.directory->publish(
            DirectorySnapshot::build({.queues = {DirectoryQueue{.id = QStringLiteral("q-sales"),
                                                                .title = QStringLiteral("Продажи"),
                                                                .extension = QStringLiteral("7001")},
                                                 DirectoryQueue{.id = QStringLiteral("q-help"),
                                                                .title = QStringLiteral("Поддержка")}}},
                                     1));
    }

    std::unique_ptr<ClientSupervisorTasksListPage> open(QSize size = {900, 500}) {
        auto page = std::make_unique<ClientSupervisorTasksListPage>(ClientSupervisorTasksListPage::Props{
            .dependencies = fixture.dependencies(),
            .pageStateStore = &pageState,
            .snapshotCache = &cache,
            .onOpenTask = [this](const QString &id) { opened.append(id); },
            .onFailure = [this](const VexoClientFailure &f) { reported.append(f.code()); }});
        page->resize(size);
        page->show();
        scheduler.flushMicrotasks();
        return page;
    }
    void answer(VexoClientResult<SupervisorTasksSnapshot> result) {
        ASSERT_FALSE(fixture.tasks->taskLoads.empty());
        fixture.tasks->taskLoads.back().complete(std::move(result));
        scheduler.flushMicrotasks();
        QCoreApplication::processEvents();
    }
    SupervisorTasksSnapshot snapshot(QList<SupervisorTaskSummary> tasks) {
        return SupervisorTasksSnapshot(std::move(tasks), scheduler.now());
    }
    QList<SupervisorTaskSummary> twoTasks() {
        return {SupervisorTaskSummary({.queueId = QStringLiteral("q-sales"),
                                       .agentsTotal = 4,
                                       .agentsActive = 2,
                                       .agentsPaused = 1,
                                       .agentsPlanCompleted = 1,
                                       .strategy = Strategy::priority}),
                SupervisorTaskSummary({.queueId = QStringLiteral("q-new")})};
    }
    template <class T = QWidget>
    static T *find(QWidget *page, const QString &key) {
        return page->findChild<T *>(key);
    }
    // The bound row whose key is `key` (rows are pooled widgets named by their slot).
    static detail::VexoDataTableBodyRow *findRow(QWidget *page, const QString &key) {
        for (auto *row : page->findChildren<detail::VexoDataTableBodyRow *>()) {
            if (row->rowKey() == key && row->isVisibleTo(page)) return row;
        }
        return nullptr;
    }
    // What the pointer and assistive tools meet of a row.
    static QWidget *surfaceOf(detail::VexoDataTableBodyRow *row) {
        QWidget *surface =
            row->findChild<QWidget *>(QStringLiteral("vexo-data-table-row-surface-%1").arg(row->index()));
        return surface ? surface : row;
    }
    // The texts of the row's cells, left to right.
    static QString cellTexts(QWidget *row) {
        auto cells = row->findChildren<VexoDataTableTextCell *>();
        std::sort(cells.begin(), cells.end(), [row](QWidget *a, QWidget *b) {
            return a->mapTo(row, QPoint()).x() < b->mapTo(row, QPoint()).x();
        });
        QStringList texts;
        for (auto *cell : cells) {
            if (cell->isVisibleTo(row)) texts.append(cell->props().text);
        }
        return texts.join(QLatin1Char('|'));
    }
    static void type(VexoTextInput *input, const QString &text) {
        auto *editor = qobject_cast<QLineEdit *>(input->editor());
        ASSERT_TRUE(editor);
        editor->setText(text);
        QCoreApplication::processEvents();
    }
    static QString emptyText(QWidget *page) {
        auto *label = find<QLabel>(page, QStringLiteral("client-supervisor-tasks-empty"));
        return shown(label, page) ? label->text() : QString();
    }

    async::FakeScheduler scheduler;
    SupervisorDependenciesFixture fixture{2};
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{scheduler};
    QStringList opened;
    QStringList reported;
};

TEST_F(TasksListPageTest, TheRowsShowTheirCellsKeysAndCountAfterTheRingOfTheFirstLoad) {
    auto page = open();
    EXPECT_TRUE(shown(find(page.get(), QStringLiteral("client-supervisor-tasks-loading")), page.get()));
    EXPECT_TRUE(shown(find(page.get(), QStringLiteral("client-supervisor-tasks-progress")), page.get()));
    answer(VexoClientSuccess(snapshot(twoTasks())));

    EXPECT_FALSE(shown(find(page.get(), QStringLiteral("client-supervisor-tasks-progress")), page.get()));
    auto *table = find<VexoDataTable>(page.get(), QStringLiteral("client-supervisor-tasks-table"));
    ASSERT_TRUE(shown(table, page.get()));
    auto *sales = findRow(page.get(), QStringLiteral("client-supervisor-task-q-sales"));
    auto *unknown = findRow(page.get(), QStringLiteral("client-supervisor-task-q-new"));
    ASSERT_TRUE(sales && unknown);
    EXPECT_EQ(surfaceOf(sales)->accessibleName(), QStringLiteral("Открыть задачу Продажи"));
    EXPECT_EQ(cellTexts(sales), QStringLiteral("Продажи|По приоритету|7001|25.0|2|1|1"));
    EXPECT_EQ(cellTexts(unknown), QStringLiteral("q-new|Не определена|—|—|0|0|0"));
    EXPECT_EQ(find<QLabel>(page.get(), QStringLiteral("client-supervisor-tasks-count"))->text(),
              QStringLiteral("Задач: 2"));
    EXPECT_EQ(find<QLabel>(page.get(), QStringLiteral("client-supervisor-tasks-title"))->text(),
              QStringLiteral("Задачи"));
    auto *search = find<VexoTextInput>(page.get(), QStringLiteral("client-supervisor-tasks-search"));
    EXPECT_EQ(search->width(), 280);
    EXPECT_EQ(search->props().placeholder, QStringLiteral("Поиск по задаче или номеру"));
    EXPECT_EQ(search->props().semanticLabel, QStringLiteral("Поиск задач"));
    auto *percent = find<detail::VexoDataTableHeaderCell>(
        page.get(), QStringLiteral("vexo-data-table-header-planCompleted"));
    ASSERT_TRUE(percent);
    EXPECT_EQ(percent->props().column.tooltipText(), QStringLiteral("План %"));
    EXPECT_EQ(percent->props().column.groupTitle, QStringLiteral("Агенты"));
}

TEST_F(TasksListPageTest, HeaderClicksSortThroughTheControllerAndTypingSearches) {
    auto page = open();
    answer(VexoClientSuccess(snapshot(twoTasks())));
    auto *active = find(page.get(), QStringLiteral("vexo-data-table-header-active"));
    ASSERT_TRUE(active);
    QTest::mouseClick(active, Qt::LeftButton);
    EXPECT_EQ(page->controller().state().sort, ClientSupervisorTaskSort::active);
    EXPECT_TRUE(page->controller().state().ascending);
    QTest::mouseClick(find(page.get(), QStringLiteral("vexo-data-table-header-active")), Qt::LeftButton);
    EXPECT_FALSE(page->controller().state().ascending);

    auto *search = find<VexoTextInput>(page.get(), QStringLiteral("client-supervisor-tasks-search"));
    type(search, QStringLiteral(" 700"));
    EXPECT_EQ(page->controller().state().search, QStringLiteral(" 700"));
    EXPECT_EQ(page->controller().state().rows.size(), 1);
    EXPECT_EQ(find<QLabel>(page.get(), QStringLiteral("client-supervisor-tasks-count"))->text(),
              QStringLiteral("Задач: 1"));
    type(search, QStringLiteral("нет такой"));
    EXPECT_EQ(emptyText(page.get()), QStringLiteral("Нет совпадений"));
}

TEST_F(TasksListPageTest, OpeningARowAndLeavingThePageKeepTheLiveOffsetWhichTheNextPageRestores) {
    QList<SupervisorTaskSummary> many;
    for (int i = 0; i < 40; ++i)
        many.append(
            SupervisorTaskSummary({.queueId = QStringLiteral("q-%1").arg(i, 2, 10, QLatin1Char('0'))}));
    {
        auto page = open();
        answer(VexoClientSuccess(snapshot(many)));
        page->controller().setSearch(QStringLiteral("q-"));
        page->verticalController().jumpTo(120);
        QCoreApplication::processEvents();
        auto *row = findRow(page.get(), QStringLiteral("client-supervisor-task-q-05"));
        ASSERT_TRUE(row);
        QTest::mouseClick(surfaceOf(row), Qt::LeftButton);
        EXPECT_EQ(opened, QStringList{QStringLiteral("q-05")});
        const auto memento = pageState.read(clientSupervisorTasksListMementoKey());
        ASSERT_TRUE(memento);
        EXPECT_EQ(memento->scrollOffset(), 120);
        page->verticalController().jumpTo(200);
    }
    const auto left = pageState.read(clientSupervisorTasksListMementoKey());
    ASSERT_TRUE(left);
    EXPECT_EQ(*left, ClientSupervisorPageMemento(QStringLiteral("q-"), QStringLiteral("title:asc"), 200));

    // Within the cache's lifetime the rows are there at once, at the offset left.
    auto again = open();
    EXPECT_EQ(find<VexoTextInput>(again.get(), QStringLiteral("client-supervisor-tasks-search"))
                  ->controller()
                  .text(),
              QStringLiteral("q-"));
    EXPECT_TRUE(shown(find(again.get(), QStringLiteral("client-supervisor-tasks-table")), again.get()));
    EXPECT_TRUE(shown(find(again.get(), QStringLiteral("client-supervisor-tasks-progress")), again.get()));
    EXPECT_EQ(again->verticalController().offset(), 200);
}

TEST_F(TasksListPageTest, AFailedFirstLoadShowsTheErrorViewWhoseButtonLoadsAgain) {
    auto page = open();
    answer(VexoClientFailureResult(unavailable()));
    auto *error = find(page.get(), QStringLiteral("client-supervisor-tasks-error"));
    ASSERT_TRUE(shown(error, page.get()));
    EXPECT_EQ(find<QLabel>(page.get(), QStringLiteral("client-supervisor-tasks-error-message"))->text(),
              QStringLiteral("Не удалось загрузить задачи"));
    EXPECT_FALSE(shown(find(page.get(), QStringLiteral("client-supervisor-tasks-warning")), page.get()));
    EXPECT_EQ(reported, QStringList{QStringLiteral("supervisor.tasks.unavailable")});

    auto *retry = find<VexoButton>(page.get(), QStringLiteral("client-supervisor-tasks-error-retry"));
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->props().text, QStringLiteral("Повторить"));
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_EQ(fixture.tasks->taskLoads.size(), 2u);
    EXPECT_TRUE(shown(find(page.get(), QStringLiteral("client-supervisor-tasks-loading")), page.get()));
}

TEST_F(TasksListPageTest, AFailedRefreshWarnsAboveTheHeldRowsAndAboveASearchThatMatchesNone) {
    auto page = open();
    answer(VexoClientSuccess(snapshot(twoTasks())));
    page->controller().refresh().ignore();
    answer(VexoClientFailureResult(unavailable()));

    auto *warning = find<VexoInfoBar>(page.get(), QStringLiteral("client-supervisor-tasks-warning"));
    ASSERT_TRUE(shown(warning, page.get()));
    EXPECT_EQ(warning->props().title, QStringLiteral("Не удалось обновить задачи"));
    EXPECT_EQ(find<QLabel>(page.get(), QStringLiteral("client-supervisor-tasks-warning-message"))->text(),
              QStringLiteral("Показан последний сохранённый снимок."));
    EXPECT_TRUE(shown(find(page.get(), QStringLiteral("client-supervisor-tasks-table")), page.get()));

    page->controller().setSearch(QStringLiteral("нет такой"));
    QCoreApplication::processEvents();
    EXPECT_EQ(emptyText(page.get()), QStringLiteral("Нет совпадений"));
    EXPECT_TRUE(shown(warning, page.get()));
    EXPECT_FALSE(shown(find(page.get(), QStringLiteral("client-supervisor-tasks-error")), page.get()));

    QTest::mouseClick(find(page.get(), QStringLiteral("client-supervisor-tasks-warning-retry")),
                      Qt::LeftButton);
    EXPECT_EQ(fixture.tasks->taskLoads.size(), 3u);
    EXPECT_FALSE(shown(warning, page.get()));
    EXPECT_EQ(reported.size(), 1);
}

TEST_F(TasksListPageTest, ThirtyTasksSortedByPlanDescendingAndFiltered) {
    const char *names[] = {"Продажи", "Поддержка", "Возвраты", "Доставка", "VIP-линия", "Опросы"};
    QList<DirectoryQueue> queues;
    QList<SupervisorTaskSummary> tasks;
    for (int i = 0; i < 30; ++i) {
        const QString id = QStringLiteral("queue-%1").arg(i, 2, 10, QLatin1Char('0'));
        if (i % 7 != 3)
            queues.append(DirectoryQueue{
                .id = id,
                .title = QString::fromUtf8(names[i % 6]) + QStringLiteral(" — смена %1").arg(i + 1),
                .extension = i % 5 == 0 ? std::nullopt : std::optional(QString::number(7000 + i))});
        const int total = i % 9 == 0 ? 0 : 4 + i % 11;
        tasks.append(SupervisorTaskSummary({.queueId = id,
                                            .agentsTotal = total,
                                            .agentsActive = total / 2,
                                            .agentsPaused = total / 4,
                                            .agentsPlanCompleted = total ? (i * 3) % (total + 1) : 0,
                                            .strategy = static_cast<Strategy>(i % 9)}));
    }
    fixture.directory->publish(DirectorySnapshot::build({.queues = queues}, 2));
    auto page = open({1000, 640});
    answer(VexoClientSuccess(snapshot(tasks)));
    page->controller().refresh().ignore();
    answer(VexoClientFailureResult(unavailable()));
    page->controller().setSort(ClientSupervisorTaskSort::planCompleted);
    page->controller().setSort(ClientSupervisorTaskSort::planCompleted);
    page->controller().setSearch(QStringLiteral("queue-"));
    QCoreApplication::processEvents();

    const auto &rows = page->controller().state().rows;
    ASSERT_EQ(rows.size(), 30);
    for (int i = 1; i < rows.size(); ++i)
        EXPECT_GE(rows[i - 1].summary().agentsPlanCompleted(), rows[i].summary().agentsPlanCompleted());
    const QImage image = testing::renderWidget(page.get());
    EXPECT_EQ(image.size(), QSize(1000, 640));
    if (!qEnvironmentVariableIsEmpty("VEXO_TRIAL_PNG")) image.save(qEnvironmentVariable("VEXO_TRIAL_PNG"));
}

}  // namespace
}  // namespace vexo
