#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "client_supervisor/history_v2/ui/client_supervisor_call_history_v2_entry.h"
#include "client_supervisor/history_v2/ui/client_supervisor_call_history_v2_filter_layout.h"
#include "client_supervisor/history_v2/ui/client_supervisor_call_history_v2_host.h"
#include "client_supervisor/history_v2/ui/client_supervisor_call_history_v2_overlay.h"
#include "client_supervisor/shell/client_supervisor_shell.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/filters/vexo_filter_panel.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/history/testing/fake_recording_controller.h"
#include "vexo_ui/history/vexo_call_history_v2_details.h"
#include "vexo_ui/history/vexo_call_history_v2_results.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Host = ClientSupervisorCallHistoryV2Host;
using Overlay = ClientSupervisorCallHistoryV2Overlay;

CallHistoryV2Record record(int id, bool hasRecord = false, const QString &callId = {},
                           const QString &parentCallId = {}) {
    return CallHistoryV2Record(
        {.id = QString::number(id),
         .localParty = CallHistoryV2Party{.kind = CallHistoryV2PartyKind::user, .value = "u1"},
         .peerParty = CallHistoryV2Party{.kind = CallHistoryV2PartyKind::external, .value = "9123456789"},
         .createdAt = DateTime::fromMicrosecondsSinceEpoch(id * 60'000'000LL),
         .hasRecord = hasRecord,
         .callId = callId,
         .parentCallId = parentCallId});
}

// A button without a handler shows disabled.
bool canPress(const VexoButton *button) {
    return static_cast<bool>(button->props().onPressed);
}

// A page that counts how often it is told the route.
class RoutePage final : public QWidget, public ClientSupervisorRouteAware {
public:
    void setRoute(const ClientSupervisorRoute &) override { ++routes; }
    int routes = 0;
};

class CallHistoryV2ViewsTest : public ::testing::Test {
protected:
    CallHistoryV2ViewsTest() : scope(VexoThemeData::defaultLight()) {
        fixture.directory->publish(
            DirectorySnapshot::build({.users = {{.id = "u1", .name = "Анна", .departmentId = "d1"}},
                                      .departments = {{.id = "d1", .title = "Продажи"}},
                                      .queues = {{.id = "q1", .title = "Линия"}}},
                                     1));
        scope.resize(1100, 720);
    }
    ~CallHistoryV2ViewsTest() override {
        scope.setChild(nullptr);
        settle();
    }

