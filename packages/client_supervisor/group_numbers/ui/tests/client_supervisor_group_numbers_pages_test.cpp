#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "client_supervisor/group_numbers/ui/client_supervisor_group_number_detail_page.h"
#include "client_supervisor/group_numbers/ui/client_supervisor_group_numbers_list_page.h"
#include "client_supervisor/group_numbers/ui/client_supervisor_group_numbers_page.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "client_supervisor/ui/client_supervisor_detail_task_link.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/testing/fake_local_file_gateway.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_segmented_indicator.h"
#include "vexo_ui/table/vexo_data_table.h"
#include "vexo_ui/table/vexo_data_table_parts.h"
#include "vexo_ui/testing/render.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Status = SupervisorAgentStatus;
using Format = GroupNumberAgentExportFormat;

VexoClientFailure unavailable() {
    return VexoClientFailure(
        QStringLiteral("supervisor.group_numbers.unavailable"), QStringLiteral("Сервер недоступен."),
        QStringLiteral("supervisor.group_numbers.list_groups"), QStringLiteral("supervisor_group_numbers"));
}

bool shown(const QWidget *widget, const QWidget *page) {
    return widget && widget->isVisibleTo(page);
}

template <class T = QWidget>
T *find(QWidget *page, const QString &key) {
    return page->findChild<T *>(key);
}

detail::VexoDataTableBodyRow *findRow(QWidget *page, const QString &key) {
    for (auto *row : page->findChildren<detail::VexoDataTableBodyRow *>()) {
        if (row->rowKey() == key && row->isVisibleTo(page)) return row;
    }
    return nullptr;
}

QWidget *surfaceOf(detail::VexoDataTableBodyRow *row) {
    QWidget *surface =
        row->findChild<QWidget *>(QStringLiteral("vexo-data-table-row-surface-%1").arg(row->index()));
    return surface ? surface : row;
}

// The rows shown, top to bottom, by key.
QStringList shownRows(QWidget *page, const QString &prefix) {
    auto rows = page->findChildren<detail::VexoDataTableBodyRow *>();
    std::sort(rows.begin(), rows.end(), [](auto *a, auto *b) { return a->index() < b->index(); });
    QStringList keys;
    for (auto *row : rows) {
        if (row->isVisibleTo(page) && row->rowKey().startsWith(prefix))
            keys.append(row->rowKey().mid(prefix.size()));
    }
    return keys;
}

class GroupNumberPagesTest : public ::testing::Test {
protected:
    GroupNumberPagesTest() {
        fixture.directory->publish(DirectorySnapshot::build(
            {.users = {DirectoryUser{.id = QStringLiteral("u-anna"), .name = QStringLiteral("Анна Иванова")},
                       DirectoryUser{.id = QStringLiteral("u-boris"), .name = QStringLiteral("Борис Петров")},
                       DirectoryUser{.id = QStringLiteral("u-vera"),
                                     .name = QStringLiteral("Вера Сидорова")}},
             .queues = {DirectoryQueue{.id = QStringLiteral("q-sales"),
                                       .title = QStringLiteral("Продажи"),
                                       .extension = QStringLiteral("7001")},
                        DirectoryQueue{.id = QStringLiteral("q-odd"), .title = QStringLiteral("../a:b\\c")}}},
            1));
    }

