#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QStyleHints>
#include <QTest>
#include <chrono>

#include "client_operator/directory/ui/client_operator_department_entry_row.h"
#include "client_operator/directory/ui/client_operator_directory_entry_row.h"
#include "client_operator/directory/ui/client_operator_directory_list.h"
#include "client_operator/directory/ui/client_operator_directory_page_frame.h"
#include "client_operator/directory/ui/client_operator_directory_search.h"
#include "client_operator/directory/ui/client_operator_presence_dot.h"
#include "client_operator/directory/ui/testing/client_operator_directory_ui_fakes.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/table/vexo_scroll_bar.h"

using namespace std::chrono_literals;

namespace vexo {
namespace {

using directory_ui_testing::ThemedWindow;
using Kind = ClientOperatorDirectoryTargetKind;

async::FakeScheduler &scheduler() {
    return dynamic_cast<async::FakeScheduler &>(async::Scheduler::current());
}

std::chrono::milliseconds doubleClickInterval() {
    return std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

ClientOperatorDirectoryEntryPointer entryOf(ClientOperatorDirectoryEntry entry) {
    return std::make_shared<const ClientOperatorDirectoryEntry>(std::move(entry));
}

// A row in a window, with the actions it calls counted.
struct RowStage {
    explicit RowStage(ClientOperatorDirectoryEntryPointer entry, bool busy = false, bool isFavorite = false,
                      bool canListenIn = false, VexoPresenceValue presence = VexoPresenceValue::unspecified)
        : holder(std::make_shared<ClientOperatorPresenceNotifier>(presence)) {
        row = new ClientOperatorDirectoryEntryRow(
            {.entry = std::move(entry),
             .actions = {.preview = [this](const ClientOperatorDirectoryTarget &t) { previews.push_back(t); },
                         .call =
                             [this](const ClientOperatorDirectoryTarget &t) {
                                 calls.push_back(t);
                                 return async::Future<void>::completed();
                             },
                         .listenIn =
                             [this](const ClientOperatorDirectoryTarget &t) {
                                 listens.push_back(t);
                                 return async::Future<void>::completed();
                             }},
             .isFavorite = isFavorite,
             .busy = busy,
             .onFavoriteChanged = [this](bool favorite) { favoriteWishes.push_back(favorite); },
             .presence = holder,
             .canListenIn = canListenIn,
             .key = "contact-x"},
            window.scope);
        row->setGeometry(20, 20, 400, 30);
        row->show();
    }
    ~RowStage() { settle(); }

    void settle() { scheduler().advance(1s); }
    QPoint centre() const { return row->rect().center(); }
    void rightClick() {
        QTest::mouseRelease(row, Qt::RightButton, {}, centre());
        scheduler().advance(50ms);
    }
    QStringList menuKeys() const {
        QStringList keys;
        QWidget *content = row->menu().content();
        if (!content) return keys;
        for (QWidget *child : content->findChildren<QWidget *>()) {
            if (child->objectName().startsWith("client-operator-directory-menu-"))
                keys.append(child->objectName());
        }
        return keys;
    }
    QWidget *menuItem(const QString &key) const {
        QWidget *content = row->menu().content();
        return content ? content->findChild<QWidget *>(key) : nullptr;
    }

    ThemedWindow window;
    std::shared_ptr<ClientOperatorPresenceNotifier> holder;
    ClientOperatorDirectoryEntryRow *row;
    std::vector<ClientOperatorDirectoryTarget> previews;
    std::vector<ClientOperatorDirectoryTarget> calls;
    std::vector<ClientOperatorDirectoryTarget> listens;
    std::vector<bool> favoriteWishes;
};

struct RowCase {
    const char *name;
    ClientOperatorDirectoryEntry entry;
    bool busy;
    VexoPresenceValue presence;
    int previewsAfterClick;
    int callsAfterDoubleClick;
    Qt::CursorShape cursor;
    QString dotLabel;
    QStringList menu;  // empty: no menu opens
    QString number;
    QString accessibleName;
    QStringList accessibleActions;
};

const ClientOperatorDirectoryEntry placeholderUser{
    .kind = Kind::user, .id = "gone", .title = "Неизвестный пользователь", .placeholder = true};
const ClientOperatorDirectoryEntry blockedUser{
    .kind = Kind::user, .id = "u1", .title = "Иванов Иван", .number = "101", .blocked = true};
const ClientOperatorDirectoryEntry numberlessUser{.kind = Kind::user, .id = "u2", .title = "Петров Пётр"};
const ClientOperatorDirectoryEntry callableUser{
    .kind = Kind::user, .id = "u3", .title = "Сидоров", .number = "103"};
const ClientOperatorDirectoryEntry groupNumber{
    .kind = Kind::groupNumber, .id = "q1", .title = "Продажи", .number = "500"};

const QString favoriteItem = "client-operator-directory-menu-favorite";
const QString callItem = "client-operator-directory-menu-call";
const QString press = QAccessibleActionInterface::pressAction();
const QString showMenu = QAccessibleActionInterface::showMenuAction();

const RowCase rowCases[] = {
    {"placeholder",
     placeholderUser,
     false,
     VexoPresenceValue::available,
     0,
     0,
     Qt::ArrowCursor,
     "Недоступен",
     {favoriteItem},
     "—",
     "Неизвестный пользователь",
     {showMenu}},
    {"blocked user with an extension",
     blockedUser,
     false,
     VexoPresenceValue::available,
     1,
     0,
     Qt::PointingHandCursor,
     "Недоступен",
     {favoriteItem},
     "101",
     "Иванов Иван, 101",
     {showMenu}},
    {"user without number",
     numberlessUser,
     false,
     VexoPresenceValue::offline,
     1,
     0,
     Qt::PointingHandCursor,
     "Офлайн",
     {favoriteItem},
     "—",
     "Петров Пётр",
     {showMenu}},
    {"busy user",
     callableUser,
     true,
     VexoPresenceValue::busy,
     1,
     1,
     Qt::PointingHandCursor,
     "Вызов",
     {},
     "103",
     "Сидоров, 103",
     {press}},
    {"available group number",
     groupNumber,
     false,
     VexoPresenceValue::available,
     1,
     1,
     Qt::PointingHandCursor,
     "Доступны два или более оператора",
     {favoriteItem, callItem},
     "500",
     "Продажи, 500",
     {press, showMenu}},
    {"available user",
     callableUser,
     false,
     VexoPresenceValue::available,
     1,
     1,
     Qt::PointingHandCursor,
     "Готов",
     {favoriteItem, callItem},
     "103",
     "Сидоров, 103",
     {press, showMenu}},
};

TEST(ClientOperatorDirectoryEntryRowTest, ActsShowsAndOffersByEntry) {
    for (const RowCase &c : rowCases) {
        SCOPED_TRACE(c.name);
        {
            RowStage stage(entryOf(c.entry), c.busy, false, false, c.presence);
            EXPECT_EQ(stage.row->cursor().shape(), c.cursor);
            EXPECT_EQ(stage.row->dot()->toolTip(), c.dotLabel);
            EXPECT_EQ(stage.row->shownNumber(), c.number);
            EXPECT_EQ(stage.row->ring()->isVisible(), c.busy);

            QTest::mouseClick(stage.row, Qt::LeftButton, {}, stage.centre());
            scheduler().advance(doubleClickInterval() + 10ms);
            EXPECT_EQ(int(stage.previews.size()), c.previewsAfterClick);

            stage.rightClick();
            EXPECT_EQ(stage.menuKeys(), c.menu);
            EXPECT_EQ(stage.row->isMenuOpen(), !c.menu.isEmpty());
        }
        {
            RowStage stage(entryOf(c.entry), c.busy, false, false, c.presence);
            QTest::mouseDClick(stage.row, Qt::LeftButton, {}, stage.centre());
            scheduler().advance(doubleClickInterval() + 10ms);
            EXPECT_EQ(int(stage.calls.size()), c.callsAfterDoubleClick);
        }
        {
            // What a screen reader or a test from outside finds, and what its actions do.
            RowStage stage(entryOf(c.entry), c.busy, false, false, c.presence);
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(stage.row);
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->role(), QAccessible::ListItem);
            EXPECT_EQ(node->text(QAccessible::Name), c.accessibleName);
            EXPECT_EQ(node->text(QAccessible::Description), c.dotLabel);
            ASSERT_NE(node->actionInterface(), nullptr);
            EXPECT_EQ(node->actionInterface()->actionNames(), c.accessibleActions);
            node->actionInterface()->doAction(press);
            scheduler().advance(doubleClickInterval() + 10ms);
            EXPECT_EQ(int(stage.calls.size()), c.callsAfterDoubleClick);
            EXPECT_TRUE(stage.previews.empty());
            node->actionInterface()->doAction(showMenu);
            scheduler().advance(50ms);
            EXPECT_EQ(stage.menuKeys(), c.menu);
        }
    }
}

TEST(ClientOperatorDirectoryEntryRowTest, PressAfterAClickCallsWithoutThePreview) {
    RowStage stage(entryOf(callableUser));
    QTest::mouseClick(stage.row, Qt::LeftButton, {}, stage.centre());
    QAccessible::queryAccessibleInterface(stage.row)->actionInterface()->doAction(press);
    scheduler().advance(doubleClickInterval() + 10ms);
    EXPECT_EQ(stage.calls.size(), 1u);
    EXPECT_TRUE(stage.previews.empty());
}

TEST(ClientOperatorDirectoryEntryRowTest, AClickPreviewsOnceAfterTheIntervalAndADoubleClickOnlyCalls) {
    RowStage stage(entryOf(callableUser));
    QTest::mouseClick(stage.row, Qt::LeftButton, {}, stage.centre());
    scheduler().advance(doubleClickInterval() - 1ms);
    EXPECT_TRUE(stage.previews.empty());
    scheduler().advance(2ms);
    ASSERT_EQ(stage.previews.size(), 1u);
    EXPECT_EQ(stage.previews[0], ClientOperatorDirectoryTarget::of(callableUser));
    scheduler().advance(5s);
    EXPECT_EQ(stage.previews.size(), 1u);

    stage.previews.clear();
    QTest::mouseDClick(stage.row, Qt::LeftButton, {}, stage.centre());
    scheduler().advance(5s);
    EXPECT_TRUE(stage.previews.empty());
    ASSERT_EQ(stage.calls.size(), 1u);
    EXPECT_EQ(stage.calls[0].number, std::optional<QString>("103"));
}

TEST(ClientOperatorDirectoryEntryRowTest, TheMenuItemsCloseTheMenuThenAct) {
    RowStage stage(entryOf(callableUser), false, true, true);
    stage.rightClick();
    EXPECT_EQ(stage.menuKeys(),
              QStringList({favoriteItem, callItem, "client-operator-directory-menu-listen-in"}));
    auto *remove = stage.menuItem(favoriteItem);
    ASSERT_NE(remove, nullptr);
    // Below and to the right of the pointer, left-aligned there.
    const QPoint pointer = stage.row->mapTo(&stage.window.window, stage.centre());
    const QPoint menuAt = stage.row->menu().content()->mapTo(&stage.window.window, QPoint(0, 0));
    EXPECT_EQ(menuAt, pointer + QPoint(4, 4));
    QTest::mouseClick(remove, Qt::LeftButton);
    scheduler().advance(50ms);
    EXPECT_FALSE(stage.row->menu().isOpen());
    EXPECT_FALSE(stage.row->isMenuOpen());
    EXPECT_EQ(stage.favoriteWishes, std::vector<bool>({false}));

    stage.rightClick();
    QTest::mouseClick(stage.menuItem("client-operator-directory-menu-listen-in"), Qt::LeftButton);
    scheduler().advance(50ms);
    ASSERT_EQ(stage.listens.size(), 1u);
    EXPECT_EQ(stage.listens[0].id, QStringLiteral("u3"));
}

TEST(ClientOperatorPresenceDotTest, FollowsItsHolderOnlyWhileBound) {
    ThemedWindow window;
    auto first = std::make_shared<ClientOperatorPresenceNotifier>(VexoPresenceValue::available);
    auto second = std::make_shared<ClientOperatorPresenceNotifier>(VexoPresenceValue::away);
    auto *dot = new ClientOperatorPresenceDot({.presence = first}, window.scope);
    EXPECT_EQ(dot->look().label, QStringLiteral("Готов"));
    EXPECT_EQ(dot->look().color, QColor(0x10, 0x7C, 0x10));
    scheduler().flushMicrotasks();
    first->setValue(VexoPresenceValue::unavailable);
    EXPECT_EQ(dot->look().color, QColor(0xF7, 0x63, 0x0C));

    dot->setProps({.presence = second, .groupNumber = true});
    scheduler().flushMicrotasks();
    EXPECT_EQ(dot->look().label, QStringLiteral("Доступен один оператор"));
    first->setValue(VexoPresenceValue::busy);
    EXPECT_EQ(dot->look().label, QStringLiteral("Доступен один оператор"));
    second->setValue(VexoPresenceValue::busy);
    EXPECT_EQ(dot->look().label, QStringLiteral("Нет свободных операторов"));
    EXPECT_EQ(dot->look().color, QColor(0xE8, 0x11, 0x23));
    scheduler().advance(1s);
}

TEST(ClientOperatorDirectoryPageFrameTest, TheSearchGoesUnderTheTitleBelow560AndBesideItFrom560) {
    ThemedWindow window({900, 400});
    const ClientOperatorDirectoryFrameStyle style;
    auto *search = new ClientOperatorDirectorySearch({.hint = "Номер или название"});
    auto *frame = new ClientOperatorDirectoryPageFrame(
        {.title = "Групповые номера", .body = new QWidget, .search = search}, window.scope);
    frame->show();
    for (const int headerWidth : {559, 560}) {
        frame->resize(headerWidth + 2 * style.horizontalPadding, 400);
        SCOPED_TRACE(headerWidth);
        EXPECT_EQ(frame->header()->width(), headerWidth);
        const bool beside = headerWidth >= 560;
        EXPECT_EQ(frame->searchBesideTitle(), beside);
        if (beside) {
            EXPECT_EQ(search->geometry().top(), 0);
            EXPECT_EQ(search->width(), 320);
            EXPECT_EQ(search->geometry().right(), headerWidth - 1);
        } else {
            EXPECT_GE(search->geometry().top(), frame->titleLabel()->geometry().bottom());
            EXPECT_EQ(search->width(), headerWidth);
        }
        EXPECT_EQ(search->height(), 36);
        EXPECT_EQ(frame->titleLabel()->height(), 36);
    }
    EXPECT_EQ(frame->objectName(), QStringLiteral("client-operator-directory-page-content"));
    EXPECT_EQ(frame->header()->objectName(), QStringLiteral("client-operator-directory-page-header"));
}

// A list of `count` users over a window of 720 px.
struct ListStage {
    explicit ListStage(int count) {
        for (int i = 0; i < count; ++i) {
            entries.append(entryOf({.kind = Kind::user,
                                    .id = QStringLiteral("u%1").arg(i),
                                    .title = QStringLiteral("Пользователь %1").arg(i),
                                    .number = QString::number(100 + i)}));
        }
        list = new ClientOperatorDirectoryList({}, window.scope);
        list->setGeometry(0, 0, 600, 720);
        list->show();
        list->setAttribute(Qt::WA_UnderMouse, false);  // the pointer rests elsewhere
        bindAll();
    }
    void bindAll() {
        list->setProps({.count = int(entries.size()),
                        .itemAt = [this](int i) -> ClientOperatorDirectoryListItem {
                            ++bound;
                            return ClientOperatorDirectoryEntryRow::Props{
                                .entry = entries[i], .key = QStringLiteral("contact-") + entries[i]->id};
                        },
                        .controller = &scroll,
                        .key = "client-operator-contacts-search-list"});
    }
    QStringList keysInView() const {
        QStringList keys;
        for (QWidget *row : list->boundRows()) keys.append(row->objectName());
        return keys;
    }

