#include "client_supervisor/tasks/ui/client_supervisor_task_detail_page.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <algorithm>

#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "client_supervisor/ui/client_supervisor_breadcrumb_bar.h"
#include "client_supervisor/ui/client_supervisor_detail_action_bar.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/testing/fake_local_file_gateway.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/table/vexo_data_table.h"
#include "vexo_ui/table/vexo_data_table_parts.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Format = ClientSupervisorTaskAgentFileFormat;
using Status = SupervisorAgentStatus;
using Sort = ClientSupervisorTaskAgentSort;

const QString xlsxKey = QStringLiteral("client-supervisor-task-export-xlsx");
const QString csvKey = QStringLiteral("client-supervisor-task-export-csv");

VexoClientFailure unavailable() {
    return VexoClientFailure(
        QStringLiteral("supervisor.tasks.unavailable"), QStringLiteral("Сервер недоступен."),
        QStringLiteral("supervisor.tasks.list_agents"), QStringLiteral("supervisor_tasks"));
}

bool shown(const QWidget *widget, const QWidget *page) {
    return widget && widget->isVisibleTo(page);
}

// A saver that holds its answer until the test gives it.
class HeldSaver : public VexoLocalFileSaver {
public:
    async::Future<bool> saveFile(VexoLocalFileSaveRequest request) override {
        requests.append(std::move(request));
        answers.emplace_back();
        return answers.back().future();
    }
    QList<VexoLocalFileSaveRequest> requests;
    std::deque<async::Completer<bool>> answers;
};

class TaskDetailPageTest : public ::testing::Test {
protected:
    TaskDetailPageTest() {
        fixture.directory->publish(DirectorySnapshot::build(
            {.users = {DirectoryUser{.id = QStringLiteral("u-anna"), .name = QStringLiteral("Анна Петрова")},
                       DirectoryUser{.id = QStringLiteral("u-boris"), .name = QStringLiteral("Борис")}},
             .queues = {DirectoryQueue{.id = QStringLiteral("q-sales"), .title = QStringLiteral("Продажи")}}},
            1));
    }