    std::unique_ptr<ClientSupervisorGroupNumbersPage> section(const ClientSupervisorRoute &route,
                                                              QSize size = {1000, 600}) {
        auto page =
            std::make_unique<ClientSupervisorGroupNumbersPage>(ClientSupervisorGroupNumbersPage::Props{
                .route = route,
                .dependencies = fixture.dependencies(),
                .store = &store,
                .cache = &cache,
                .onNavigate =
                    [this](const ClientApplicationRoute &route) { navigated.append(route.toUri()); },
                .localFiles = [this]() -> VexoLocalFileSaver & { return files; },
                .onFailure = [this](const VexoClientFailure &f) { reported.append(f.code()); }});
        page->resize(size);
        page->show();
        settle();
        return page;
    }
    std::unique_ptr<ClientSupervisorGroupNumbersPage> detailOf(const QString &queueId,
                                                               QSize size = {1100, 640}) {
        return section(ClientSupervisorRoute::groupNumberDetail(queueId), size);
    }
    static ClientSupervisorGroupNumberDetailPage *detailPage(ClientSupervisorGroupNumbersPage *page) {
        return qobject_cast<ClientSupervisorGroupNumberDetailPage *>(page->content());
    }
    // The rings animate on the scheduler: it never goes idle, so what is due now runs a few turns.
    void settle() {
        for (int turn = 0; turn < 8; ++turn) {
            scheduler.flushMicrotasks();
            scheduler.advance(0ms);
            QCoreApplication::processEvents();
        }
    }
    SupervisorGroupNumbersSnapshot groups(QList<SupervisorGroupNumberSummary> list) {
        return SupervisorGroupNumbersSnapshot(std::move(list), scheduler.now());
    }
    SupervisorGroupNumbersSnapshot salesAndOdd() {
        return groups(
            {SupervisorGroupNumberSummary({.queueId = QStringLiteral("q-sales"),
                                           .agentsTotal = 3,
                                           .agentsPaused = 1,
                                           .agentsActive = 1,
                                           .agentsPlanCompleted = 2,
                                           .callsReceived = 40,
                                           .callsLost = -2,
                                           .callsSuccessful = 20,
                                           .callsTransferred = 4}),
             SupervisorGroupNumberSummary({.queueId = QStringLiteral("q-odd"), .callsSuccessful = 4}),
             SupervisorGroupNumberSummary(
                 {.queueId = QStringLiteral("q-night"), .extension = QStringLiteral("5099")})});
    }
    void answerGroups(VexoClientResult<SupervisorGroupNumbersSnapshot> result) {
        ASSERT_FALSE(fixture.groupNumbers->groupLoads.empty());
        fixture.groupNumbers->groupLoads.back().complete(std::move(result));
        settle();
    }
    void answerAgents(const QString &queueId, QList<SupervisorCampaignAgent> agents) {
        ASSERT_FALSE(fixture.groupNumbers->agentLoads.empty());
        fixture.groupNumbers->agentLoads.back().answer.complete(VexoClientSuccess(
            SupervisorGroupNumberAgentsSnapshot(queueId, true, std::move(agents), scheduler.now())));
        settle();
    }
    static QList<SupervisorCampaignAgent> threeAgents() {
        return {SupervisorCampaignAgent({.userId = QStringLiteral("u-vera"),
                                         .status = Status::offline,
                                         .callsSuccessful = 2,
                                         .durationTotal = 90s}),
                SupervisorCampaignAgent(
                    {.userId = QStringLiteral("u-boris"), .status = Status::paused, .callsSuccessful = 8}),
                SupervisorCampaignAgent({.userId = QStringLiteral("u-anna"),
                                         .status = Status::active,
                                         .callsSuccessful = 10,
                                         .callsCanceled = 1,
                                         .durationP90 = 30s})};
    }
    // A detail with both parts in.
    std::unique_ptr<ClientSupervisorGroupNumbersPage> loadedDetail(const QString &queueId,
                                                                   QList<SupervisorCampaignAgent> agents) {
        auto page = detailOf(queueId);
        answerGroups(VexoClientSuccess(salesAndOdd()));
        answerAgents(queueId, std::move(agents));
        return page;
    }
    static VexoIconButton *exportButton(QWidget *page, Format format) {
        return find<VexoIconButton>(page, format == Format::csv
                                              ? QStringLiteral("client-supervisor-group-number-export-csv")
                                              : QStringLiteral("client-supervisor-group-number-export-xlsx"));
    }
    static bool enabled(VexoIconButton *button) {
        return button && static_cast<bool>(button->props().onPressed);
    }

    async::FakeScheduler scheduler;
    SupervisorDependenciesFixture fixture{3};
    MemoryClientPageStateStore store;
    ClientPageSnapshotCache cache{scheduler};
    FakeLocalFileGateway files;
    QStringList navigated;
    QStringList reported;
};

