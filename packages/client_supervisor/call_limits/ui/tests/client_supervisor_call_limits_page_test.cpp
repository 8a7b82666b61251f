#include "client_supervisor/call_limits/ui/client_supervisor_call_limits_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include "client_supervisor/call_limits/ui/client_supervisor_call_limits_transfer_list.h"
#include "client_supervisor/outbound_campaigns/ui/client_supervisor_lazy_list.h"
#include "client_supervisor/testing/fake_supervisor_call_limits_repository.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "client_supervisor/ui/client_supervisor_agent_transfer_group_row.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/dnd/vexo_drag_session.h"
#include "vexo_ui/dnd/vexo_drag_source.h"
#include "vexo_ui/table/vexo_data_table.h"
#include "vexo_ui/table/vexo_data_table_parts.h"

namespace vexo {
namespace {

using namespace Qt::Literals::StringLiterals;
using Limit = std::optional<qint64>;

// Two managed departments (Москва with six operators, Юг with two) and one the supervisor does not
// manage (Бухгалтерия, anna).
QList<DirectoryUser> users() {
    return {{.id = u"ivan"_s, .name = u"Иван"_s, .departmentId = u"d-msk"_s},
            {.id = u"lev"_s, .name = u"Лев"_s, .departmentId = u"d-msk"_s},
            {.id = u"max"_s, .name = u"Макс"_s, .departmentId = u"d-msk"_s},
            {.id = u"nina"_s, .name = u"Нина"_s, .departmentId = u"d-msk"_s},
            {.id = u"oleg"_s, .name = u"Олег"_s, .departmentId = u"d-msk"_s},
            {.id = u"pavel"_s, .name = u"Павел"_s, .departmentId = u"d-msk"_s},
            {.id = u"petr"_s, .name = u"Пётр"_s, .departmentId = u"d-south"_s},
            {.id = u"rita"_s, .name = u"Рита"_s, .departmentId = u"d-south"_s},
            {.id = u"anna"_s, .name = u"Анна"_s, .departmentId = u"d-acc"_s}};
}

QList<DirectoryDepartment> departments() {
    return {{.id = u"d-msk"_s, .title = u"Москва"_s},
            {.id = u"d-south"_s, .title = u"Юг"_s},
            {.id = u"d-acc"_s, .title = u"Бухгалтерия"_s}};
}

const QStringList managed = {u"d-msk"_s, u"d-south"_s};

// ivan, lev and petr have limits; anna has one but is not managed.
QList<FakeCallLimit> serverLimits() {
    return {{u"ivan"_s, 3, 10}, {u"lev"_s, 1, 4}, {u"petr"_s, 0, 2}, {u"anna"_s, 5, 6}};
}

bool shown(const QWidget *widget) {
    return widget && widget->isVisibleTo(widget->window());
}

class CallLimitsPageTest : public ::testing::Test {
protected:
    CallLimitsPageTest() {
        fixture.directory->publish(
            DirectorySnapshot::build({.users = users(), .departments = departments()}, 1));
    }
    ~CallLimitsPageTest() override {
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void open(ClientSupervisorRoute route, QSize size = {1000, 640}) {
        auto bundle = fixture.dependencies();
        bundle.callLimits = limits;
        page.reset(ClientSupervisorCallLimitsPage::create(ClientSupervisorCallLimitsPage::Props{
            .route = std::move(route),
            .dependencies = bundle,
            .pageStateStore = &pageState,
            .onNavigate = [this](const ClientApplicationRoute &r) { navigated.append(r); },
            .onFailure = [this](const VexoClientFailure &f) { failures.append(f.code()); }}));
        page->resize(size);
        page->show();
        settle();
    }
    void openEditor() { open(ClientSupervisorRoute::callLimitsEdit()); }
    void openOverview() { open(ClientSupervisorRoute::root(ClientSupervisorSection::groupNumberLimits)); }

    void answerLoad(QList<FakeCallLimit> entries = serverLimits()) {
        settle();
        ASSERT_FALSE(fixture.departments->departmentLoads.empty());
        ASSERT_FALSE(limits->limitLoads.empty());
        fixture.departments->departmentLoads.back().complete(VexoClientSuccess(managed));
        limits->limitLoads.back().complete(VexoClientSuccess(callLimitsSnapshotOf(entries)));
        settle();
        ASSERT_TRUE(page->controller().state().loaded);
    }
    // Rings and bars animate on periodic timers: the scheduler runs what is due, not until idle.
    void settle() {
        scheduler.flushMicrotasks();
        QCoreApplication::processEvents();
        scheduler.flushMicrotasks();
    }

    template <class T = QWidget>
    T *find(const QString &key) const {
        for (T *widget : page->window()->findChildren<T *>(key))
            if (shown(widget)) return widget;
        return nullptr;
    }
    ClientSupervisorCallLimitsTransferList *list(bool included) const {
        return find<ClientSupervisorCallLimitsTransferList>(included ? u"call-limits-included"_s
                                                                     : u"call-limits-available"_s);
    }
    VexoTextInput *limitInput(const QString &id) const {
        return find<VexoTextInput>(u"limit-input-"_s + id + u'-' + QString::number(page->inputRevision()));
    }
    // The text replaces the input's in one edit, as a paste does.
    void type(const QString &id, const QString &text) {
        VexoTextInput *input = limitInput(id);
        ASSERT_NE(input, nullptr) << id.toStdString();
        paste(input, text);
    }
    void paste(VexoTextInput *input, const QString &text) {
        auto *line = qobject_cast<QLineEdit *>(input->editor());
        ASSERT_NE(line, nullptr);
        line->setFocus();
        line->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(line, Qt::Key_Backspace);
        } else {
            line->insert(text);
        }
        settle();
    }
    QString inputText(const QString &id) const {
        VexoTextInput *input = limitInput(id);
        return input ? input->controller().text() : u"<none>"_s;
    }
    bool saveEnabled() const { return find<VexoButton>(u"call-limits-save"_s)->isEnabled(); }
    std::optional<QString> errorText() const {
        auto *bar = find<VexoInfoBar>(u"call-limits-error"_s);
        if (!bar) return std::nullopt;
        return bar->props().content;
    }
    Limit editedLimit(const QString &id) const {
        for (const auto &row : page->controller().state().editableRows)
            if (row.userId == id) return row.limit;
        return -1;
    }
    QStringList idsOf(const QList<ClientSupervisorCallLimitGroup> &groups) const {
        QStringList ids;
        for (const auto &group : groups)
            for (const auto &row : group.rows) ids.append(row.userId);
        return ids;
    }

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
    VexoContentDialog *dialog() const {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<VexoContentDialog *>(top); d && d->isVisible()) return d;
        return page->window()->findChild<VexoContentDialog *>();
    }