    void settle() {
        scheduler.flushMicrotasks();
        scheduler.advance(0ms);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Host *makeHost() {
        host = new Host({.dependencies = fixture.dependencies(), .pageState = &pageState, .cache = &cache});
        scope.setChild(host);
        scope.show();
        settle();
        return host;
    }

    Overlay *makeOverlay(QWidget *page) {
        overlay = new Overlay(
            {.dependencies = fixture.dependencies(),
             .pageState = &pageState,
             .cache = &cache,
             .page = page,
             .recordingController = &recordings,
             .downloadRecording = [](VexoCallRecordingReference) { return async::Future<void>::completed(); },
             .closeCallDetails = [this] { ++detailsClosed; }});
        scope.setChild(overlay);
        scope.show();
        settle();
        return overlay;
    }

    void answerDepartments() {
        ASSERT_FALSE(fixture.departments->departmentLoads.empty());
        fixture.departments->departmentLoads.back().complete(VexoClientSuccess(QStringList{"d1"}));
        settle();
    }

    // The route page with access checked and "Найти" pressed.
    void findOnPage() {
        makeHost();
        answerDepartments();
        QTest::mouseClick(host->page()->panel()->applyButton(), Qt::LeftButton);
        settle();
        answerDepartments();
    }

    FakeCallHistoryV2Service &service() { return *fixture.callHistoryServices.back(); }

    void answer(QList<CallHistoryV2Record> records) {
        auto &load = service().loads.back();
        load.answer.complete(VexoClientSuccess(
            CallHistoryV2Snapshot(load.filter, std::move(records), scheduler.now(), false, false)));
        settle();
    }

    ClientSupervisorCallHistoryV2RowPtr rowOf(const QString &id) {
        for (const auto &row : host->search().rows())
            if (row->recordId() == id) return row;
        return nullptr;
    }

    async::FakeScheduler scheduler;
    VexoThemeScope scope;
    SupervisorDependenciesFixture fixture{1};
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{scheduler, 2, 10002};
    FakeRecordingController recordings;
    Host *host = nullptr;
    Overlay *overlay = nullptr;
    int detailsClosed = 0;
};

TEST_F(CallHistoryV2ViewsTest, FindIsDisabledWhileLoadingAndStopKeepsTheRowsReceived) {
    makeHost();
    // The panel makes its buttons anew when the options come.
    const auto find = [this] { return host->page()->panel()->applyButton(); };
    EXPECT_FALSE(canPress(find()));  // the access check runs
    answerDepartments();
    EXPECT_TRUE(canPress(find()));

    QTest::mouseClick(find(), Qt::LeftButton);
    settle();
    answerDepartments();
    ASSERT_EQ(fixture.callHistoryServices.size(), 1u);
    ASSERT_EQ(service().loads.size(), 1u);
    EXPECT_FALSE(canPress(find()));

    service().loads.back().progress(CallHistoryV2Chunk{.records = {record(1), record(2)}});
    scheduler.advance(50ms);
    settle();
    host->search().cancel().ignore();
    settle();
    EXPECT_EQ(host->search().state().phase, ClientSupervisorCallHistoryV2Phase::canceled);
    EXPECT_EQ(host->results()->props().rows.size(), 2u);
    EXPECT_TRUE(host->results()->props().stopped);
    EXPECT_TRUE(canPress(find()));
}

TEST_F(CallHistoryV2ViewsTest, CollapsingTheFormMovesItsMessageToTheStatusLine) {
    makeHost();
    answerDepartments();
    host->search().showMessage("Выберите доступных операторов.");
    settle();
    EXPECT_TRUE(host->page()->messageBar()->isVisibleTo(host));
    EXPECT_EQ(host->page()->messageBar()->props().content, "Выберите доступных операторов.");
    EXPECT_FALSE(host->results()->props().errorText);

    host->search().toggleFilters();
    settle();
    EXPECT_FALSE(host->page()->messageBar()->isVisibleTo(host));
    EXPECT_EQ(host->results()->props().errorText, "Выберите доступных операторов.");
}

TEST_F(CallHistoryV2ViewsTest, AChainStageKeepsTheChainClosingKeepsTheHighlightAndANewSearchResetsBoth) {
    findOnPage();
    answer({record(1, false, "c1"), record(2, false, "c2", "c1"), record(3)});
    host->openDetails(rowOf("2"));
    settle();
    ASSERT_NE(host->details(), nullptr);
    ASSERT_EQ(host->details()->props().chainRows.size(), 2u);
    EXPECT_EQ(host->details()->props().chainRows[0].recordId(), "1");

    host->details()->props().onSelectStage(host->details()->props().chainRows[0]);
    settle();
    EXPECT_EQ(host->details()->props().row.recordId(), "1");
    EXPECT_EQ(host->details()->props().chainRows.size(), 2u);
    EXPECT_EQ(host->selectedRecordId(), "1");

    host->closeDetails();
    settle();
    EXPECT_EQ(host->details(), nullptr);
    EXPECT_EQ(host->selectedRecordId(), "1");

    host->openDetails(rowOf("3"));
    host->verticalScroll().jumpTo(40);
    QTest::mouseClick(host->page()->panel()->applyButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(host->details(), nullptr);
    EXPECT_EQ(host->selectedRecordId(), std::nullopt);
    EXPECT_EQ(host->verticalScroll().offset(), 0);
}

TEST_F(CallHistoryV2ViewsTest, ALateRecordingAnswerAfterAnotherRowWasOpenedIsHarmless) {
    findOnPage();
    answer({record(5, true), record(6, true), record(7)});
    host->openDetails(rowOf("7"));
    settle();
    EXPECT_FALSE(host->recordingLoading());

    host->openDetails(rowOf("5"));
    settle();
    EXPECT_TRUE(host->recordingLoading());
    auto &first = fixture.departments->departmentLoads.back();
    host->openDetails(rowOf("6"));
    settle();
    first.complete(VexoClientSuccess(QStringList{"d1"}));
    settle();
    EXPECT_EQ(host->details()->props().row.recordId(), "6");
    EXPECT_TRUE(host->recordingLoading());
    EXPECT_FALSE(host->recording());

    answerDepartments();
    EXPECT_FALSE(host->recordingLoading());
    ASSERT_TRUE(host->recording());
    EXPECT_EQ(host->recording()->callId, 6);
}

TEST_F(CallHistoryV2ViewsTest, TheFormFallsIntoOneTwoOrThreeColumnsByWidth) {
    struct Case {
        int width;
        int columns;
    };
    for (const Case c : {Case{415, 1}, Case{416, 2}, Case{632, 3}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(ClientSupervisorCallHistoryV2FilterLayout::columnsFor(c.width), c.columns);
        QList<QWidget *> fields;
        for (int i = 0; i < 9; ++i) fields.append(new QLabel(QString::number(i)));
        ClientSupervisorCallHistoryV2FilterLayout layout(fields, {new QLabel("Найти")});
        layout.resize(c.width, layout.heightForWidth(c.width));
        layout.show();
        const int width = (c.width - 16 * (c.columns - 1)) / c.columns;
        EXPECT_EQ(fields[0]->width(), width);
        // The first row's controls side by side as far as the columns go.
        const int onFirstLine = int(std::count_if(fields.begin(), fields.begin() + 3, [&](QWidget *field) {
            return field->y() == fields[0]->y();
        }));
        EXPECT_EQ(onFirstLine, c.columns);
        EXPECT_GT(fields[3]->y(), fields[2]->y());
    }
}

TEST_F(CallHistoryV2ViewsTest, TheFormThatFitsInHalfThePageDoesNotScroll) {
    makeHost();
    answerDepartments();
    auto *form = host->findChild<QScrollArea *>("client-supervisor-call-history-form");
    ASSERT_NE(form, nullptr);
    const QString folder = QCoreApplication::applicationDirPath() + "/screenshots";
    QDir().mkpath(folder);
    for (const QSize size : {QSize(1280, 720), QSize(900, 1000), QSize(600, 1400)}) {
        SCOPED_TRACE(size.width());
        scope.resize(size);
        settle();
        QCoreApplication::sendPostedEvents();
        ASSERT_LT(form->height(), host->height() / 2);
        EXPECT_FALSE(form->verticalScrollBar()->isVisible());
        EXPECT_EQ(form->widget()->height(), form->viewport()->height());
        EXPECT_TRUE(scope.grab().save(folder + QString("/call-history-form-%1.png").arg(size.width())));
    }
    // A form taller than half the page scrolls.
    scope.resize(600, 500);
    settle();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(form->height(), host->height() / 2);
    EXPECT_TRUE(form->verticalScrollBar()->isVisible());
}

TEST_F(CallHistoryV2ViewsTest, EscapeABarrierPressAndARouteChangeCloseThePanelAndKeepThePage) {
    auto *page = new RoutePage();
    makeOverlay(page);
    const auto context = [this] {
        return std::make_shared<const CallHistoryV2AgentContext>(scheduler.now(), CallHistoryV2Origin::task,
                                                                 "q1", "Линия", "u1", "Анна");
    };
    overlay->setRoute(ClientSupervisorRoute::root("departments"));

    overlay->actions().openHistory(context());
    settle();
    ASSERT_TRUE(overlay->isOpen());
    auto *panel = overlay->findChild<QWidget *>("vexo-history-context-flyout");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->size(), QSize(1052, 624));
    // The agent view searched by itself.
    answerDepartments();
    EXPECT_EQ(service().loads.size(), 1u);
    QTest::keyClick(panel, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(overlay->isOpen());

    overlay->actions().openHistory(context());
    settle();
    auto *barrier = overlay->findChild<QWidget *>("vexo-history-context-barrier");
    ASSERT_NE(barrier, nullptr);
    EXPECT_EQ(barrier->accessibleName(), "Закрыть историю вызовов");
    QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    EXPECT_FALSE(overlay->isOpen());

    overlay->actions().openHistory(context());
    settle();
    overlay->setRoute(ClientSupervisorRoute::root("departments"));
    EXPECT_TRUE(overlay->isOpen());
    overlay->setRoute(ClientSupervisorRoute::taskDetail("q1"));
    settle();
    EXPECT_FALSE(overlay->isOpen());
    EXPECT_EQ(overlay->page(), page);
    EXPECT_EQ(page->routes, 3);
}

TEST_F(CallHistoryV2ViewsTest, InTheShellADepartmentsRouteClosesTheAgentPanelAndKeepsThePage) {
    int built = 0;
    RoutePage *page = nullptr;
    const auto props = [&](ClientSupervisorRoute route) {
        return ClientSupervisorShell::Props{
            .route = std::move(route),
            .onNavigate = [](const ClientApplicationRoute &) {},
            .onOpenDestination = [](const QString &) {},
            .buildPage = [&](QWidget *parent, const ClientSupervisorRoute &route) -> QWidget * {
                ++built;
                page = new RoutePage();
                return new Overlay(
                    {.dependencies = fixture.dependencies(),
                     .pageState = &pageState,
                     .cache = &cache,
                     .page = page,
                     .recordingController = &recordings,
                     .downloadRecording =
                         [](VexoCallRecordingReference) { return async::Future<void>::completed(); },
                     .closeCallDetails = [] {},
                     .route = route},
                    parent);
            }};
    };
    auto *shell = new ClientSupervisorShell(props(ClientSupervisorRoute::departmentDetail("d1")));
    scope.setChild(shell);
    scope.show();
    settle();
    auto *shown = Overlay::of(page);
    ASSERT_NE(shown, nullptr);
    shown->open(std::make_shared<const CallHistoryV2AgentContext>(scheduler.now(), CallHistoryV2Origin::task,
                                                                  "q1", "Линия", "u1", "Анна"));
    settle();
    ASSERT_TRUE(shown->isOpen());

    shell->setProps(props(ClientSupervisorRoute::userDetail("d1", "u1")));
    settle();
    EXPECT_EQ(built, 1);
    EXPECT_EQ(Overlay::of(page), shown);
    EXPECT_FALSE(shown->isOpen());
    EXPECT_GE(page->routes, 1);
}

TEST_F(CallHistoryV2ViewsTest, AnEntryOpensTheAgentsCallsOfTodayOnlyUnderAnOverlay) {
    int built = 0;
    const auto builder = [this, &built] {
        ++built;
        return std::make_shared<const CallHistoryV2AgentContext>(scheduler.now(), CallHistoryV2Origin::task,
                                                                 "q1", "Линия", "u1", "Анна");
    };
    auto *alone = new ClientSupervisorCallHistoryV2Entry(builder, new QLabel("Анна"));
    scope.setChild(alone);
    scope.show();
    settle();
    QTest::mouseClick(alone->child(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(alone->menu().isOpen());

    auto *page = new QWidget();
    auto *entry = new ClientSupervisorCallHistoryV2Entry(builder, new QLabel("Анна"), page);
    entry->setGeometry(10, 10, 120, 24);
    makeOverlay(page);
    QTest::mouseClick(entry->child(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(entry->menu().isOpen());
    EXPECT_EQ(built, 0);
    entry->menu().close(true);
    settle();
    EXPECT_EQ(built, 1);
    ASSERT_TRUE(overlay->isOpen());
    auto *title = overlay->host()->findChild<QWidget *>("client-supervisor-call-history-agent-title");
    ASSERT_NE(title, nullptr);
}

}  // namespace
}  // namespace vexo