TEST_F(GroupNumberPagesTest, TheSectionPicksTheScreenByRouteAndAnotherIdGetsANewPage) {
    auto page = section(ClientSupervisorRoute::root(QStringLiteral("group-numbers")));
    EXPECT_TRUE(qobject_cast<ClientSupervisorGroupNumbersListPage *>(page->content()));

    page->setRoute(ClientSupervisorRoute::groupNumberDetail(QStringLiteral("q-sales")));
    QWidget *first = page->content();
    ASSERT_TRUE(detailPage(page.get()));
    EXPECT_EQ(first->objectName(), QStringLiteral("client-supervisor-group-number-detail-q-sales"));
    page->setRoute(ClientSupervisorRoute::groupNumberDetail(QStringLiteral("q-sales")));
    EXPECT_EQ(page->content(), first);
    page->setRoute(ClientSupervisorRoute::groupNumberDetail(QStringLiteral("q-odd")));
    EXPECT_EQ(page->content()->objectName(), QStringLiteral("client-supervisor-group-number-detail-q-odd"));

    page->setRoute(ClientSupervisorRoute::create(QStringLiteral("group-numbers")));
    EXPECT_FALSE(detailPage(page.get()));
    EXPECT_FALSE(qobject_cast<ClientSupervisorGroupNumbersListPage *>(page->content()));
}

TEST_F(GroupNumberPagesTest, TheListShowsItsRowsAndADoubleClickOpensTheDetailOnce) {
    auto page = section(ClientSupervisorRoute::root(QStringLiteral("group-numbers")));
    EXPECT_TRUE(
        shown(find(page.get(), QStringLiteral("client-supervisor-group-numbers-loading")), page.get()));
    answerGroups(VexoClientSuccess(salesAndOdd()));

    EXPECT_EQ(shownRows(page.get(), QStringLiteral("client-supervisor-group-number-")),
              QStringList({QStringLiteral("q-odd"), QStringLiteral("q-night"), QStringLiteral("q-sales")}));
    auto *night = findRow(page.get(), QStringLiteral("client-supervisor-group-number-q-night"));
    ASSERT_TRUE(night);
    EXPECT_EQ(surfaceOf(night)->accessibleName(), QStringLiteral("Открыть групповой номер q-night"));
    auto *title = night->findChild<VexoDataTableTextCell *>();
    ASSERT_TRUE(title);
    EXPECT_EQ(title->props().tooltip, QStringLiteral("q-night. Нет данных в справочнике"));
    EXPECT_EQ(find<QLabel>(page.get(), QStringLiteral("client-supervisor-group-numbers-count"))->text(),
              QStringLiteral("Групповых номеров: 3"));
    auto *plan =
        find<detail::VexoDataTableHeaderCell>(page.get(), QStringLiteral("vexo-data-table-header-plan"));
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->props().column.tooltipText(), QStringLiteral("План %"));

    // Both clicks of a double click reach the row before the detail replaces the list.
    QWidget *sales = surfaceOf(findRow(page.get(), QStringLiteral("client-supervisor-group-number-q-sales")));
    QTest::mouseClick(sales, Qt::LeftButton);
    QTest::mouseClick(sales, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(navigated, QStringList{QStringLiteral("/app/supervisor/group-numbers/group/q-sales")});
}

TEST_F(GroupNumberPagesTest, TheListWarnsAboveHeldRowsAndShowsTheErrorViewWithout) {
    auto page = section(ClientSupervisorRoute::root(QStringLiteral("group-numbers")));
    answerGroups(VexoClientFailureResult(unavailable()));
    EXPECT_TRUE(shown(find(page.get(), QStringLiteral("client-supervisor-group-numbers-error")), page.get()));
    EXPECT_EQ(
        find<QLabel>(page.get(), QStringLiteral("client-supervisor-group-numbers-error-message"))->text(),
        QStringLiteral("Не удалось загрузить групповые номера"));
    QTest::mouseClick(find(page.get(), QStringLiteral("client-supervisor-group-numbers-error-retry")),
                      Qt::LeftButton);
    answerGroups(VexoClientSuccess(salesAndOdd()));

    auto &list = qobject_cast<ClientSupervisorGroupNumbersListPage *>(page->content())->controller();
    list.refresh().ignore();
    answerGroups(VexoClientFailureResult(unavailable()));
    auto *warning = find<VexoInfoBar>(page.get(), QStringLiteral("client-supervisor-group-numbers-warning"));
    ASSERT_TRUE(shown(warning, page.get()));
    EXPECT_EQ(warning->props().title, QStringLiteral("Не удалось обновить групповые номера"));
    list.setSearch(QStringLiteral("нет такой"));
    QCoreApplication::processEvents();
    auto *empty = find<QLabel>(page.get(), QStringLiteral("client-supervisor-group-numbers-empty"));
    ASSERT_TRUE(shown(empty, page.get()));
    EXPECT_EQ(empty->text(), QStringLiteral("Нет совпадений"));
    EXPECT_EQ(find<QLabel>(page.get(), QStringLiteral("client-supervisor-group-numbers-count"))->text(),
              QStringLiteral("Групповых номеров: 0"));
    EXPECT_EQ(reported.size(), 2);
}

