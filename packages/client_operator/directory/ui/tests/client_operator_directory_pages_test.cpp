#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <chrono>

#include "client_application/page_state/client_page_state_store.h"
#include "client_operator/directory/ui/client_operator_contacts_page.h"
#include "client_operator/directory/ui/client_operator_directory_empty_state.h"
#include "client_operator/directory/ui/client_operator_directory_page_frame.h"
#include "client_operator/directory/ui/client_operator_directory_search.h"
#include "client_operator/directory/ui/client_operator_favorites_page.h"
#include "client_operator/directory/ui/client_operator_group_numbers_page.h"
#include "client_operator/directory/ui/testing/client_operator_directory_ui_fakes.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_client_contracts/testing/fake_directory_repository.h"
#include "vexo_ui/controls/vexo_text_input.h"

using namespace std::chrono_literals;

namespace vexo {
namespace {

using namespace directory_ui_testing;

async::FakeScheduler &scheduler() {
    return dynamic_cast<async::FakeScheduler &>(async::Scheduler::current());
}

// Two roots, "Продажи" with "Восток" below it and "Поддержка" with forty users, a user without a
// department, the operator, and group numbers with and without a number.
DirectorySnapshot directory(qint64 revision = 1, bool withEast = true) {
    DirectorySnapshotLists lists;
    lists.departments = {{.id = "sales", .title = "Продажи"},
                         {.id = "sales-east", .title = "Восток", .parentId = "sales"},
                         {.id = "support", .title = "Поддержка"}};
    lists.users = {{.id = "me", .name = "Оператор Я", .extension = "100", .departmentId = "sales"},
                   {.id = "u1", .name = "Иванов Иван", .extension = "101", .departmentId = "sales"},
                   {.id = "u4", .name = "Сидоров Семён", .extension = "104"}};
    if (withEast)
        lists.users.append(
            {.id = "u2", .name = "Иванова Мария", .extension = "102", .departmentId = "sales-east"});
    for (int i = 0; i < 40; ++i) {
        lists.users.append({.id = QStringLiteral("s%1").arg(i),
                            .name = QStringLiteral("Поддержкин %1").arg(i, 2, 10, QLatin1Char('0')),
                            .extension = QString::number(200 + i),
                            .departmentId = "support"});
    }
    lists.queues = {{.id = "q-none", .title = "Без номера"}};
    for (int i = 0; i < 40; ++i) {
        lists.queues.append({.id = QStringLiteral("q%1").arg(i),
                             .title = QStringLiteral("Линия %1").arg(i, 2, 10, QLatin1Char('0')),
                             .extension = QString::number(500 + i)});
    }
    return DirectorySnapshot::build(std::move(lists), revision);
}

struct PageStage : ::testing::Test {
    PageStage() { directoryRepository->publish(directory()); }
    ~PageStage() override {
        delete page;
        scheduler().advance(1s);
    }

