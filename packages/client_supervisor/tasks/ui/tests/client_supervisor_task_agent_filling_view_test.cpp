#include "client_supervisor/tasks/ui/client_supervisor_task_agent_filling_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QTest>
#include <memory>

#include "client_supervisor/tasks/ui/client_supervisor_task_agents_tab.h"
#include "client_supervisor/tasks/ui/client_supervisor_task_editor_page.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "client_supervisor/ui/client_supervisor_agent_transfer_group_row.h"
#include "client_supervisor/ui/client_supervisor_agent_transfer_layout.h"
#include "client_supervisor/ui/client_supervisor_agent_transfer_panel.h"
#include "client_supervisor/ui/client_supervisor_text_block.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_ui/controls/vexo_glyph.h"
#include "vexo_ui/dnd/vexo_drag_session.h"
#include "vexo_ui/dnd/vexo_drag_source.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Settings = SupervisorTaskAgentSettings;

TEST(FillingDuration, WritesMinutesAndSecondsUnderAnHourAndHoursFromThen) {
    struct Case {
        Duration duration;
        const char *text;
    };
    for (const Case &c : std::initializer_list<Case>{{0s, "00:00"},
                                                     {245s, "04:05"},
                                                     {3599s, "59:59"},
                                                     {3600s, "01:00:00"},
                                                     {3723s, "01:02:03"},
                                                     {3723s + 999ms, "01:02:03"},
                                                     {125h, "125:00:00"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatFillingDuration(c.duration), QString::fromUtf8(c.text));
    }
}

// The filling view on a page over a loaded task. Продажи is the supervisor's department: Мария and
// Борис are in the task, Вера and Глеб are not. Дина of Поддержка is in the task but not the
// supervisor's to change.
class AgentFillingViewTest : public ::testing::Test {
protected:
    AgentFillingViewTest() {
        fixture.directory->publish(
            DirectorySnapshot::build({.users = {{.id = "maria", .name = "Мария", .departmentId = "d-sales"},
                                                {.id = "boris", .name = "Борис", .departmentId = "d-sales"},
                                                {.id = "vera", .name = "Вера", .departmentId = "d-sales"},
                                                {.id = "gleb", .name = "Глеб", .departmentId = "d-sales"},
                                                {.id = "dina", .name = "Дина", .departmentId = "d-support"}},
                                      .departments = {{.id = "d-sales", .title = "Продажи"},
                                                      {.id = "d-support", .title = "Поддержка"}},
                                      .queues = {{.id = "q1", .title = "Продажи"}}},
                                     1));
    }
    ~AgentFillingViewTest() override {
        if (auto *session = page ? VexoDragSession::of(page.get()) : nullptr; session && session->isActive())
            session->cancel();
        page.reset();
        settle();
    }
    void settle() {
        scheduler.flushMicrotasks();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    void open(int width = 1100) {
        page = std::make_unique<ClientSupervisorTaskEditorPage>(
            "q1", fixture.dependencies(), nullptr, [] {}, [] {}, [](const VexoClientFailure &) {});
        page->resize(width, 640);
        page->show();
        settle();
        fixture.tasks->editorLoads.back().answer.complete(VexoClientSuccess(SupervisorTaskEditorSnapshot(
            "q1",
            SupervisorTaskSettings(
                {.title = "Продажи", .strategy = SupervisorTaskStrategy::priority, .minCallDuration = 10s}),
            {{"maria", {.managed = true, .priority = 3, .planSuccessfulCalls = 7}},
             {"boris", {.paused = true, .priority = 2}},
             {"dina", {.priority = 4}}},
            {"d-sales"})));
        settle();
        page->controller().setTab(1);
        settle();
        QTest::mouseClick(find("client-supervisor-task-filling-toggle"), Qt::LeftButton);
        settle();
        scheduler.advance(300ms);
        settle();
    }
    void answerStatistics() {
        ASSERT_FALSE(fixture.tasks->agentLoads.empty());
        fixture.tasks->agentLoads.back().answer.complete(VexoClientSuccess(SupervisorTaskAgentsSnapshot(
            "q1", {SupervisorTaskAgent({.userId = "maria", .callSuccessful = 12, .durationTotal = 3723s})},
            true, DateTime())));
        ASSERT_FALSE(fixture.tasks->globalAgentStatsLoads.empty());
        fixture.tasks->globalAgentStatsLoads.back().answer.complete(
            VexoClientSuccess(SupervisorTaskGlobalAgentStatsSnapshot(
                {SupervisorTaskGlobalAgentStat({.userId = "vera", .callsTotal = 40, .durationTotal = 245s}),
                 SupervisorTaskGlobalAgentStat(
                     {.userId = "maria", .callsTotal = 99, .durationTotal = 9h})})));
        settle();
    }
    template <class T = QWidget>
    T *find(const QString &key) const {
        return page->findChild<T *>(key);
    }
    AgentFillingView *view() const { return page->agentsTab()->fillingView(); }
    AgentFillingPanel *panel(bool included) const {
        return included ? view()->includedPanel() : view()->availablePanel();
    }
    QWidget *agent(bool included, const QString &id) const {
        return find(QStringLiteral("client-supervisor-task-filling-agent-") +
                    (included ? "true-" : "false-") + id);
    }
    QString stats(bool included, const QString &id) const {
        auto *row = qobject_cast<AgentFillingRow *>(agent(included, id));
        if (!row) return QStringLiteral("<none>");
        return row->calls()->shownText() + u' ' + row->duration()->shownText();
    }
    QStringList idsOf(const QList<ClientSupervisorTaskEditorAgentGroup> &groups) const {
        QStringList ids;
        for (const auto &group : groups)
            for (const auto &row : group.rows) ids.append(row.userId);
        ids.sort();
        return ids;
    }
    QStringList included() const { return idsOf(page->controller().state().includedAgentGroups); }

    // A drag with the left button: pressed at the source's centre, moved past the start distance,
    // then over `to`; released there unless `hold`.
    void drag(QWidget *from, QWidget *to, bool hold = false) {
        ASSERT_NE(from, nullptr);
        ASSERT_NE(to, nullptr);
        const QPoint start = from->rect().center();
        QTest::mousePress(from, Qt::LeftButton, {}, start);
        grabbed = from;
        moveTo(from->mapToGlobal(start + QPoint(QApplication::startDragDistance() + 1, 0)));
        moveTo(to->mapToGlobal(to->rect().center()));
        if (!hold) release();
    }
    void moveTo(QPoint global) {
        const QPointF local = grabbed->mapFromGlobal(QPointF(global));
        QMouseEvent move(QEvent::MouseMove, local, QPointF(global), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(grabbed, &move);
        pointer = global;
    }
    void release() {
        const QPointF local = grabbed->mapFromGlobal(QPointF(pointer));
        QMouseEvent up(QEvent::MouseButtonRelease, local, QPointF(pointer), Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(grabbed, &up);
        settle();
    }
    VexoDragSource *agentSource(bool included, const QString &id) const {
        auto *row = qobject_cast<AgentFillingRow *>(agent(included, id));
        return row ? row->source() : nullptr;
    }

    async::FakeScheduler scheduler;
    SupervisorDependenciesFixture fixture;
    std::unique_ptr<ClientSupervisorTaskEditorPage> page;
    QPointer<QWidget> grabbed;
    QPoint pointer;
};

TEST_F(AgentFillingViewTest, ShowsTheTaskFiguresOnTheLeftAndTheOverallOnesOnTheRight) {
    open();
    ASSERT_TRUE(view() && view()->isVisibleTo(page.get()));
    EXPECT_EQ(view()->objectName(), QStringLiteral("client-supervisor-task-filling-view"));
    EXPECT_TRUE(find(QStringLiteral("client-supervisor-task-filling-list-true")));
    EXPECT_TRUE(find(QStringLiteral("client-supervisor-task-filling-list-false")));
    // Before the statistics come every figure is a dash.
    EXPECT_EQ(stats(true, "maria"), QStringLiteral("— —"));
    EXPECT_EQ(stats(false, "vera"), QStringLiteral("— —"));

    answerStatistics();
    EXPECT_EQ(stats(true, "maria"), QStringLiteral("12 01:02:03"));
    EXPECT_EQ(stats(true, "boris"), QStringLiteral("— —"));
    EXPECT_EQ(stats(false, "vera"), QStringLiteral("40 04:05"));
    EXPECT_EQ(stats(false, "gleb"), QStringLiteral("— —"));
    auto *cell = qobject_cast<AgentFillingRow *>(agent(true, "maria"))->calls();
    EXPECT_TRUE(cell->textFont().fixedPitch() || cell->textFont().family().contains("Source Code"))
        << cell->textFont().family().toStdString();
    EXPECT_EQ(cell->textFont().pixelSize(), 11);
    EXPECT_EQ(cell->width(), 60);
    EXPECT_EQ(qobject_cast<AgentFillingRow *>(agent(true, "maria"))->duration()->width(), 100);
    EXPECT_EQ(agent(true, "maria")->height(), 30);
}

TEST_F(AgentFillingViewTest, ADropOnItsOwnPanelDoesNothingAndOnTheOtherAddsAFreshAgent) {
    open();
    answerStatistics();
    drag(agentSource(false, "vera"), panel(false), /*hold*/ true);
    ASSERT_TRUE(VexoDragSession::of(page.get())->isActive());
    EXPECT_FALSE(panel(false)->isHighlighted());
    EXPECT_FALSE(panel(false)->panel()->props().highlighted);
    // The dragged line keeps its place, unpainted.
    EXPECT_TRUE(agentSource(false, "vera")->isDragged());
    EXPECT_EQ(agentSource(false, "vera")->paintedOpacity(), 0);
    release();
    EXPECT_EQ(included(), (QStringList{"boris", "dina", "maria"}));
    EXPECT_FALSE(page->controller().state().dirty);

    drag(agentSource(false, "vera"), panel(true), /*hold*/ true);
    EXPECT_TRUE(panel(true)->isHighlighted());
    EXPECT_TRUE(panel(true)->panel()->props().highlighted);
    release();
    EXPECT_FALSE(panel(true)->isHighlighted());
    EXPECT_EQ(included(), (QStringList{"boris", "dina", "maria", "vera"}));
    EXPECT_EQ(page->controller().state().agentSettings.value("vera"),
              (Settings{.managed = false, .paused = false, .priority = 1, .planSuccessfulCalls = 0}));
    EXPECT_TRUE(page->controller().state().dirty);
    // The added agent has no figures of this task yet.
    EXPECT_EQ(stats(true, "vera"), QStringLiteral("— —"));
    EXPECT_FALSE(agent(false, "vera"));
}

TEST_F(AgentFillingViewTest, ADepartmentDraggedOutTakesTheAgentsTheSearchHidesToo) {
    open();
    page->controller().setIncludedSearch("Мар");
    settle();
    ASSERT_FALSE(agent(true, "boris"));
    ASSERT_TRUE(agent(true, "maria"));
    auto *department = find<AgentDepartmentRow>("client-supervisor-task-filling-department-true-d-sales");
    ASSERT_TRUE(department);
    EXPECT_EQ(department->source()->objectName(),
              QStringLiteral("client-supervisor-task-filling-feedback-department-true-d-sales"));
    EXPECT_EQ(department->groupRow()->props().count, 1);
    drag(department->source(), panel(false));
    page->controller().setIncludedSearch("");
    settle();
    EXPECT_EQ(included(), QStringList{"dina"});
    EXPECT_TRUE(page->controller().state().dirty);
}

TEST_F(AgentFillingViewTest, AForeignDepartmentIsLockedButCounted) {
    open();
    auto *department = find<AgentDepartmentRow>("client-supervisor-task-filling-department-true-d-support");
    ASSERT_TRUE(department);
    EXPECT_FALSE(department->groupRow()->props().draggable);
    EXPECT_EQ(department->groupRow()->props().count, 1);
    EXPECT_FALSE(department->source()->props().enabled);
    auto *dina = qobject_cast<AgentFillingRow *>(agent(true, "dina"));
    ASSERT_TRUE(dina);
    EXPECT_EQ(dina->mark()->props().glyph, VexoIcon::lock);
    EXPECT_EQ(qobject_cast<AgentFillingRow *>(agent(true, "maria"))->mark()->props().glyph,
              VexoIcon::dragHandle);
    for (QWidget *locked :
         {static_cast<QWidget *>(department->source()), static_cast<QWidget *>(dina->source())}) {
        drag(locked, panel(false));
        EXPECT_FALSE(VexoDragSession::of(page.get())->isActive());
    }
    EXPECT_EQ(included(), (QStringList{"boris", "dina", "maria"}));
    EXPECT_FALSE(page->controller().state().dirty);
}

TEST_F(AgentFillingViewTest, WhileSavingNothingDragsOrDrops) {
    open();
    page->controller().setAgentsIncluded({"vera"}, true);
    page->controller().save().ignore();
    settle();
    ASSERT_TRUE(page->controller().state().saving);
    EXPECT_FALSE(agentSource(true, "maria")->props().enabled);
    EXPECT_FALSE(panel(true)->accepts(std::any(AgentFillingPayload{{"gleb"}, false})));
    EXPECT_FALSE(panel(false)->accepts(std::any(AgentFillingPayload{{"maria"}, true})));
}

TEST(AgentFillingPanel, AcceptsOnlyIdsFromTheOtherSideWhileEnabled) {
    async::FakeScheduler scheduler;
    AgentFillingPanel panel({.included = true});
    struct Case {
        std::any payload;
        bool enabled;
        bool accepted;
    };
    for (const Case &c :
         std::initializer_list<Case>{{std::any(AgentFillingPayload{{"a"}, false}), true, true},
                                     {std::any(AgentFillingPayload{{"a"}, true}), true, false},
                                     {std::any(AgentFillingPayload{{}, false}), true, false},
                                     {std::any(AgentFillingPayload{{"a"}, false}), false, false},
                                     {std::any(QStringList{"a"}), true, false}}) {
        panel.setProps({.enabled = c.enabled});
        EXPECT_EQ(panel.accepts(c.payload), c.accepted);
    }
}

TEST_F(AgentFillingViewTest, EmptySidesSayWhyAndNarrowViewsStackAgentsOnTop) {
    open(700);
    page->controller().setAgentsIncluded({"vera", "gleb"}, true);
    settle();
    auto *availableEmpty = find<ClientSupervisorTextBlock>("client-supervisor-task-filling-empty-false");
    ASSERT_TRUE(availableEmpty && availableEmpty->isVisibleTo(page.get()));
    EXPECT_EQ(availableEmpty->props().text, QStringLiteral("Нет доступных агентов"));
    EXPECT_FALSE(find("client-supervisor-task-filling-list-false")->isVisibleTo(page.get()));

    page->controller().setAgentsIncluded({"maria", "boris", "vera", "gleb"}, false);
    settle();
    // Дина stays: she is not the supervisor's to remove.
    EXPECT_EQ(included(), QStringList{"dina"});

    ASSERT_LT(view()->width(), 760);
    EXPECT_FALSE(view()->transferLayout()->isSideBySide());
    EXPECT_LT(panel(true)->geometry().bottom(), panel(false)->geometry().top());
    EXPECT_EQ(panel(true)->geometry().left(), panel(false)->geometry().left());
}

TEST(AgentFillingEmptyPanel, SaysThereAreNoAgentsInTheTask) {
    async::FakeScheduler scheduler;
    AgentFillingView view({});
    view.resize(900, 400);
    view.show();
    QCoreApplication::processEvents();
    auto *empty = view.findChild<ClientSupervisorTextBlock *>("client-supervisor-task-filling-empty-true");
    ASSERT_TRUE(empty && empty->isVisibleTo(&view));
    EXPECT_EQ(empty->props().text, QStringLiteral("В задаче нет агентов"));
    EXPECT_TRUE(view.transferLayout()->isSideBySide());
    EXPECT_LT(view.includedPanel()->geometry().right(), view.availablePanel()->geometry().left());
}

}  // namespace
}  // namespace vexo