TEST_F(GroupNumberPagesTest, TheDetailShowsItsAgentsCountersAndTaskLink) {
    auto page = loadedDetail(QStringLiteral("q-sales"), threeAgents());
    EXPECT_EQ(shownRows(page.get(), QStringLiteral("client-supervisor-group-number-agent-")),
              QStringList({QStringLiteral("u-anna"), QStringLiteral("u-boris"), QStringLiteral("u-vera")}));
    auto *link = find<ClientSupervisorDetailTaskLink>(
        page.get(), QStringLiteral("client-supervisor-group-number-task-link"));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->props().label, QStringLiteral("Продажи"));
    EXPECT_EQ(link->toolTip(), QStringLiteral("Открыть задачу Продажи"));
    EXPECT_EQ(
        find(page.get(), QStringLiteral("client-supervisor-group-number-task-link-cursor"))->cursor().shape(),
        Qt::PointingHandCursor);
    auto *calls = find<VexoSegmentedIndicator>(
        page.get(), QStringLiteral("client-supervisor-group-number-calls-indicator"));
    ASSERT_TRUE(calls);
    ASSERT_EQ(calls->props().segments.size(), 3u);
    EXPECT_EQ(calls->props().segments[0].value, 40);
    EXPECT_EQ(calls->props().segments[2].value, 0);  // a negative count shows as 0
    auto *agents = find<VexoSegmentedIndicator>(
        page.get(), QStringLiteral("client-supervisor-group-number-agents-indicator"));
    EXPECT_EQ(agents->props().segments[2].value, 1);
    EXPECT_EQ(agents->props().emptyText, QStringLiteral("Нет данных"));

    QTest::mouseClick(link, Qt::LeftButton);
    QTest::mouseClick(find(page.get(), QStringLiteral("client-supervisor-breadcrumb-0")), Qt::LeftButton);
    EXPECT_EQ(navigated, QStringList({QStringLiteral("/app/supervisor/tasks/queue/q-sales"),
                                      QStringLiteral("/app/supervisor/group-numbers")}));

    // A failed refresh of the group numbers warns above the agents, which stay.
    detailPage(page.get())->controller().refresh().ignore();
    answerGroups(VexoClientFailureResult(unavailable()));
    answerAgents(QStringLiteral("q-sales"), threeAgents());
    auto *warning =
        find<VexoInfoBar>(page.get(), QStringLiteral("client-supervisor-group-number-groups-warning"));
    ASSERT_TRUE(shown(warning, page.get()));
    EXPECT_EQ(
        find<QLabel>(page.get(), QStringLiteral("client-supervisor-group-number-groups-warning-message"))
            ->text(),
        QStringLiteral("Список агентов загружен независимо от сводных показателей."));
    EXPECT_TRUE(
        shown(find(page.get(), QStringLiteral("client-supervisor-group-number-agents-table")), page.get()));
}