    ClientOperatorDirectoryPageProps props() {
        ClientOperatorDependencies dependencies;
        dependencies.directory = directoryRepository;
        dependencies.favoritesRepository = favoritesRepository;
        dependencies.presenceMonitor = presenceMonitor;
        return {
            .dependencies = dependencies,
            .currentUserId = "me",
            .actions = {
                .preview = [](const ClientOperatorDirectoryTarget &) {},
                .call =
                    [](const ClientOperatorDirectoryTarget &) { return async::Future<void>::completed(); },
                .listenIn =
                    [](const ClientOperatorDirectoryTarget &) { return async::Future<void>::completed(); }},
            .listenInDepartmentIds = {"SALES"},
            .pageStateStore = &store};
    }
    template <class Page>
    Page *open() {
        delete page;
        auto *opened = new Page(props(), window.scope);
        page = opened;
        opened->setGeometry(0, 0, 800, 600);
        opened->show();
        scheduler().flushMicrotasks();
        return opened;
    }
    void close() {
        delete page;
        page = nullptr;
        scheduler().flushMicrotasks();
    }
    QStringList keysInView() const {
        QStringList keys;
        for (QWidget *row : page->list()->boundRows()) keys.append(row->objectName());
        return keys;
    }
    void clickRow(const QString &key) {
        QWidget *row = page->list()->rowForKey(key);
        ASSERT_NE(row, nullptr) << key.toStdString();
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        scheduler().flushMicrotasks();
    }
    void type(ClientOperatorDirectorySearch *search, const QString &text) {
        // One key event per character, as a keyboard layout would send them (QTest knows ASCII only).
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(search->input()->editor(), &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(search->input()->editor(), &release);
        }
        scheduler().flushMicrotasks();
    }
    void clear(ClientOperatorDirectorySearch *search) {
        QTest::keyClick(search->input()->editor(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(search->input()->editor(), Qt::Key_Backspace);
        scheduler().flushMicrotasks();
    }
    QString emptyTitle() const {
        auto *empty = qobject_cast<ClientOperatorDirectoryEmptyState *>(page->placeholder());
        return empty ? empty->title() : QString();
    }
    QStringList watchedUsers() const {
        const auto &selections = presenceMonitor->lease->selections;
        return selections.empty() ? QStringList() : selections.back().userIds();
    }

    ThemedWindow window{{800, 600}};
    std::shared_ptr<FakeDirectoryRepository> directoryRepository =
        std::make_shared<FakeDirectoryRepository>();
    std::shared_ptr<FakeOperatorFavoritesRepository> favoritesRepository =
        std::make_shared<FakeOperatorFavoritesRepository>();
    std::shared_ptr<FakePresenceMonitor> presenceMonitor = std::make_shared<FakePresenceMonitor>();
    MemoryClientPageStateStore pageStates;
    MemoryClientOperatorPageStateStore store{pageStates};
    ClientOperatorDirectoryPage *page = nullptr;
};

using ContactsPageTest = PageStage;

TEST_F(ContactsPageTest, BlanksShowTheTreeTypingShowsMatchesWithPathsAtTheTopAndClearingReopensTheTree) {
    auto *contacts = open<ClientOperatorContactsPage>();
    contacts->resize(640, 480);
    QApplication::sendPostedEvents();
    EXPECT_EQ(contacts->frame()->geometry(), contacts->rect()) << "the frame fills the page";
    EXPECT_EQ(contacts->list()->objectName(), QStringLiteral("client-operator-contacts-tree"));
    clickRow("department-support");
    EXPECT_EQ(contacts->expandedDepartments(), QSet<QString>({"support"}));
    contacts->scrollController().jumpTo(300);
    ASSERT_EQ(contacts->scrollController().offset(), 300);

    type(contacts->search(), "   ");
    EXPECT_EQ(contacts->list()->objectName(), QStringLiteral("client-operator-contacts-tree"));

    clear(contacts->search());
    type(contacts->search(), "ива");
    EXPECT_EQ(contacts->list()->objectName(), QStringLiteral("client-operator-contacts-search-list"));
    EXPECT_EQ(keysInView(), QStringList({"contact-u1", "contact-u2"}));
    EXPECT_EQ(contacts->scrollController().offset(), 0);
    auto *east = qobject_cast<ClientOperatorDirectoryEntryRow *>(contacts->list()->rowForKey("contact-u2"));
    ASSERT_NE(east, nullptr);
    EXPECT_TRUE(east->props().showDepartmentPath);
    EXPECT_EQ(east->props().entry->departmentPath, std::optional<QString>("Продажи / Восток"));

    clear(contacts->search());
    EXPECT_EQ(contacts->list()->objectName(), QStringLiteral("client-operator-contacts-tree"));
    EXPECT_EQ(contacts->expandedDepartments(), QSet<QString>({"support"}));
    EXPECT_TRUE(keysInView().contains("contact-s0"));
}

TEST_F(ContactsPageTest, ReopeningRestoresQueryOpenDepartmentsAndScrollOffset) {
    auto *contacts = open<ClientOperatorContactsPage>();
    clickRow("department-support");
    contacts->scrollController().jumpTo(250);
    close();

    contacts = open<ClientOperatorContactsPage>();
    EXPECT_EQ(contacts->expandedDepartments(), QSet<QString>({"support"}));
    EXPECT_EQ(contacts->scrollController().offset(), 250);
    EXPECT_TRUE(contacts->scrollController().isAttached());
    type(contacts->search(), "Поддержкин");
    close();

    contacts = open<ClientOperatorContactsPage>();
    EXPECT_EQ(contacts->query(), QStringLiteral("Поддержкин"));
    EXPECT_EQ(contacts->search()->input()->controller().text(), QStringLiteral("Поддержкин"));
    EXPECT_EQ(contacts->list()->objectName(), QStringLiteral("client-operator-contacts-search-list"));
}

TEST_F(ContactsPageTest, AnUpdateThatEmptiesAnOpenDepartmentClosesItAndASecondRootClosesTheFirst) {
    auto *contacts = open<ClientOperatorContactsPage>();
    clickRow("department-sales");
    clickRow("department-sales-east");
    EXPECT_EQ(contacts->expandedDepartments(), QSet<QString>({"sales", "sales-east"}));
    EXPECT_TRUE(keysInView().contains("contact-u2"));

    directoryRepository->publish(directory(2, false));
    scheduler().flushMicrotasks();
    EXPECT_EQ(contacts->expandedDepartments(), QSet<QString>({"sales"}));

    clickRow("department-support");
    EXPECT_EQ(contacts->expandedDepartments(), QSet<QString>({"support"}));
    EXPECT_FALSE(keysInView().contains("contact-u1"));
}

TEST_F(ContactsPageTest, ListenInIsOfferedInTheListedDepartmentsInAnyCaseOnly) {
    auto *contacts = open<ClientOperatorContactsPage>();
    type(contacts->search(), "ов");
    auto rowOf = [&](const QString &key) {
        return qobject_cast<ClientOperatorDirectoryEntryRow *>(contacts->list()->rowForKey(key));
    };
    ASSERT_NE(rowOf("contact-u1"), nullptr);
    EXPECT_TRUE(rowOf("contact-u1")->props().canListenIn);
    ASSERT_NE(rowOf("contact-u4"), nullptr);
    EXPECT_FALSE(rowOf("contact-u4")->props().canListenIn);  // no department
    EXPECT_FALSE(keysInView().contains("contact-me"));
    clear(contacts->search());
    clickRow("department-support");
    ASSERT_NE(rowOf("contact-s0"), nullptr);
    EXPECT_FALSE(rowOf("contact-s0")->props().canListenIn);
}

TEST_F(ContactsPageTest, PresenceIsWatchedForEveryMatchOfASearchAndForTheOpenDepartmentsOnly) {
    auto *contacts = open<ClientOperatorContactsPage>();
    EXPECT_TRUE(watchedUsers().isEmpty());
    clickRow("department-sales");
    EXPECT_EQ(watchedUsers(), QStringList({"u1"}));

    type(contacts->search(), "Поддержкин");
    EXPECT_EQ(watchedUsers().size(), 40) << "every match, not only those in view";
    EXPECT_GT(40, int(contacts->list()->boundRows().size()));

    close();
    const std::size_t before = presenceMonitor->lease->selections.size();
    scheduler().flushMicrotasks();
    EXPECT_EQ(presenceMonitor->lease->selections.size(), before);
}

TEST_F(ContactsPageTest, NewDependenciesReplaceOnlyTheControllersThatUseThem) {
    auto *contacts = open<ClientOperatorContactsPage>();
    clickRow("department-sales");
    ASSERT_EQ(favoritesRepository->calls.size(), 1u);

    // Another presence monitor: watched anew, with no new favourites load and the tree as it was.
    auto otherMonitor = std::make_shared<FakePresenceMonitor>();
    ClientOperatorDirectoryPageProps next = props();
    next.dependencies.presenceMonitor = otherMonitor;
    contacts->setProps(next);
    scheduler().flushMicrotasks();
    EXPECT_EQ(favoritesRepository->calls.size(), 1u);
    EXPECT_EQ(contacts->expandedDepartments(), QSet<QString>({"sales"}));
    ASSERT_FALSE(otherMonitor->lease->selections.empty());
    EXPECT_EQ(otherMonitor->lease->selections.back().userIds(), QStringList({"u1"}));

    // Another favourites repository: it alone loads.
    auto otherFavorites = std::make_shared<FakeOperatorFavoritesRepository>();
    next.dependencies.favoritesRepository = otherFavorites;
    contacts->setProps(next);
    scheduler().flushMicrotasks();
    EXPECT_EQ(favoritesRepository->calls.size(), 1u);
    EXPECT_EQ(otherFavorites->calls.size(), 1u);
    EXPECT_EQ(contacts->expandedDepartments(), QSet<QString>({"sales"}));
}

using FavoritesPageTest = PageStage;

TEST_F(FavoritesPageTest, FirstOpeningShowsTheRingThenUsersBeforeGroupNumbersOrTheEmptyState) {
    auto *favorites = open<ClientOperatorFavoritesPage>();
    ASSERT_NE(favorites->placeholder(), nullptr);
    EXPECT_EQ(favorites->placeholder()->objectName(), QStringLiteral("client-operator-directory-loading"));
    favoritesRepository->answer(
        OperatorFavoritesSnapshot(OperatorFavoriteIds({"u4", "gone"}, {"q1", "q-none"}), 1));
    scheduler().flushMicrotasks();
    EXPECT_EQ(favorites->list()->objectName(), QStringLiteral("client-operator-favorites-list"));
    const QStringList keys = keysInView();
    ASSERT_EQ(keys.size(), 4);
    EXPECT_TRUE(keys[0].startsWith("favorite-user-"));
    EXPECT_TRUE(keys[1].startsWith("favorite-user-"));
    EXPECT_TRUE(keys.contains("favorite-groupNumber-q-none")) << "listed without a number";
    EXPECT_TRUE(keys.contains("favorite-groupNumber-q1"));
    auto *gone =
        qobject_cast<ClientOperatorDirectoryEntryRow *>(favorites->list()->rowForKey("favorite-user-gone"));
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->props().entry->title, QStringLiteral("Неизвестный пользователь"));
    EXPECT_TRUE(gone->props().isFavorite);

    favorites->favorites().load(true).ignore();
    favoritesRepository->answer(OperatorFavoritesSnapshot(OperatorFavoriteIds({}, {}), 2));
    scheduler().flushMicrotasks();
    EXPECT_EQ(emptyTitle(), QStringLiteral("Нет избранных номеров"));
    // The title reads whole on one line: a word-wrapped label sized by its hint broke it into three
    // lines in the height of one and a half.
    auto *title = favorites->findChild<QLabel *>(QStringLiteral("client-operator-directory-empty-title"));
    ASSERT_NE(title, nullptr);
    QApplication::processEvents();
    const QFontMetrics metrics(title->font());
    EXPECT_GE(title->width(), metrics.horizontalAdvance(title->text()));
    EXPECT_GE(title->height(), metrics.height());
}

TEST_F(FavoritesPageTest, AFailedFirstLoadOffersARetryThatBypassesTheCache) {
    auto *favorites = open<ClientOperatorFavoritesPage>();
    favoritesRepository->fail(VexoClientFailure("network", "Нет связи.", "operator.favorites", "operator"));
    scheduler().flushMicrotasks();
    EXPECT_EQ(emptyTitle(), QStringLiteral("Не удалось загрузить избранное"));
    auto *retry = favorites->placeholder()->findChild<QWidget *>("client-operator-favorites-retry");
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton);
    scheduler().flushMicrotasks();
    ASSERT_EQ(favoritesRepository->calls.size(), 2u);
    EXPECT_EQ(favoritesRepository->calls[1].operation, QStringLiteral("load(force)"));
    EXPECT_EQ(favorites->placeholder()->objectName(), QStringLiteral("client-operator-directory-loading"));
}

using GroupNumbersPageTest = PageStage;

TEST_F(GroupNumbersPageTest, BlanksListAllNoMatchSaysSoAndReopeningRestoresQueryAndOffset) {
    auto *groups = open<ClientOperatorGroupNumbersPage>();
    EXPECT_EQ(groups->list()->objectName(), QStringLiteral("client-operator-group-numbers-list"));
    EXPECT_EQ(groups->scrollController().contentExtent(), 40 * 30) << "only those with a number";
    EXPECT_FALSE(keysInView().contains("group-number-q-none"));

    groups->scrollController().jumpTo(120);
    type(groups->search(), "  ");
    EXPECT_EQ(groups->scrollController().contentExtent(), 40 * 30);
    EXPECT_EQ(groups->scrollController().offset(), 120) << "the search keeps the position";

    type(groups->search(), "нет такого");
    EXPECT_EQ(emptyTitle(), QStringLiteral("Ничего не найдено"));
    clear(groups->search());
    type(groups->search(), "Линия");
    groups->scrollController().jumpTo(90);
    close();

    groups = open<ClientOperatorGroupNumbersPage>();
    EXPECT_EQ(groups->query(), QStringLiteral("Линия"));
    EXPECT_EQ(groups->scrollController().offset(), 90);
}

}  // namespace
}  // namespace vexo