    ThemedWindow window{{600, 720}};
    VexoScrollController scroll;
    ClientOperatorDirectoryEntries entries;
    ClientOperatorDirectoryList *list;
    int bound = 0;
};

TEST(ClientOperatorDirectoryListTest, TenThousandUsersAreDrawnByOneWindowOfPooledRows) {
    ListStage stage(10'000);
    EXPECT_LE(stage.list->pooledRowCount(), 32);
    EXPECT_EQ(stage.keysInView().first(), QStringLiteral("contact-u0"));
    EXPECT_EQ(stage.scroll.contentExtent(), 300'000);

    stage.bound = 0;
    stage.scroll.jumpTo(5'000 * 30 + 7);
    EXPECT_LE(stage.bound, 32) << "only the rows in the window are asked for";
    EXPECT_LE(stage.list->pooledRowCount(), 32);
    const QStringList keys = stage.keysInView();
    EXPECT_EQ(keys.first(), QStringLiteral("contact-u4998"));
    QWidget *row = stage.list->rowForKey(QStringLiteral("contact-u5000"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->geometry().top(), -7);

    QWheelEvent wheel(QPointF(100, 100), stage.list->mapToGlobal(QPointF(100, 100)), {}, {0, -120},
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(stage.list, &wheel);
    EXPECT_GT(stage.scroll.offset(), 5'000 * 30 + 7);
    EXPECT_NE(stage.list->scrollBar(), nullptr);
    EXPECT_EQ(stage.list->scrollBar()->objectName(),
              QStringLiteral("client-operator-contacts-search-list-scrollbar"));
}

TEST(ClientOperatorDirectoryListTest, APooledRowIsNamedAndDescribedForTheEntryNowBound) {
    ListStage stage(100);
    stage.entries[60] = entryOf({.kind = Kind::user,
                                 .id = "u60",
                                 .title = "Пользователь 60",
                                 .number = "160",
                                 .departmentPath = "Продажи / Север"});
    stage.bindAll();
    QWidget *first = stage.list->rowForKey(QStringLiteral("contact-u0"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(first)->text(QAccessible::Name),
              QStringLiteral("Пользователь 0, 100"));

    stage.scroll.jumpTo(60 * 30);
    QWidget *row = stage.list->rowForKey(QStringLiteral("contact-u60"));
    ASSERT_NE(row, nullptr);
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(row);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Пользователь 60, 160"));
    // The path is told only where the row shows it.
    EXPECT_EQ(node->text(QAccessible::Description), QStringLiteral("Офлайн"));
    auto *entryRow = qobject_cast<ClientOperatorDirectoryEntryRow *>(row);
    ASSERT_NE(entryRow, nullptr);
    ClientOperatorDirectoryEntryRow::Props props = entryRow->props();
    props.showDepartmentPath = true;
    entryRow->setProps(props);
    EXPECT_EQ(node->text(QAccessible::Description), QStringLiteral("Офлайн, Продажи / Север"));
}

TEST(ClientOperatorDirectoryListTest, TheMarksStayWithTheirEntryWhenTheListChanges) {
    ListStage stage(50);
    QWidget *third = stage.list->rowForKey(QStringLiteral("contact-u2"));
    ASSERT_NE(third, nullptr);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(third, &enter);
    EXPECT_EQ(stage.list->hoveredKey(), QStringLiteral("contact-u2"));

    // The first entry goes: the hovered entry moves up a row and keeps its mark.
    stage.entries.removeFirst();
    stage.bindAll();
    auto *moved = qobject_cast<ClientOperatorDirectoryEntryRow *>(stage.list->rowForKey("contact-u2"));
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(moved->isHighlighted());
    EXPECT_EQ(moved->geometry().top(), 30);
    auto *now = qobject_cast<ClientOperatorDirectoryEntryRow *>(stage.list->rowForKey("contact-u3"));
    ASSERT_NE(now, nullptr);
    EXPECT_FALSE(now->isHighlighted());
}

TEST(ClientOperatorDirectoryListTest, AScrollUnderARestingPointerHoversTheEntryNowUnderIt) {
    ListStage stage(100);
    QWidget *row = stage.list->rowForKey(QStringLiteral("contact-u3"));
    ASSERT_NE(row, nullptr);
    const QPoint pointer = row->mapToGlobal(row->rect().center());
    QCursor::setPos(pointer);
    stage.list->setAttribute(Qt::WA_UnderMouse);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(pointer));
    QApplication::sendEvent(row, &enter);
    ASSERT_EQ(stage.list->hoveredKey(), QStringLiteral("contact-u3"));

    stage.scroll.jumpTo(30);
    EXPECT_EQ(stage.list->hoveredKey(), QStringLiteral("contact-u4"));
    auto *under = qobject_cast<ClientOperatorDirectoryEntryRow *>(stage.list->rowForKey("contact-u4"));
    ASSERT_NE(under, nullptr);
    EXPECT_TRUE(under->isHighlighted());
    auto *was = qobject_cast<ClientOperatorDirectoryEntryRow *>(stage.list->rowForKey("contact-u3"));
    ASSERT_NE(was, nullptr);
    EXPECT_FALSE(was->isHighlighted());
    stage.list->setAttribute(Qt::WA_UnderMouse, false);
}

}  // namespace
}  // namespace vexo