TEST_F(GroupNumberPagesTest, AGroupUnknownToTheDirectoryLinksToNoTask) {
    auto page = loadedDetail(QStringLiteral("q-night"), {});
    auto *link = find<ClientSupervisorDetailTaskLink>(
        page.get(), QStringLiteral("client-supervisor-group-number-task-link"));
    EXPECT_EQ(link->props().label, QStringLiteral("5099"));
    EXPECT_EQ(link->toolTip(), QStringLiteral("Связанная задача недоступна в справочнике"));
    EXPECT_EQ(
        find(page.get(), QStringLiteral("client-supervisor-group-number-task-link-cursor"))->cursor().shape(),
        Qt::ArrowCursor);
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_TRUE(navigated.isEmpty());
    auto *empty = find<QLabel>(page.get(), QStringLiteral("client-supervisor-group-number-agents-empty"));
    ASSERT_TRUE(shown(empty, page.get()));
    EXPECT_EQ(empty->text(), QStringLiteral("В групповом номере нет агентов"));
    EXPECT_FALSE(enabled(exportButton(page.get(), Format::csv)));
    EXPECT_FALSE(enabled(exportButton(page.get(), Format::xlsx)));
}

TEST_F(GroupNumberPagesTest, AnUnavailableGroupShowsItsScreenEvenWithAgentsAndGoesBackToTheList) {
    auto page = detailOf(QStringLiteral("q-gone"));
    answerGroups(VexoClientSuccess(salesAndOdd()));
    answerAgents(QStringLiteral("q-gone"), threeAgents());
    ASSERT_TRUE(detailPage(page.get())->controller().state().hasAgentsSnapshot);
    EXPECT_TRUE(
        shown(find(page.get(), QStringLiteral("client-supervisor-group-number-unavailable")), page.get()));
    EXPECT_FALSE(
        shown(find(page.get(), QStringLiteral("client-supervisor-group-number-agents-table")), page.get()));
    EXPECT_EQ(
        find<QLabel>(page.get(), QStringLiteral("client-supervisor-group-number-unavailable-title"))->text(),
        QStringLiteral("Групповой номер недоступен"));
    EXPECT_FALSE(enabled(exportButton(page.get(), Format::csv)));
    EXPECT_FALSE(enabled(exportButton(page.get(), Format::xlsx)));

    auto *retry = find<VexoButton>(page.get(), QStringLiteral("client-supervisor-group-number-retry"));
    QTest::mouseClick(retry, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.groupNumbers->groupLoads.size(), 2u);
    EXPECT_FALSE(retry->isEnabled());  // a ring while the fetch runs
    EXPECT_TRUE(retry->props().text.isEmpty());

    QTest::mouseClick(find(page.get(), QStringLiteral("client-supervisor-group-number-back-to-list")),
                      Qt::LeftButton);
    EXPECT_EQ(navigated, QStringList{QStringLiteral("/app/supervisor/group-numbers")});
}

TEST_F(GroupNumberPagesTest, AnExportIsOfferedUnderTheTitleAndASecondClickDuringItDoesNothing) {
    auto page = loadedDetail(QStringLiteral("q-sales"), threeAgents());
    auto *detail = detailPage(page.get());
    auto *csv = exportButton(page.get(), Format::csv);
    ASSERT_TRUE(enabled(csv));
    QTest::mouseClick(csv, Qt::LeftButton);
    EXPECT_EQ(detail->exportingFormat(), Format::csv);
    EXPECT_FALSE(enabled(csv));
    EXPECT_FALSE(enabled(exportButton(page.get(), Format::xlsx)));
    EXPECT_TRUE(csv->props().icon);  // the ring
    detail->exportAgents(Format::xlsx);
    detail->exportAgents(Format::csv);
    settle();
    EXPECT_FALSE(detail->exportingFormat());
    EXPECT_FALSE(csv->props().icon);

    QTest::mouseClick(exportButton(page.get(), Format::xlsx), Qt::LeftButton);
    settle();
    ASSERT_EQ(files.saveRequests().size(), 2);
    EXPECT_EQ(files.saveRequests()[0].fileName(), QStringLiteral("Продажи_agents.csv"));
    EXPECT_EQ(files.saveRequests()[0].dialogTitle(), QStringLiteral("Экспорт агентов группового номера"));
    EXPECT_EQ(files.saveRequests()[1].fileName(), QStringLiteral("Продажи_agents.xlsx"));
    // The CSV holds the table's order: its first column after two header rows.
    const QStringList lines =
        QString::fromUtf8(files.saveRequests()[0].bytes()).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 5);
    EXPECT_TRUE(lines[2].contains(QStringLiteral("Анна Иванова")));
    EXPECT_TRUE(lines[4].contains(QStringLiteral("Вера Сидорова")));
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(GroupNumberPagesTest, AHostileTitleGivesAFileNameThatStaysInTheChosenFolder) {
    auto page = loadedDetail(QStringLiteral("q-odd"), threeAgents());
    ASSERT_EQ(detailPage(page.get())->controller().state().title, QStringLiteral("../a:b\\c"));
    QTest::mouseClick(exportButton(page.get(), Format::csv), Qt::LeftButton);
    settle();
    ASSERT_EQ(files.saveRequests().size(), 1);
    const QString name = files.saveRequests()[0].fileName();
    EXPECT_FALSE(name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
                 name.contains(QLatin1Char(':')))
        << name.toStdString();
    EXPECT_TRUE(name.endsWith(QStringLiteral("_agents.csv")));
    QTemporaryDir folder;
    const QFileInfo target(QDir(folder.path()), name);
    EXPECT_EQ(QFileInfo(target.absoluteFilePath()).absolutePath(), QDir(folder.path()).absolutePath());
}