    std::unique_ptr<ClientSupervisorTaskDetailPage> open(VexoLocalFileSaver *saver = nullptr) {
        auto page = std::make_unique<ClientSupervisorTaskDetailPage>(ClientSupervisorTaskDetailPage::Props{
            .queueId = QStringLiteral("q-sales"),
            .dependencies = fixture.dependencies(),
            .pageStateStore = &pageState,
            .snapshotCache = &cache,
            .onNavigate = [this](const ClientApplicationRoute &route) { navigated.append(route.toUri()); },
            .onEdit = [this] { ++edits; },
            .fileGateway = saver ? saver : &files,
            .onFailure = [this](const VexoClientFailure &f) { reported.append(f.code()); }});
        page->resize(1000, 600);
        page->show();
        scheduler.flushMicrotasks();
        return page;
    }
    void answer(VexoClientResult<SupervisorTaskAgentsSnapshot> result) {
        ASSERT_FALSE(fixture.tasks->agentLoads.empty());
        fixture.tasks->agentLoads.back().answer.complete(std::move(result));
        settle();
    }
    void settle() {
        scheduler.flushMicrotasks();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    SupervisorTaskAgentsSnapshot snapshot(QList<SupervisorTaskAgent> agents, bool active = true) {
        return SupervisorTaskAgentsSnapshot(QStringLiteral("q-sales"), std::move(agents), active,
                                            scheduler.now());
    }
    static QList<SupervisorTaskAgent> twoAgents() {
        return {SupervisorTaskAgent({.userId = QStringLiteral("u-anna"),
                                     .callSuccessful = 12,
                                     .durationTotal = 7507s,
                                     .priority = 3,
                                     .lastCall = DateTime::utc(2026, 3, 1, 8, 5),
                                     .status = Status::paused,
                                     .planSuccessfulCalls = 40}),
                SupervisorTaskAgent({.userId = QStringLiteral("u-boris"), .status = Status::active})};
    }
    template <class T = QWidget>
    static T *find(QWidget *page, const QString &key) {
        return page->findChild<T *>(key);
    }
    static detail::VexoDataTableBodyRow *findRow(QWidget *page, const QString &key) {
        for (auto *row : page->findChildren<detail::VexoDataTableBodyRow *>()) {
            if (row->rowKey() == key && row->isVisibleTo(page)) return row;
        }
        return nullptr;
    }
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
    static bool enabled(QWidget *page, const QString &key) {
        auto *button = find<VexoIconButton>(page, key);
        return button && button->isEnabled();
    }
    static bool ringed(QWidget *page, const QString &key) {
        return find<VexoProgressRing>(page, key + QStringLiteral("-progress")) != nullptr;
    }
    static QString exportErrorShown(QWidget *page) {
        auto *bar = find<VexoInfoBar>(page, QStringLiteral("client-supervisor-task-export-error"));
        return shown(bar, page) ? bar->props().content : QString();
    }
    void click(QWidget *page, const QString &key) {
        QWidget *widget = find(page, key);
        ASSERT_TRUE(widget) << key.toStdString();
        QTest::mouseClick(widget, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    async::FakeScheduler scheduler;
    SupervisorDependenciesFixture fixture{2};
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{scheduler};
    FakeLocalFileGateway files;
    QStringList navigated;
    QStringList reported;
    int edits = 0;
};

TEST_F(TaskDetailPageTest, ShowsTheAgentsWithTheirStatusStripsTextsAndTheTasksCounters) {
    auto page = open();
    EXPECT_TRUE(shown(find(page.get(), QStringLiteral("client-supervisor-task-loading")), page.get()));
    EXPECT_FALSE(enabled(page.get(), QStringLiteral("client-supervisor-task-edit")));
    answer(VexoClientSuccess(snapshot(twoAgents())));

    auto *anna = findRow(page.get(), QStringLiteral("client-supervisor-task-agent-u-anna"));
    auto *boris = findRow(page.get(), QStringLiteral("client-supervisor-task-agent-u-boris"));
    ASSERT_TRUE(anna && boris);
    // Active agents come first.
    EXPECT_LT(boris->y(), anna->y());
    EXPECT_EQ(cellTexts(anna), QStringLiteral("Анна Петрова|12|02:05:07|3|30.0|01.03.2026 09:05"));
    EXPECT_EQ(cellTexts(boris), QStringLiteral("Борис|0|00:00:00|0|—|—"));
    auto *strip = find(page.get(), QStringLiteral("client-supervisor-task-agent-activity-u-anna"));
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->width(), 4);
    EXPECT_EQ(strip->toolTip(), QStringLiteral("На паузе"));
    EXPECT_EQ(find(page.get(), QStringLiteral("client-supervisor-task-agent-activity-u-boris"))->toolTip(),
              QStringLiteral("Активен"));
    EXPECT_EQ(find<QLabel>(page.get(), QStringLiteral("client-supervisor-task-count"))->text(),
              QStringLiteral("Агентов: 2 · задача активна"));
    EXPECT_EQ(find(page.get(), QStringLiteral("client-supervisor-task-detail-header"))->height(), 34);
    EXPECT_TRUE(find(page.get(), QStringLiteral("client-supervisor-task-detail-background")));
    EXPECT_TRUE(find(page.get(), QStringLiteral("client-supervisor-task-detail-frame")));
    EXPECT_TRUE(find(page.get(), QStringLiteral("client-supervisor-task-action-bar")));

    auto *crumbs = page->findChild<ClientSupervisorBreadcrumbBar *>();
    ASSERT_TRUE(crumbs);
    ASSERT_EQ(crumbs->props().breadcrumbs.size(), 2u);
    EXPECT_EQ(crumbs->props().breadcrumbs[0].label, QStringLiteral("Задачи"));
    EXPECT_EQ(crumbs->props().breadcrumbs[0].route.toUri(), QStringLiteral("/app/supervisor/tasks"));
    EXPECT_EQ(crumbs->props().breadcrumbs[1].label, QStringLiteral("Продажи"));
    EXPECT_EQ(crumbs->props().breadcrumbs[1].route.toUri(),
              QStringLiteral("/app/supervisor/tasks/queue/q-sales"));

    click(page.get(), QStringLiteral("client-supervisor-task-edit"));
    EXPECT_EQ(edits, 1);
}

TEST_F(TaskDetailPageTest, HeaderClicksSortThenReverseThenReturnToTheDefaultOrder) {
    auto page = open();
    answer(VexoClientSuccess(snapshot(twoAgents())));
    const QString header = QStringLiteral("vexo-data-table-header-calls");
    click(page.get(), header);
    EXPECT_EQ(page->controller().state().sort, Sort::calls);
    EXPECT_TRUE(page->controller().state().ascending);
    click(page.get(), header);
    EXPECT_FALSE(page->controller().state().ascending);
    click(page.get(), header);
    EXPECT_EQ(page->controller().state().sort, Sort::defaultOrder);
    const auto memento = pageState.read(clientSupervisorTaskDetailMementoKey(QStringLiteral("q-sales")));
    ASSERT_TRUE(memento);
    EXPECT_EQ(memento->sort(), std::nullopt);
}

TEST_F(TaskDetailPageTest, AFailedRefreshWarnsOverTheRowsAndAFailedFirstLoadOffersARetry) {
    {
        auto page = open();
        answer(VexoClientFailureResult(unavailable()));
        EXPECT_TRUE(shown(find(page.get(), QStringLiteral("client-supervisor-task-error")), page.get()));
        EXPECT_FALSE(shown(find(page.get(), QStringLiteral("client-supervisor-task-warning")), page.get()));
        click(page.get(), QStringLiteral("client-supervisor-task-error-retry"));
        EXPECT_EQ(fixture.tasks->agentLoads.size(), 2u);
        answer(VexoClientSuccess(snapshot({}, false)));
        EXPECT_EQ(find<QLabel>(page.get(), QStringLiteral("client-supervisor-task-empty"))->text(),
                  QStringLiteral("В задаче нет агентов"));
        EXPECT_TRUE(shown(find(page.get(), QStringLiteral("client-supervisor-task-empty")), page.get()));
        EXPECT_EQ(find<QLabel>(page.get(), QStringLiteral("client-supervisor-task-count"))->text(),
                  QStringLiteral("Агентов: 0 · задача неактивна"));
        EXPECT_FALSE(enabled(page.get(), xlsxKey));
        EXPECT_FALSE(enabled(page.get(), csvKey));
    }
    auto page = open();
    answer(VexoClientSuccess(snapshot(twoAgents())));
    page->controller().refresh().ignore();
    answer(VexoClientFailureResult(unavailable()));
    EXPECT_TRUE(shown(find(page.get(), QStringLiteral("client-supervisor-task-warning")), page.get()));
    EXPECT_TRUE(findRow(page.get(), QStringLiteral("client-supervisor-task-agent-u-anna")));
    EXPECT_EQ(reported.size(), 2);
}

TEST_F(TaskDetailPageTest, AnExportDisablesBothButtonsRingsOnTheRunningOneAndSavesTheFile) {
    HeldSaver saver;
    auto page = open(&saver);
    EXPECT_FALSE(enabled(page.get(), xlsxKey));  // while loading
    answer(VexoClientSuccess(snapshot(twoAgents())));
    EXPECT_TRUE(enabled(page.get(), xlsxKey));
    EXPECT_TRUE(enabled(page.get(), csvKey));

    click(page.get(), xlsxKey);
    EXPECT_EQ(page->exportingFormat(), Format::xlsx);
    EXPECT_FALSE(enabled(page.get(), xlsxKey));
    EXPECT_FALSE(enabled(page.get(), csvKey));
    EXPECT_TRUE(ringed(page.get(), xlsxKey));
    EXPECT_FALSE(ringed(page.get(), csvKey));
    settle();
    ASSERT_EQ(saver.requests.size(), 1);
    const VexoLocalFileSaveRequest &request = saver.requests[0];
    EXPECT_EQ(request.dialogTitle(), QStringLiteral("Экспорт агентов задачи"));
    EXPECT_EQ(request.fileName(), QStringLiteral("agent_list.xlsx"));
    EXPECT_EQ(request.allowedExtensions(), QStringList{"xlsx"});
    EXPECT_TRUE(request.bytes().startsWith("PK"));
    EXPECT_FALSE(enabled(page.get(), csvKey));  // still, while the dialog is open

    saver.answers.back().complete(true);
    settle();
    EXPECT_EQ(page->exportingFormat(), std::nullopt);
    EXPECT_TRUE(enabled(page.get(), csvKey));
    EXPECT_FALSE(ringed(page.get(), xlsxKey));
    EXPECT_EQ(exportErrorShown(page.get()), QString());
}

TEST_F(TaskDetailPageTest, ACancelledDialogIsQuietAndAFailedSaveShowsItsMessageUntilClosed) {
    auto page = open();
    answer(VexoClientSuccess(snapshot(twoAgents())));
    files.answerSave(false);
    page->exportAgents(Format::csv).ignore();
    settle();
    ASSERT_EQ(files.saveRequests().size(), 1);
    EXPECT_EQ(files.saveRequests()[0].allowedExtensions(), QStringList{"csv"});
    EXPECT_EQ(exportErrorShown(page.get()), QString());
    EXPECT_EQ(page->exportingFormat(), std::nullopt);

    files.failSaveWith(VexoLocalFileFailureKind::saveFailed);
    page->exportAgents(Format::csv).ignore();
    settle();
    EXPECT_EQ(exportErrorShown(page.get()), QStringLiteral("Не удалось сохранить выбранный файл."));
    auto *bar = find<VexoInfoBar>(page.get(), QStringLiteral("client-supervisor-task-export-error"));
    EXPECT_EQ(bar->props().title, QStringLiteral("Не удалось сохранить список агентов"));
    ASSERT_TRUE(bar->closeButton());
    QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(exportErrorShown(page.get()), QString());
}

TEST_F(TaskDetailPageTest, APageClosedWhileTheFileIsEncodedOpensNoDialog) {
    auto page = open();
    answer(VexoClientSuccess(snapshot(twoAgents())));
    auto exporting = page->exportAgents(Format::xlsx);
    page.reset();
    settle();
    EXPECT_TRUE(files.saveRequests().isEmpty());
}

}  // namespace
}  // namespace vexo
