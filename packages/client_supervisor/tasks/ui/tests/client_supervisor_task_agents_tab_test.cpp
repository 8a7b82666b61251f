#include "client_supervisor/tasks/ui/client_supervisor_task_agents_tab.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include "client_supervisor/tasks/ui/client_supervisor_task_editor_page.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "client_supervisor/ui/client_supervisor_agent_import_button.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_ui/controls/vexo_full_page_editor_header.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/controls/vexo_toggle_switch.h"
#include "vexo_ui/filters/vexo_check_box.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Settings = SupervisorTaskAgentSettings;
using Geometry = ClientSupervisorTaskAgentSettingsGeometry;
using NumericCell = ClientSupervisorTaskAgentNumericCell;

const QString activeToggleKey = QStringLiteral("client-supervisor-task-agent-header-active-toggle");
const QString managedToggleKey = QStringLiteral("client-supervisor-task-agent-header-managed-toggle");

void settle(async::FakeScheduler &scheduler) {
    scheduler.flushMicrotasks();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void press(QWidget *widget) {
    ASSERT_TRUE(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

void loseFocus(QWidget *widget) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(widget, &out);
}

TEST(TaskEditorAgentSettingsGeometry, SplitsTheWidthIntoNameValueAndTrailingColumns) {
    struct Case {
        double available;
        int value, name, trailing, table;
    };
    for (const Case &c :
         std::initializer_list<Case>{{600, 80, 150, 150, 620},
                                     {1200, 120, 420, 300, 1200},
                                     {std::numeric_limits<double>::infinity(), 90, 315, 225, 900},
                                     {std::nan(""), 90, 315, 225, 900}}) {
        SCOPED_TRACE(c.available);
        const Geometry geometry = Geometry::of(c.available);
        EXPECT_EQ(geometry.valueWidth, c.value);
        EXPECT_EQ(geometry.nameWidth, c.name);
        EXPECT_EQ(geometry.trailingWidth, c.trailing);
        EXPECT_EQ(geometry.tableWidth(), c.table);
    }
}

class TaskEditorNumericCellTest : public ::testing::Test {
protected:
    TaskEditorNumericCellTest() {
        cell = std::make_unique<NumericCell>(
            NumericCell::Props{.value = 5,
                               .onChanged = [this](qint64 value) { committed.append(value); },
                               .key = QStringLiteral("cell")});
        cell->show();
        settle(scheduler);
    }
    void typeOver(const QString &text) {
        cell->selectAll();
        QTest::keyClicks(cell.get(), text);
    }

    async::FakeScheduler scheduler;
    std::unique_ptr<NumericCell> cell;
    QList<qint64> committed;
};

TEST_F(TaskEditorNumericCellTest, CommitsOneHundredTwentyMillisecondsAfterTheLastChangeOrAtOnceOnEnter) {
    typeOver(QStringLiteral("1"));
    scheduler.advance(100ms);
    QTest::keyClicks(cell.get(), QStringLiteral("2"));
    scheduler.advance(119ms);
    EXPECT_TRUE(committed.isEmpty());
    scheduler.advance(1ms);
    EXPECT_EQ(committed, (QList<qint64>{12}));

    typeOver(QStringLiteral("0"));
    QTest::keyClick(cell.get(), Qt::Key_Return);
    EXPECT_EQ(committed, (QList<qint64>{12, 0}));
    scheduler.advance(1s);
    EXPECT_EQ(committed, (QList<qint64>{12, 0}));
}

TEST_F(TaskEditorNumericCellTest, KeepsDigitsOnly) {
    typeOver(QStringLiteral("ab"));
    EXPECT_EQ(cell->text(), QString());
    QTest::keyClicks(cell.get(), QStringLiteral("7x-"));
    EXPECT_EQ(cell->text(), QStringLiteral("7"));
    cell->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("12a3"));
    cell->paste();
    EXPECT_EQ(cell->text(), QStringLiteral("123"));
    scheduler.advance(120ms);
    EXPECT_EQ(committed, (QList<qint64>{123}));
}

TEST_F(TaskEditorNumericCellTest, CommitsNothingForAnEmptyHugeOrUnchangedNumber) {
    for (const QString &text :
         {QString(), QStringLiteral("99999999999999999999"), QStringLiteral("5"), QStringLiteral("005")}) {
        SCOPED_TRACE(text.toStdString());
        cell->setText(text);
        loseFocus(cell.get());
        QTest::keyClick(cell.get(), Qt::Key_Return);
        scheduler.advance(1s);
    }
    EXPECT_TRUE(committed.isEmpty());
}

TEST_F(TaskEditorNumericCellTest, FocusLossCommitsAndARebuildResetsOnlyAnUnfocusedText) {
    QApplication::setActiveWindow(cell.get());
    cell->setFocus();
    typeOver(QStringLiteral("8"));
    cell->clearFocus();
    EXPECT_FALSE(cell->hasFocus());
    EXPECT_EQ(committed, (QList<qint64>{8}));
    EXPECT_FALSE(cell->commitPending());

    // The owner refused the number: the text goes back to the value.
    cell->setProps({.value = 5, .onChanged = cell->props().onChanged, .key = QStringLiteral("cell")});
    EXPECT_EQ(cell->text(), QStringLiteral("5"));

    cell->setFocus();
    settle(scheduler);
    if (!cell->hasFocus()) GTEST_SKIP() << "the platform gives no focus";
    typeOver(QStringLiteral("00"));
    cell->setProps({.value = 9, .onChanged = cell->props().onChanged, .key = QStringLiteral("cell")});
    EXPECT_EQ(cell->text(), QStringLiteral("00"));
}

// The agents tab on a page over a loaded task: Мария, Борис (paused) and Вера are in the managed
// department Продажи; Дина is in the task but in Поддержка, which this supervisor does not manage.
class TaskEditorAgentsTabTest : public ::testing::Test {
protected:
    TaskEditorAgentsTabTest() {
        fixture.directory->publish(DirectorySnapshot::build(
            {.users = {{.id = QStringLiteral("maria"),
                        .name = QStringLiteral("Мария"),
                        .departmentId = QStringLiteral("d-sales")},
                       {.id = QStringLiteral("boris"),
                        .name = QStringLiteral("Борис"),
                        .departmentId = QStringLiteral("d-sales")},
                       {.id = QStringLiteral("vera"),
                        .name = QStringLiteral("Вера"),
                        .departmentId = QStringLiteral("d-sales")},
                       {.id = QStringLiteral("dina"),
                        .name = QStringLiteral("Дина"),
                        .departmentId = QStringLiteral("d-support")}},
             .departments = {{.id = QStringLiteral("d-sales"), .title = QStringLiteral("Продажи")},
                             {.id = QStringLiteral("d-support"), .title = QStringLiteral("Поддержка")}},
             .queues = {{.id = QStringLiteral("q1"), .title = QStringLiteral("Продажи")}}},
            1));
    }
    ~TaskEditorAgentsTabTest() override {
        page.reset();
        settle(scheduler);
    }

    void open(SupervisorTaskAgentSettingsEntries agents =
                  {{QStringLiteral("maria"), {.priority = 1, .planSuccessfulCalls = 4}},
                   {QStringLiteral("boris"), {.paused = true, .priority = 2}},
                   {QStringLiteral("vera"), {.managed = true, .priority = 3}},
                   {QStringLiteral("dina"), {.priority = 4}}},
              int width = 1000) {
        page = std::make_unique<ClientSupervisorTaskEditorPage>(
            QStringLiteral("q1"), fixture.dependencies(), nullptr, [] {}, [] {},
            [](const VexoClientFailure &) {});
        page->resize(width, 600);
        page->show();
        settle(scheduler);
        fixture.tasks->editorLoads.back().answer.complete(VexoClientSuccess(
            SupervisorTaskEditorSnapshot(QStringLiteral("q1"),
                                         SupervisorTaskSettings({.title = QStringLiteral("Продажи"),
                                                                 .strategy = SupervisorTaskStrategy::priority,
                                                                 .minCallDuration = 10s}),
                                         agents, {QStringLiteral("d-sales")})));
        settle(scheduler);
        settle(scheduler);
        page->controller().setTab(1);
        settle(scheduler);
    }
    template <class T = QWidget>
    T *find(const QString &key) const {
        return page->findChild<T *>(key);
    }
    VexoCheckBox *box(const QString &key) const { return find<VexoCheckBox>(key); }
    const Settings &settingsOf(const QString &id) const {
        return page->controller().state().agentSettings.find(id).value();
    }
    NumericCell *cell(const QString &id, const QString &column) const {
        return find<NumericCell>(QStringLiteral("client-supervisor-task-agent-settings-") + id +
                                 QLatin1Char('-') + column);
    }

    async::FakeScheduler scheduler;
    SupervisorDependenciesFixture fixture;
    std::unique_ptr<ClientSupervisorTaskEditorPage> page;
};

TEST_F(TaskEditorAgentsTabTest, WithoutAgentsTheHeaderTogglesAreDisabledAndTheEmptyTextShows) {
    open({});
    EXPECT_FALSE(box(activeToggleKey)->isEnabled());
    EXPECT_FALSE(box(managedToggleKey)->isEnabled());
    EXPECT_EQ(box(activeToggleKey)->state(), Qt::PartiallyChecked);
    auto *empty = find<QLabel>(QStringLiteral("client-supervisor-task-editor-agents-empty"));
    ASSERT_TRUE(empty && empty->isVisibleTo(page.get()));
    EXPECT_EQ(empty->text(),
              QStringLiteral("В задачу не добавлены агенты. Включите «Наполнение», чтобы изменить состав."));
    EXPECT_FALSE(find(QStringLiteral("client-supervisor-task-editor-agents"))->isVisibleTo(page.get()));
}

TEST_F(TaskEditorAgentsTabTest, TheHeaderTogglesTakeTheValueOfTheEditableRowsAndSetThemAll) {
    open();
    ASSERT_TRUE(find(QStringLiteral("client-supervisor-task-editor-department-d-sales")));
    ASSERT_TRUE(find(QStringLiteral("client-supervisor-task-editor-agent-dina")));
    EXPECT_EQ(box(activeToggleKey)->state(), Qt::PartiallyChecked);
    EXPECT_EQ(box(managedToggleKey)->state(), Qt::PartiallyChecked);

    press(box(activeToggleKey));
    settle(scheduler);
    for (const QString &id : {QStringLiteral("maria"), QStringLiteral("boris"), QStringLiteral("vera")}) {
        EXPECT_TRUE(settingsOf(id).paused) << id.toStdString();
    }
    EXPECT_EQ(box(activeToggleKey)->state(), Qt::Unchecked);
    press(box(activeToggleKey));
    settle(scheduler);
    for (const QString &id : {QStringLiteral("maria"), QStringLiteral("boris"), QStringLiteral("vera")}) {
        EXPECT_FALSE(settingsOf(id).paused) << id.toStdString();
    }
    EXPECT_EQ(box(activeToggleKey)->state(), Qt::Checked);
    EXPECT_EQ(settingsOf(QStringLiteral("dina")), (Settings{.priority = 4}));

    // The locked agent shows its mark and takes no edit.
    auto *lock = find(QStringLiteral("client-supervisor-task-agent-settings-dina-lock"));
    ASSERT_TRUE(lock && lock->isVisibleTo(page.get()));
    EXPECT_EQ(lock->toolTip(), QStringLiteral("Агент вне доступных подразделений"));
    EXPECT_FALSE(
        find(QStringLiteral("client-supervisor-task-agent-settings-maria-lock"))->isVisibleTo(page.get()));
    for (const QString &column : {QStringLiteral("active"), QStringLiteral("priority"),
                                  QStringLiteral("plan"), QStringLiteral("managed")}) {
        EXPECT_FALSE(
            find(QStringLiteral("client-supervisor-task-agent-settings-dina-") + column)->isEnabled())
            << column.toStdString();
    }
    EXPECT_EQ(box(QStringLiteral("client-supervisor-task-agent-settings-maria-active"))->accessibleName(),
              QStringLiteral("Мария — активен"));
    EXPECT_EQ(cell(QStringLiteral("maria"), QStringLiteral("plan"))->accessibleName(),
              QStringLiteral("Мария — план"));
}

TEST_F(TaskEditorAgentsTabTest, ARowsBoxesAndCellsChangeOneFieldOfItsSettings) {
    open();
    press(box(QStringLiteral("client-supervisor-task-agent-settings-boris-active")));
    settle(scheduler);
    EXPECT_EQ(settingsOf(QStringLiteral("boris")), (Settings{.priority = 2}));
    press(box(QStringLiteral("client-supervisor-task-agent-settings-boris-managed")));
    settle(scheduler);
    EXPECT_EQ(settingsOf(QStringLiteral("boris")), (Settings{.managed = true, .priority = 2}));

    NumericCell *priority = cell(QStringLiteral("maria"), QStringLiteral("priority"));
    priority->selectAll();
    QTest::keyClicks(priority, QStringLiteral("12"));
    scheduler.advance(120ms);
    settle(scheduler);
    EXPECT_EQ(settingsOf(QStringLiteral("maria")).priority, 12);
    EXPECT_EQ(cell(QStringLiteral("maria"), QStringLiteral("priority")), priority);

    // A cleared plan commits nothing; the next rebuild shows the stored plan again.
    NumericCell *plan = cell(QStringLiteral("maria"), QStringLiteral("plan"));
    plan->clear();
    QTest::keyClicks(plan, QString());
    loseFocus(plan);
    settle(scheduler);
    EXPECT_EQ(settingsOf(QStringLiteral("maria")).planSuccessfulCalls, 4);
    press(box(QStringLiteral("client-supervisor-task-agent-settings-maria-managed")));
    settle(scheduler);
    EXPECT_EQ(plan->text(), QStringLiteral("4"));
}

TEST_F(TaskEditorAgentsTabTest, TurningFillingOffWithinTheDebounceAppliesNoSearch) {
    open();
    auto *toggle = find<VexoToggleSwitch>(QStringLiteral("client-supervisor-task-filling-toggle"));
    auto *search = find<VexoTextInput>(QStringLiteral("client-supervisor-task-agent-search"));
    EXPECT_FALSE(search->isVisibleTo(page.get()));
    press(toggle);
    settle(scheduler);
    EXPECT_TRUE(page->isFillingMode());
    EXPECT_FALSE(fixture.tasks->globalAgentStatsLoads.empty() && fixture.tasks->agentLoads.empty());
    ASSERT_TRUE(search->isVisibleTo(page.get()));
    qobject_cast<QLineEdit *>(search->editor())->setText(QStringLiteral("Мар"));
    scheduler.advance(100ms);
    press(toggle);
    settle(scheduler);
    scheduler.advance(1s);
    EXPECT_FALSE(page->isFillingMode());
    EXPECT_EQ(page->controller().state().search, QString());
    EXPECT_EQ(search->controller().text(), QString());

    press(toggle);
    settle(scheduler);
    qobject_cast<QLineEdit *>(
        find<VexoTextInput>(QStringLiteral("client-supervisor-task-included-agent-search"))->editor())
        ->setText(QStringLiteral("Вер"));
    scheduler.advance(119ms);
    EXPECT_EQ(page->controller().state().includedSearch, QString());
    scheduler.advance(1ms);
    EXPECT_EQ(page->controller().state().includedSearch, QStringLiteral("Вер"));
}

TEST_F(TaskEditorAgentsTabTest, AFailedStatisticsLoadShowsItsBarWithARetryInFillingModeOnly) {
    open();
    press(find(QStringLiteral("client-supervisor-task-filling-toggle")));
    settle(scheduler);
    ASSERT_EQ(fixture.tasks->agentLoads.size(), 1u);
    const VexoClientFailure down(QStringLiteral("supervisor.tasks.unavailable"), QStringLiteral("Нет связи."),
                                 QStringLiteral("supervisor.tasks.agents"),
                                 QStringLiteral("supervisor_tasks"));
    fixture.tasks->agentLoads.back().answer.complete(VexoClientFailureResult(down));
    if (!fixture.tasks->globalAgentStatsLoads.empty()) {
        fixture.tasks->globalAgentStatsLoads.back().answer.complete(VexoClientFailureResult(down));
    }
    settle(scheduler);

    auto *bar = find(QStringLiteral("client-supervisor-task-filling-failure"));
    ASSERT_TRUE(bar && bar->isVisibleTo(page.get()));
    EXPECT_EQ(find<QLabel>(QStringLiteral("client-supervisor-task-filling-failure-message"))->text(),
              QStringLiteral("Нет связи."));
    press(find(QStringLiteral("client-supervisor-task-filling-retry")));
    settle(scheduler);
    EXPECT_EQ(fixture.tasks->agentLoads.size(), 2u);
    EXPECT_FALSE(find(QStringLiteral("client-supervisor-task-filling-retry"))->isEnabled());

    press(find(QStringLiteral("client-supervisor-task-filling-toggle")));
    settle(scheduler);
    EXPECT_FALSE(bar->isVisibleTo(page.get()));
}

TEST_F(TaskEditorAgentsTabTest, TheImportButtonWaitsForItsFlow) {
    open();
    auto *button =
        find<ClientSupervisorAgentImportButton>(QStringLiteral("client-supervisor-task-import-agents"));
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->props().tooltip, QStringLiteral("Импорт из Excel"));
}

TEST(TaskEditorAgentSettingsView, ScrollsSidewaysWhenNarrowerThanTheTable) {
    async::FakeScheduler scheduler;
    struct Case {
        int width;
        int table;
        bool scrolls;
    };
    for (const Case &c : std::initializer_list<Case>{{600, 620, true}, {1200, 1200, false}}) {
        SCOPED_TRACE(c.width);
        ClientSupervisorTaskAgentSettingsView view({});
        view.resize(c.width, 400);
        view.show();
        settle(scheduler);
        EXPECT_EQ(view.geometry().tableWidth(), c.table);
        auto *surface =
            view.findChild<QWidget *>(QStringLiteral("client-supervisor-task-agent-settings-surface"));
        EXPECT_EQ(surface->width(), c.table);
        EXPECT_EQ(view.table()->horizontalScrollBar()->maximum() > 0, c.scrolls);
    }
}

}  // namespace
}  // namespace vexo