TEST_F(GroupNumberPagesTest, AFailedSaveShowsItsMessageInTheClosableBarAndNotAsANotification) {
    auto page = loadedDetail(QStringLiteral("q-sales"), threeAgents());
    files.failSaveWith(VexoLocalFileFailureKind::saveFailed);
    QTest::mouseClick(exportButton(page.get(), Format::xlsx), Qt::LeftButton);
    settle();
    auto *bar = find<VexoInfoBar>(page.get(), QStringLiteral("client-supervisor-group-number-export-error"));
    ASSERT_TRUE(shown(bar, page.get()));
    EXPECT_EQ(bar->props().title, QStringLiteral("Не удалось сохранить список агентов"));
    EXPECT_EQ(bar->props().content, QStringLiteral("Не удалось сохранить выбранный файл."));
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_TRUE(enabled(exportButton(page.get(), Format::xlsx)));
    QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown(bar, page.get()));
}

TEST_F(GroupNumberPagesTest, TheExportedWorkbookOpensInOpenpyxlInTheTableOrder) {
    if (QProcess::execute(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) != 0)
        GTEST_SKIP() << "python3 with openpyxl is not installed";
    auto page = loadedDetail(QStringLiteral("q-sales"), threeAgents());
    detailPage(page.get())->controller().setSort(ClientSupervisorGroupNumberAgentSort::successful, false);
    settle();
    QTest::mouseClick(exportButton(page.get(), Format::xlsx), Qt::LeftButton);
    settle();
    ASSERT_EQ(files.saveRequests().size(), 1);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("agents.xlsx"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(files.saveRequests()[0].bytes());
    file.close();

    QProcess python;
    python.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import openpyxl, sys\n"
                        "sheet = openpyxl.load_workbook(sys.argv[1]).active\n"
                        "for row in sheet.iter_rows(min_row=3, values_only=True): print(row[0], row[1])"),
         path});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed().split(QLatin1Char('\n')),
              QStringList({QStringLiteral("Анна Иванова 10"), QStringLiteral("Борис Петров 8"),
                           QStringLiteral("Вера Сидорова 2")}));
}

