#include "client_supervisor/departments/ui/client_supervisor_departments_page.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTest>

#include "client_supervisor/departments/ui/client_supervisor_departments_texts.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "client_supervisor/ui/client_supervisor_text_block.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_ui/controls/vexo_auto_suggest_box.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/filters/vexo_combo_box.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/table/vexo_data_table.h"
#include "vexo_ui/table/vexo_data_table_text_cell.h"

namespace vexo {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using Page = ClientSupervisorDepartmentsPage;

// Types text as the keyboard would, one character at a time (QTest::keyClicks takes ASCII only).
void type(QWidget *editor, const QString &text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(editor, &release);
    }
}

// Counts the paints of a widget and everything inside it.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget *root) : root_(root) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PaintCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget == root_ || root_->isAncestorOf(widget)) ++paints;
        }
        return false;
    }
    int paints = 0;

private:
    QWidget *root_;
};

TEST(DepartmentsTexts, DurationsInTheirTwoForms) {
    const DateTime now = DateTime::fromMicrosecondsSinceEpoch(1'800'000'000'000'000, true);
    struct Case {
        std::optional<Duration> ago;  // none: no start
        QString counter;
        QString card;
    } cases[] = {
        {std::nullopt, u"00:00"_s, u"00:00"_s}, {-30s, u"00:00"_s, u"00:00"_s},  // a start in the future
        {299s, u"04:59"_s, u"04:59"_s},         {59min + 59s, u"59:59"_s, u"59:59"_s},
        {75min, u"75:00"_s, u"01:15:00"_s},     {100h + 1s, u"6000:01"_s, u"100:00:01"_s},
    };
    for (const Case &c : cases) {
        const std::optional<DateTime> start =
            c.ago ? std::optional(now.add(-*c.ago)) : std::optional<DateTime>();
        const Duration elapsed = clientSupervisorDepartmentElapsed(start, now);
        EXPECT_EQ(clientSupervisorDepartmentCounterText(elapsed), c.counter);
        EXPECT_EQ(clientSupervisorDepartmentCardText(elapsed), c.card);
    }
}

TEST(DepartmentsTexts, OperatorLabels) {
    struct Case {
        QString id, name, label;
    } cases[] = {
        {u"u1"_s, u"Анна"_s, u"Анна (u1)"_s},
        {u"U1"_s, u" u1 "_s, u"u1"_s},
        {u"u1"_s, u"Анна (U1)"_s, u"Анна (U1)"_s},
        {u"u1"_s, u"Анна u1"_s, u"Анна u1 (u1)"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(clientSupervisorDepartmentOperatorLabel({.id = c.id, .name = c.name, .extension = {}}),
                  c.label)
            << c.name.toStdString();
}

TEST(DepartmentsTexts, BodyGeometry) {
    struct Case {
        QSize size;
        int panelWidth;
        bool sideBySide;
    } cases[] = {{{700, 500}, 280, true},
                 {{1000, 500}, 340, true},
                 {{2000, 500}, 430, true},
                 {{699, 500}, 699, false}};
    for (const Case &c : cases) {
        const auto geometry = clientSupervisorDepartmentsBodyGeometry(c.size);
        EXPECT_EQ(geometry.panel.width(), c.panelWidth) << c.size.width();
        EXPECT_EQ(geometry.panel.top() == 0, c.sideBySide) << c.size.width();
        EXPECT_FALSE(geometry.scrolls);
    }
    const auto stacked = clientSupervisorDepartmentsBodyGeometry({600, 508});
    EXPECT_EQ(stacked.table.height(), 300);
    EXPECT_EQ(stacked.panel.height(), 200);
    const auto low = clientSupervisorDepartmentsBodyGeometry({600, 270});
    EXPECT_TRUE(low.scrolls);
    EXPECT_EQ(low.table.height(), 190);
    EXPECT_EQ(low.panel.height(), 220);
    EXPECT_EQ(low.panel.top(), 198);
}

class DepartmentsPageTest : public ::testing::Test {
protected:
    DepartmentsPageTest() : scope(VexoThemeData::defaultLight()) {}
    ~DepartmentsPageTest() override {
        scope.setChild(nullptr);
        settle();
    }
    void publish(QList<DirectoryDepartment> departments, QList<DirectoryUser> users) {
        fixture.directory->publish(DirectorySnapshot::build({.users = users, .departments = departments}, 1));
    }
    void make(
        ClientSupervisorRoute route = ClientSupervisorRoute::root(ClientSupervisorSection::departments)) {
        page = new Page({.route = route,
                         .dependencies = fixture.dependencies(),
                         .pageState = &pageState,
                         .snapshotCache = &cache,
                         .onNavigate = [this](const ClientApplicationRoute &r) { navigated.append(r); },
                         .onChangeUserStatus =
                             [this](const SupervisorUserStatusCommand &command) {
                                 commands.append(command.userId());
                                 return fixture.departments->setUserStatus(command);
                             },
                         .onFailure = [](const VexoClientFailure &) {}});
        scope.setChild(page);
        scope.resize(1280, 720);
        scope.show();
        settle();
    }
    void answerPermitted(QStringList permitted) {
        ASSERT_FALSE(fixture.departments->departmentLoads.empty());
        fixture.departments->departmentLoads.back().complete(VexoClientSuccess(std::move(permitted)));
        settle();
    }
    void settle() {
        for (int i = 0; i < 3; ++i) {
            scheduler.flushMicrotasks();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    void call(const QString &user, const QString &id, Duration ago) {
        ClientMonitoredCallFields fields{.callId = id, .createdAt = scheduler.now().add(-ago)};
        fixture.clientCalls->current()->send(ClientCallsMonitorActiveCallEvent{
            .userId = user, .streamEpoch = epoch, .call = ClientMonitoredCall(fields)});
        settle();
    }
    void goLive() {
        auto &lease = *fixture.clientCalls->current();
        lease.publish({.selection = lease.selections.back(), .live = true, .streamEpoch = epoch});
        settle();
    }
    template <class T = QWidget>
    T *find(const QString &key) const {
        return page->findChild<T *>(key);
    }

    async::FakeScheduler scheduler;
    VexoThemeScope scope;
    SupervisorDependenciesFixture fixture{1};
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{scheduler};
    Page *page = nullptr;
    QList<ClientApplicationRoute> navigated;
    QStringList commands;
    qint64 epoch = 1;
};

TEST_F(DepartmentsPageTest, OneDepartmentGivesADisabledBoxWithItsTitle) {
    publish({{.id = u"d1"_s, .title = u"Продажи"_s}},
            {{.id = u"u1"_s, .name = u"Анна"_s, .departmentId = u"d1"_s}});
    make();
    answerPermitted({u"d1"_s});
    scheduler.advance(0ms);
    settle();
    auto *box = find<VexoAutoSuggestBox>(Page::searchKey);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->props().enabled);
    EXPECT_EQ(box->props().placeholder, u"Нет доступных подразделений"_s);
    EXPECT_EQ(box->input()->controller().text(), u"Продажи"_s);
    EXPECT_EQ(box->width(), 280);
}

TEST_F(DepartmentsPageTest, NoDepartmentSaysSo) {
    publish({}, {});
    make();
    answerPermitted({});
    auto *box = find<VexoAutoSuggestBox>(Page::searchKey);
    EXPECT_FALSE(box->props().enabled);
    EXPECT_EQ(box->props().placeholder, u"Нет доступных подразделений"_s);
    EXPECT_EQ(find<ClientSupervisorTextBlock>(u"client-supervisor-departments-empty"_s)->props().text,
              u"Нет доступных подразделений с операторами"_s);
}

class DepartmentsPageWithCallsTest : public DepartmentsPageTest {
protected:
    void SetUp() override {
        publish({{.id = u"d1"_s, .title = u"Продажи"_s}, {.id = u"d2"_s, .title = u"Поддержка"_s}},
                {{.id = u"u1"_s, .name = u"Анна"_s, .extension = u"101"_s, .departmentId = u"d1"_s},
                 {.id = u"u2"_s, .name = u"Борис (u2)"_s, .departmentId = u"d1"_s},
                 {.id = u"u3"_s, .name = u"Вера"_s, .departmentId = u"d2"_s}});
        make(ClientSupervisorRoute::departmentDetail(u"d1"_s));
        answerPermitted({u"d1"_s, u"d2"_s});
        goLive();
    }
    VexoDataTableTextCell *time(const QString &callId) const {
        return find<VexoDataTableTextCell>(Page::timeKeyPrefix + callId);
    }
};

TEST_F(DepartmentsPageWithCallsTest, CountersTurnRedAfterFiveMinutesAndRunOnTheClock) {
    call(u"u1"_s, u"c1"_s, 299s);
    call(u"u2"_s, u"c2"_s, 301s);
    ASSERT_NE(time(u"c1"_s), nullptr);
    const VexoColorScheme &colors = VexoThemeData::defaultLight().colorScheme();
    // Up to 300 s in the primary colour, beyond in danger: at the start and after the first tick.
    struct Shown {
        QString c1;
        QString c2;
    } ticks[] = {{u"04:59"_s, u"05:01"_s}, {u"05:00"_s, u"05:02"_s}};
    for (const Shown &shown : ticks) {
        EXPECT_EQ(time(u"c1"_s)->props().text, shown.c1);
        EXPECT_EQ(time(u"c1"_s)->props().style->color, colors.textPrimary) << shown.c1.toStdString();
        EXPECT_EQ(time(u"c2"_s)->props().text, shown.c2);
        EXPECT_EQ(time(u"c2"_s)->props().style->color, colors.danger) << shown.c2.toStdString();
        scheduler.advance(1s);
        settle();
    }
}

TEST_F(DepartmentsPageWithCallsTest, TheTableCountsMinutesAndTheCardHoursOfTheSameUnansweredCall) {
    struct Case {
        Duration ago;
        QString counter;
        QString card;
    } cases[] = {{75min, u"75:00"_s, u"01:15:00"_s}, {-30s, u"00:00"_s, u"00:00"_s}};  // -30 s: in the future
    int n = 0;
    for (const Case &c : cases) {
        const QString id = u"c"_s + QString::number(++n);
        call(u"u1"_s, id, c.ago);
        page->controller().selectUser(u"u1"_s);
        settle();
        ASSERT_NE(time(id), nullptr);
        EXPECT_EQ(time(id)->props().text, c.counter);
        QWidget *card = find(Page::cardKeyPrefix + id);
        ASSERT_NE(card, nullptr) << id.toStdString();
        auto *duration = card->findChild<VexoDataTableTextCell *>();
        ASSERT_NE(duration, nullptr);
        EXPECT_EQ(duration->props().text, c.card);
    }
}

TEST_F(DepartmentsPageWithCallsTest, FourCallsShowTheFirstTheLastAndTheCountBetween) {
    for (int i = 1; i <= 4; ++i) call(u"u1"_s, u"c"_s + QString::number(i), 10s);
    auto *summary = find(Page::summaryKeyPrefix + u"u1"_s);
    ASSERT_NE(summary, nullptr);
    EXPECT_NE(find(Page::slotKeyPrefix + u"c1"_s), nullptr);
    EXPECT_NE(find(Page::slotKeyPrefix + u"c4"_s), nullptr);
    EXPECT_EQ(find(Page::slotKeyPrefix + u"c2"_s), nullptr);
    EXPECT_EQ(find<ClientSupervisorTextBlock>(Page::overflowKeyPrefix + u"u1"_s)->props().text, u"+2"_s);
    const QString first = page->controller().liveStateFor(u"u1"_s)->value().calls.front().title;
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(summary->toolTip(), first + u"; ещё 3"_s);
}

TEST_F(DepartmentsPageWithCallsTest, TheSummaryFollowsTheCallsAndAPresenceLeavesItAsItWas) {
    call(u"u1"_s, u"c1"_s, 10s);
    call(u"u1"_s, u"c2"_s, 400s);
    scheduler.advance(1s);
    settle();
    QWidget *second = find(Page::slotKeyPrefix + u"c2"_s);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(time(u"c2"_s)->props().text, u"06:41"_s);

    fixture.clientCalls->current()->send(ClientCallsMonitorPresenceEvent{
        .userId = u"u1"_s, .streamEpoch = epoch, .presence = VexoPresenceValue::busy});
    settle();
    EXPECT_EQ(find(Page::slotKeyPrefix + u"c2"_s), second);
    EXPECT_EQ(time(u"c2"_s)->props().text, u"06:41"_s);

    // The second call ends: only the first shows; a new one takes the second place with its own time.
    fixture.clientCalls->current()->send(
        ClientCallsMonitorEndedCallEvent{.userId = u"u1"_s, .streamEpoch = epoch, .callId = u"c2"_s});
    settle();
    EXPECT_EQ(find(Page::slotKeyPrefix + u"c2"_s), nullptr);
    EXPECT_EQ(time(u"c2"_s), nullptr);
    EXPECT_NE(find(Page::slotKeyPrefix + u"c1"_s), nullptr);
    call(u"u1"_s, u"c3"_s, 20s);
    ASSERT_NE(time(u"c3"_s), nullptr);
    EXPECT_TRUE(find(Page::slotKeyPrefix + u"c3"_s)->isVisible());
    scheduler.advance(1s);
    settle();
    EXPECT_EQ(time(u"c3"_s)->props().text, u"00:21"_s);
    EXPECT_EQ(time(u"c3"_s)->props().style->color, VexoThemeData::defaultLight().colorScheme().textPrimary);
}

TEST_F(DepartmentsPageWithCallsTest, CancellingTheOfflineDialogSendsNothing) {
    page->controller().selectUser(u"u1"_s);
    settle();
    page->controller().setStatusDraft(SupervisorUserStatus::offline);
    settle();
    auto done = page->applyStatus();
    settle();
    auto *dialog = scope.findChild<VexoContentDialog *>(u"client-supervisor-departments-offline-dialog"_s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_LE(dialog->maximumWidth(), 368);
    dialog->done(0);
    settle();
    EXPECT_TRUE(commands.isEmpty());
}

TEST_F(DepartmentsPageWithCallsTest, AnotherOperatorSelectedWhileAskingSendsNothing) {
    page->controller().selectUser(u"u1"_s);
    settle();
    page->controller().setStatusDraft(SupervisorUserStatus::offline);
    settle();
    auto done = page->applyStatus();
    settle();
    auto *dialog = scope.findChild<VexoContentDialog *>(u"client-supervisor-departments-offline-dialog"_s);
    ASSERT_NE(dialog, nullptr);
    page->controller().selectUser(u"u2"_s);
    settle();
    dialog->done(1);
    settle();
    EXPECT_TRUE(commands.isEmpty());
}

TEST_F(DepartmentsPageWithCallsTest, ANameHoldingTheIdIsLabelledByTheNameAlone) {
    bool found = false;
    for (auto *cell : page->findChildren<VexoDataTableTextCell *>())
        if (cell->props().text == u"Борис (u2)"_s) found = true;
    EXPECT_TRUE(found);
}

TEST_F(DepartmentsPageWithCallsTest, ARouteToAnotherDepartmentScrollsToTheTopAfterTheFrame) {
    page->verticalController().jumpTo(40);
    page->setRoute(ClientSupervisorRoute::departmentDetail(u"d2"_s));
    page->verticalController().jumpTo(40);
    scheduler.advance(0ms);
    settle();
    EXPECT_EQ(page->verticalController().offset(), 0);
}

TEST_F(DepartmentsPageWithCallsTest, TypingThenLeavingTheBoxRestoresTheTitleAndClearsTheFilter) {
    auto *box = find<VexoAutoSuggestBox>(Page::searchKey);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->props().enabled);
    scheduler.advance(0ms);
    settle();
    EXPECT_EQ(box->input()->controller().text(), u"Продажи"_s);
    QWidget *editor = box->input()->editor();
    scope.activateWindow();
    editor->setFocus();
    settle();
    ASSERT_TRUE(editor->hasFocus());
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    type(editor, u"Подд"_s);
    settle();
    EXPECT_EQ(page->controller().state().search, u"Подд"_s);
    EXPECT_EQ(box->props().itemCount, 1);

    editor->clearFocus();
    settle();
    EXPECT_EQ(box->input()->controller().text(), u"Продажи"_s);
    EXPECT_TRUE(page->controller().state().search.isEmpty());
    EXPECT_EQ(box->props().itemCount, 2);
}

class DepartmentsPageOfManyTest : public DepartmentsPageTest {
protected:
    void SetUp() override {
        QList<DirectoryUser> users;
        for (int i = 1; i <= 80; ++i) {
            const QString id = u"u%1"_s.arg(i, 2, 10, QLatin1Char('0'));
            users.append({.id = id, .name = u"Оператор "_s + id, .departmentId = u"d1"_s});
        }
        publish({{.id = u"d1"_s, .title = u"Продажи"_s}}, users);
        make(ClientSupervisorRoute::departmentDetail(u"d1"_s));
        answerPermitted({u"d1"_s});
        goLive();
    }
};

TEST_F(DepartmentsPageOfManyTest, ALiveEventForAnOperatorOffScreenRepaintsNothing) {
    auto *table = find<VexoDataTable>(Page::tableKey);
    ASSERT_NE(table, nullptr);
    const auto [first, last] = table->boundRows();
    ASSERT_LT(last, 70);
    EXPECT_EQ(find(Page::summaryKeyPrefix + u"u80"_s), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scope));
    PaintCounter counter(table);
    table->update();
    settle();
    ASSERT_GT(counter.paints, 0);
    counter.paints = 0;
    call(u"u80"_s, u"far"_s, 10s);
    scheduler.advance(1s);  // a tick of the clock too
    settle();
    EXPECT_EQ(counter.paints, 0);

    // The same event for a visible operator repaints its row.
    call(u"u01"_s, u"near"_s, 10s);
    settle();
    EXPECT_NE(find(Page::summaryKeyPrefix + u"u01"_s), nullptr);
    // The call shows in the row, which had none before.
    QWidget *near = find(Page::slotKeyPrefix + u"near"_s);
    ASSERT_NE(near, nullptr);
    EXPECT_GT(near->height(), 0);
    EXPECT_GT(counter.paints, 0);
}

}  // namespace
}  // namespace vexo