    async::FakeScheduler scheduler;
    SupervisorDependenciesFixture fixture;
    std::shared_ptr<FakeSupervisorCallLimitsRepository> limits =
        std::make_shared<FakeSupervisorCallLimitsRepository>();
    MemoryClientPageStateStore pageState;
    std::unique_ptr<ClientSupervisorCallLimitsPage> page;
    QList<ClientApplicationRoute> navigated;
    QStringList failures;
    QWidget *grabbed = nullptr;
    QPoint pointer;
};

ClientApplicationRoute overview() {
    return ClientSupervisorRoute::root(ClientSupervisorSection::groupNumberLimits).toApplicationRoute();
}

TEST(CallLimitText, ReadsWholeNumbersInRangeOrNothing) {
    struct Case {
        const char *text;
        std::optional<Limit> expected;
    };
    const Case cases[] = {
        {"", Limit()},
        {"   ", Limit()},
        {" 7 ", Limit(7)},
        {"0", Limit(0)},
        {"2147483647", Limit(2147483647)},
        {"+5", Limit(5)},
        {"0x1F", Limit(31)},
        {"0X1f", Limit(31)},
        {"2147483648", std::nullopt},
        {"-1", std::nullopt},
        {"12a", std::nullopt},
        {"1.5", std::nullopt},
        {"0x", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readClientSupervisorCallLimitText(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST_F(CallLimitsPageTest, ValidTextsReachTheControllerAndInvalidOnesStayInTheInput) {
    openEditor();
    answerLoad();
    // Key by key: every keystroke hands the whole text over.
    auto *ivan = qobject_cast<QLineEdit *>(limitInput(u"ivan"_s)->editor());
    ivan->setFocus();
    ivan->selectAll();
    QTest::keyClicks(ivan, u" 7 "_s);
    settle();
    EXPECT_EQ(editedLimit(u"ivan"_s), Limit(7));
    EXPECT_TRUE(ivan->hasFocus());
    EXPECT_EQ(inputText(u"ivan"_s), u" 7 "_s);  // as typed: the text reads as the limit
    EXPECT_FALSE(errorText());
    EXPECT_TRUE(saveEnabled());

    type(u"lev"_s, u""_s);
    EXPECT_EQ(editedLimit(u"lev"_s), Limit());
    EXPECT_EQ(inputText(u"lev"_s), QString());

    type(u"petr"_s, u"0x1F"_s);
    EXPECT_EQ(editedLimit(u"petr"_s), Limit(31));

    for (const QString &bad : {u"2147483648"_s, u"-1"_s}) {
        SCOPED_TRACE(bad.toStdString());
        type(u"petr"_s, bad);
        EXPECT_EQ(editedLimit(u"petr"_s), Limit(31));  // unchanged
        EXPECT_EQ(errorText(), u"Лимит должен быть целым числом от 0 до 2147483647."_s);
        EXPECT_FALSE(saveEnabled());
        EXPECT_EQ(page->invalidLimitTexts().value(u"petr"_s), bad);
    }
    type(u"petr"_s, u"2147483647"_s);
    EXPECT_EQ(editedLimit(u"petr"_s), Limit(2147483647));
    EXPECT_FALSE(errorText());
    EXPECT_TRUE(saveEnabled());

    // An empty limit goes out as one without a value, which the server keeps as 0.
    find<VexoButton>(u"call-limits-save"_s)->click();
    settle();
    ASSERT_EQ(fixture.departments->departmentLoads.size(), 2u);
    fixture.departments->departmentLoads.back().complete(VexoClientSuccess(managed));
    limits->limitLoads.back().complete(VexoClientSuccess(callLimitsSnapshotOf(serverLimits())));
    settle();
    ASSERT_EQ(limits->saves.size(), 1u);
    EXPECT_EQ(limits->lastSaved().value(u"lev"_s, Limit(-1)), Limit());
    EXPECT_EQ(limits->lastSaved().value(u"ivan"_s), Limit(7));
}

TEST_F(CallLimitsPageTest, AnInvalidTextOutlivesScrollingAndGoesWithTheOperator) {
    // Forty operators with limits: the included list scrolls.
    QList<DirectoryUser> many = users();
    QList<FakeCallLimit> entries = serverLimits();
    for (int i = 0; i < 40; ++i) {
        const QString id = u"op-%1"_s.arg(i, 2, 10, QLatin1Char('0'));
        many.append({.id = id, .name = u"Оператор "_s + QString::number(i), .departmentId = u"d-south"_s});
        entries.append({id, i, i});
    }
    fixture.directory->publish(DirectorySnapshot::build({.users = many, .departments = departments()}, 2));
    openEditor();
    answerLoad(entries);
    type(u"op-00"_s, u"1"_s);  // a change, so that only the invalid text blocks saving
    type(u"ivan"_s, u"12a"_s);
    EXPECT_EQ(errorText(), u"Лимит должен быть целым числом от 0 до 2147483647."_s);
    EXPECT_FALSE(saveEnabled());
    EXPECT_EQ(editedLimit(u"ivan"_s), Limit(10));

    ClientSupervisorLazyList *items = list(true)->list();
    ASSERT_NE(items, nullptr);
    items->verticalScrollBar()->setValue(items->verticalScrollBar()->maximum());
    settle();
    EXPECT_EQ(limitInput(u"ivan"_s), nullptr);
    items->verticalScrollBar()->setValue(0);
    settle();
    EXPECT_EQ(inputText(u"ivan"_s), u"12a"_s);

    drag(find(u"limit-drag-true-ivan"_s), list(false));
    EXPECT_FALSE(idsOf(page->controller().state().includedGroups).contains(u"ivan"_s));
    EXPECT_FALSE(errorText());
    EXPECT_TRUE(page->invalidLimitKeys().isEmpty());
    EXPECT_TRUE(saveEnabled());
}

TEST_F(CallLimitsPageTest, ADropIsTakenOnlyFromTheOtherList) {
    openEditor();
    answerLoad();
    ASSERT_TRUE(idsOf(page->controller().state().availableGroups).contains(u"max"_s));
    // Over its own list the drag lights nothing and the release changes nothing.
    drag(find(u"limit-drag-false-max"_s), list(false), /*hold*/ true);
    EXPECT_TRUE(VexoDragSession::of(page.get())->isActive());
    EXPECT_FALSE(list(false)->isHighlighted());
    release();
    EXPECT_TRUE(idsOf(page->controller().state().availableGroups).contains(u"max"_s));
    EXPECT_FALSE(page->controller().state().dirty);

    // Over the other list it lights up while hovering, and the drop includes.
    drag(find(u"limit-drag-false-max"_s), list(true), /*hold*/ true);
    EXPECT_TRUE(list(true)->isHighlighted());
    moveTo(list(false)->mapToGlobal(list(false)->rect().center()));
    EXPECT_FALSE(list(true)->isHighlighted());
    moveTo(list(true)->mapToGlobal(list(true)->rect().center()));
    EXPECT_TRUE(list(true)->isHighlighted());
    release();
    EXPECT_FALSE(list(true)->isHighlighted());
    EXPECT_TRUE(idsOf(page->controller().state().includedGroups).contains(u"max"_s));
    EXPECT_EQ(editedLimit(u"max"_s), Limit());
    EXPECT_TRUE(page->controller().state().dirty);
}

TEST_F(CallLimitsPageTest, LockedItemsDoNotDrag) {
    openEditor();
    answerLoad();
    // anna's department is not managed: its row and anna herself are locked.
    auto *group = find<VexoDragSource>(u"limit-group-true-d-acc"_s);
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->props().enabled);
    EXPECT_FALSE(static_cast<ClientSupervisorAgentTransferGroupRow *>(group->child())->props().draggable);
    auto *anna = find<VexoDragSource>(u"limit-drag-true-anna"_s);
    ASSERT_NE(anna, nullptr);
    EXPECT_FALSE(anna->props().enabled);
    EXPECT_EQ(anna->toolTip(), u"Анна. Недоступно для изменения"_s);
    EXPECT_EQ(anna->cursor().shape(), Qt::ArrowCursor);
    for (QWidget *locked : {static_cast<QWidget *>(group), static_cast<QWidget *>(anna)}) {
        drag(locked, list(false));
        EXPECT_FALSE(VexoDragSession::of(page.get())->isActive());
    }
    EXPECT_TRUE(idsOf(page->controller().state().includedGroups).contains(u"anna"_s));
    EXPECT_FALSE(page->controller().state().dirty);
}

TEST_F(CallLimitsPageTest, ADepartmentRowCarriesItsOperatorsThatTheSearchHides) {
    openEditor();
    answerLoad();
    auto *search = find<VexoTextInput>(u"call-limits-available-search"_s);
    ASSERT_NE(search, nullptr);
    paste(search, u"нин"_s);
    scheduler.advance(std::chrono::milliseconds(159));
    settle();
    EXPECT_EQ(idsOf(page->controller().state().availableGroups).size(), 5);  // not applied yet
    scheduler.advance(std::chrono::milliseconds(1));
    settle();
    ASSERT_EQ(idsOf(page->controller().state().availableGroups), QStringList{u"nina"_s});

    drag(find(u"limit-group-false-d-msk"_s), list(true));
    const QStringList included = idsOf(page->controller().state().includedGroups);
    for (const QString &id : {u"max"_s, u"nina"_s, u"oleg"_s, u"pavel"_s})
        EXPECT_TRUE(included.contains(id)) << id.toStdString();
    EXPECT_FALSE(included.contains(u"rita"_s));
}

TEST_F(CallLimitsPageTest, LeavingTheEditorAsksOnlyWhenThereIsSomethingToLose) {
    struct Case {
        const char *name;
        bool viaCancel;
        bool change;
    };
    for (const Case &c : {Case{"cancel, clean", true, false}, Case{"back, clean", false, false},
                          Case{"cancel, changed", true, true}, Case{"back, changed", false, true}}) {
        SCOPED_TRACE(c.name);
        navigated.clear();
        openEditor();
        answerLoad();
        if (c.change) type(u"ivan"_s, u"9"_s);
        const auto leave = [&] {
            if (c.viaCancel) {
                find<VexoButton>(u"call-limits-cancel"_s)->click();
            } else {
                auto *asking = dynamic_cast<ClientSupervisorCloseRequest *>(page.get());
                ASSERT_NE(asking, nullptr);
                asking->requestClose();
            }
            settle();
        };
        leave();
        if (!c.change) {
            EXPECT_EQ(dialog(), nullptr);
            EXPECT_EQ(navigated, QList<ClientApplicationRoute>{overview()});
            continue;
        }
        VexoContentDialog *asked = dialog();
        ASSERT_NE(asked, nullptr);
        EXPECT_EQ(asked->props().title, u"Закрыть редактор?"_s);
        EXPECT_EQ(asked->props().cancelText, u"Остаться"_s);
        EXPECT_EQ(asked->props().confirmText, u"Закрыть"_s);
        // A second request while it asks does nothing.
        page->requestClose();
        asked->cancelButton()->click();
        settle();
        EXPECT_TRUE(navigated.isEmpty());
        EXPECT_FALSE(page->isClosing());
        leave();
        ASSERT_NE(dialog(), nullptr);
        dialog()->confirmButton()->click();
        settle();
        EXPECT_EQ(navigated, QList<ClientApplicationRoute>{overview()});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(CallLimitsPageTest, TheOverviewKeepsItsSortAndOffsetsAcrossAVisitToTheEditor) {
    QList<DirectoryUser> many = users();
    QList<FakeCallLimit> entries;
    for (int i = 0; i < 40; ++i) {
        const QString id = u"op-%1"_s.arg(i, 2, 10, QLatin1Char('0'));
        many.append({.id = id, .name = u"Оператор "_s + QString::number(i), .departmentId = u"d-south"_s});
        entries.append({id, i % 7, i});
    }
    fixture.directory->publish(DirectorySnapshot::build({.users = many, .departments = departments()}, 2));
    openOverview();
    answerLoad(entries);
    EXPECT_EQ(find<VexoDataTable>(u"call-limits-table"_s)->props().rowCount, 40);
    // Two clicks on "Звонки": descending.
    for (int i = 0; i < 2; ++i)
        find<detail::VexoDataTableHeaderCell>(u"vexo-data-table-header-calls"_s)->activate();
    EXPECT_EQ(page->controller().state().sortColumn, u"calls"_s);
    EXPECT_FALSE(page->controller().state().sortAscending);
    page->verticalController().jumpTo(200);
    settle();

    find<QAbstractButton>(u"call-limits-settings"_s)->click();
    EXPECT_EQ(navigated.back(), ClientSupervisorRoute::callLimitsEdit().toApplicationRoute());
    openEditor();  // the overview goes, the editor comes
    answerLoad(entries);
    // An edit, a save: back to the overview, which loads again.
    type(u"op-00"_s, u"5"_s);
    find<VexoButton>(u"call-limits-save"_s)->click();
    settle();
    fixture.departments->departmentLoads.back().complete(VexoClientSuccess(managed));
    limits->limitLoads.back().complete(VexoClientSuccess(callLimitsSnapshotOf(entries)));
    settle();
    limits->saves.back().answer.complete(VexoClientSuccess<void>());
    settle();
    EXPECT_EQ(navigated.back(), overview());

    const std::size_t loadsBefore = limits->limitLoads.size();
    openOverview();
    EXPECT_EQ(limits->limitLoads.size(), loadsBefore + 1);
    EXPECT_EQ(page->controller().state().sortColumn, u"calls"_s);
    EXPECT_FALSE(page->controller().state().sortAscending);
    answerLoad(entries);
    EXPECT_DOUBLE_EQ(page->verticalController().offset(), 200);
    EXPECT_EQ(
        pageState.read(clientSupervisorCallLimitsMementoKey()),
        (ClientSupervisorCallLimitsMemento{
            .sortColumn = u"calls"_s, .sortAscending = false, .verticalOffset = 200, .horizontalOffset = 0}));
}

TEST_F(CallLimitsPageTest, TheOverviewShowsTheRowsAndAFailedLoadWithItsRetry) {
    openOverview();
    // The overview leaves the back request to the router.
    EXPECT_EQ(dynamic_cast<ClientSupervisorCloseRequest *>(page.get()), nullptr);
    EXPECT_NE(find(u"call-limits-loading"_s), nullptr);
    settle();
    fixture.departments->departmentLoads.back().complete(VexoClientSuccess(managed));
    limits->limitLoads.back().complete(VexoClientFailureResult(
        VexoClientFailure(u"supervisor.call_limits.unavailable"_s, u"Сервер недоступен."_s,
                          u"supervisor.call_limits.load"_s, u"supervisor_call_limits"_s)));
    settle();
    auto *bar = find<VexoInfoBar>(u"call-limits-failure"_s);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->props().title, u"Не удалось загрузить или сохранить лимиты"_s);
    EXPECT_EQ(find<QLabel>(u"call-limits-failure-message"_s)->text(), u"Сервер недоступен."_s);
    EXPECT_EQ(failures, QStringList{u"supervisor.call_limits.unavailable"_s});
    auto *retry = find<VexoButton>(u"call-limits-failure-retry"_s);
    ASSERT_NE(retry, nullptr);
    retry->click();
    answerLoad();
    EXPECT_EQ(find(u"call-limits-failure"_s), nullptr);
    const auto *table = find<VexoDataTable>(u"call-limits-table"_s);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->props().rowCount, 4);
    EXPECT_EQ(table->props().rowBuilder(0).key, u"call-limit-anna"_s);
}

}  // namespace
}  // namespace vexo