TEST_F(GroupNumberPagesTest, TwentyGroupNumbersUnderAFailureWarning) {
    QList<DirectoryQueue> queues;
    QList<SupervisorGroupNumberSummary> list;
    const char *names[] = {"Продажи", "Поддержка", "Возвраты", "Доставка", "VIP-линия"};
    for (int i = 0; i < 20; ++i) {
        const QString id = QStringLiteral("group-%1").arg(i, 2, 10, QLatin1Char('0'));
        if (i % 6 != 4)
            queues.append(DirectoryQueue{
                .id = id,
                .title = QString::fromUtf8(names[i % 5]) + QStringLiteral(" — линия %1").arg(i + 1),
                .extension = i % 4 == 0 ? std::nullopt : std::optional(QString::number(7100 + i))});
        const int total = i % 7 == 0 ? 0 : 3 + i % 9;
        list.append(
            SupervisorGroupNumberSummary({.queueId = id,
                                          .extension = i % 3 == 0 ? QStringLiteral("88%1").arg(i) : QString(),
                                          .agentsTotal = total,
                                          .agentsPaused = total / 4,
                                          .agentsActive = total / 2,
                                          .agentsPlanCompleted = total ? i % (total + 1) : 0,
                                          .callsReceived = 40 + 17 * i,
                                          .callsLost = i % 5,
                                          .callsTransferred = i % 8}));
    }
    fixture.directory->publish(DirectorySnapshot::build({.queues = queues}, 2));
    auto page = section(ClientSupervisorRoute::root(QStringLiteral("group-numbers")), {1100, 640});
    answerGroups(VexoClientSuccess(groups(list)));
    qobject_cast<ClientSupervisorGroupNumbersListPage *>(page->content())->controller().refresh().ignore();
    answerGroups(VexoClientFailureResult(unavailable()));
    EXPECT_EQ(shownRows(page.get(), QStringLiteral("client-supervisor-group-number-")).size() > 10, true);
    const QImage image = testing::renderWidget(page.get());
    EXPECT_EQ(image.size(), QSize(1100, 640));
    if (!qEnvironmentVariableIsEmpty("VEXO_TRIAL_PNG"))
        image.save(qEnvironmentVariable("VEXO_TRIAL_PNG") + "-list.png");
}

TEST_F(GroupNumberPagesTest, ADetailWithBothIndicatorsAndFifteenAgents) {
    QList<DirectoryUser> users;
    QList<SupervisorCampaignAgent> agents;
    const char *names[] = {"Анна Иванова", "Борис Петров", "Вера Сидорова", "Григорий Орлов", "Дарья Белова"};
    const Status statuses[] = {Status::active, Status::active, Status::paused, Status::offline,
                               Status::notInTask};
    for (int i = 0; i < 15; ++i) {
        const QString id = QStringLiteral("agent-%1").arg(i, 2, 10, QLatin1Char('0'));
        if (i != 11)
            users.append(DirectoryUser{
                .id = id, .name = QString::fromUtf8(names[i % 5]) + QStringLiteral(" %1").arg(i + 1)});
        agents.append(SupervisorCampaignAgent(
            {.userId = id,
             .status = statuses[i % 5],
             .callsSuccessful = 3 + (i * 7) % 23,
             .callsUnsuccessful = i % 4,
             .callsCanceled = i % 3,
             .callsShort = i % 2,
             .callsTransferCompleted = i % 5,
             .callsTransferAccepted = i % 3,
             .durationTotal = Duration(std::chrono::seconds(1800 + 311 * i)),
             .durationP90 =
                 i == 14 ? std::nullopt : std::optional(Duration(std::chrono::seconds(95 + 7 * i))),
             .waitingMedian = Duration(std::chrono::seconds(4 + i))}));
    }
    fixture.directory->publish(
        DirectorySnapshot::build({.users = users,
                                  .queues = {DirectoryQueue{.id = QStringLiteral("q-sales"),
                                                            .title = QStringLiteral("Продажи"),
                                                            .extension = QStringLiteral("7001")}}},
                                 2));
    auto page = detailOf(QStringLiteral("q-sales"), {1200, 720});
    answerGroups(VexoClientSuccess(groups({SupervisorGroupNumberSummary({.queueId = QStringLiteral("q-sales"),
                                                                         .agentsTotal = 15,
                                                                         .agentsPaused = 3,
                                                                         .agentsActive = 6,
                                                                         .callsReceived = 640,
                                                                         .callsLost = 21,
                                                                         .callsSuccessful = 190,
                                                                         .callsTransferred = 38})})));
    answerAgents(QStringLiteral("q-sales"), agents);
    const QImage image = testing::renderWidget(page.get());
    EXPECT_EQ(image.size(), QSize(1200, 720));
    if (!qEnvironmentVariableIsEmpty("VEXO_TRIAL_PNG"))
        image.save(qEnvironmentVariable("VEXO_TRIAL_PNG") + "-detail.png");
}

}  // namespace
}  // namespace vexo
