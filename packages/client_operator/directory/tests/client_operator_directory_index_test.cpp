#include "client_operator/directory/client_operator_directory_index.h"

#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using Kind = ClientOperatorDirectoryTargetKind;

DirectoryUser user(const QString &id, const QString &name, std::optional<QString> department = {},
                   std::optional<QString> extension = {}) {
    return {.id = id, .name = name, .extension = std::move(extension), .departmentId = std::move(department)};
}

DirectoryDepartment department(const QString &id, const QString &title, std::optional<QString> parent = {}) {
    return {.id = id, .title = title, .parentId = std::move(parent)};
}

ClientOperatorDirectoryIndex build(DirectorySnapshotLists lists, const QString &own = QStringLiteral("me")) {
    return ClientOperatorDirectoryIndex::fromSnapshot(DirectorySnapshot::build(std::move(lists), 7), own);
}

QStringList ids(const ClientOperatorDirectoryEntries &entries) {
    QStringList result;
    for (const auto &entry : entries) result.append(entry->id);
    return result;
}

QStringList titles(const ClientOperatorDirectoryEntries &entries) {
    QStringList result;
    for (const auto &entry : entries) result.append(entry->title);
    return result;
}

// "<depth>:<id>" for a department row, marked "+" when open, and "<depth>:@<id>" for a user row.
QStringList rows(const ClientOperatorDirectoryIndex &index, const QSet<QString> &expanded) {
    QStringList result;
    for (const ClientOperatorContactRow &row : index.contactRows(expanded)) {
        if (const auto *department = std::get_if<ClientOperatorContactDepartmentRow>(&row)) {
            const ClientOperatorDepartmentRow &d = department->department;
            result.append(QStringLiteral("%1:%2%3").arg(d.depth).arg(
                d.id, d.expanded ? QStringLiteral("+") : QString()));
        } else {
            const ClientOperatorContactUserRow &u = std::get<ClientOperatorContactEntryRow>(row).user;
            result.append(QStringLiteral("%1:@%2").arg(u.depth).arg(u.entry->id));
        }
    }
    return result;
}

TEST(ClientOperatorDirectoryIndex, AnEmptySnapshotHasNoRowsNoEntriesAndNoMatches) {
    const auto index = build({});
    EXPECT_EQ(index.revision(), 7);
    EXPECT_TRUE(index.users().isEmpty());
    EXPECT_TRUE(index.groupNumbers().isEmpty());
    EXPECT_TRUE(index.rootDepartmentIds().isEmpty());
    EXPECT_TRUE(index.contactRows({}).isEmpty());
    EXPECT_TRUE(index.searchUsers(QStringLiteral("а")).isEmpty());
    EXPECT_TRUE(index.searchUsers(QString()).isEmpty());
}

TEST(ClientOperatorDirectoryIndex, BuildsTheDepartmentTreeFromTheLinksItCanTrust) {
    struct Case {
        const char *name;
        QList<DirectoryDepartment> departments;
        QList<DirectoryUser> users;
        QStringList roots;
        QHash<QString, QString> parents;  // only the links asserted
    };
    const QList<Case> cases{
        {"a department without users stays only in the map",
         {department("D1", "Продажи"), department("d2", "Склад")},
         {user("u1", "Анна", "d1")},
         {"d1"},
         {}},
        {"a blank, own or unknown parent makes a root",
         {department("a", "A", " "), department("b", "B", " B "), department("c", "C", "nowhere")},
         {user("u1", "1", "a"), user("u2", "2", "b"), user("u3", "3", "c")},
         {"a", "b", "c"},
         {{"a", ""}, {"b", ""}, {"c", ""}}},
        {"of two mutual parents the lower id is the root",
         {department("y", "Y", "x"), department("x", "X", "y")},
         {user("u1", "1", "y")},
         {"x"},
         {{"x", ""}, {"y", "x"}}},
        {"a chain into a cycle that does not hold it roots when it sorts first",
         {department("c1", "C1", "c2"), department("c2", "C2", "c1"), department("a", "A", "c1")},
         {user("u1", "1", "a"), user("u2", "2", "c2")},
         {"a", "c1"},
         {{"a", ""}, {"c1", ""}, {"c2", "c1"}}},
        {"a chain into a cycle roots nothing of its own when it sorts last",
         {department("c1", "C1", "c2"), department("c2", "C2", "c1"), department("z", "Z", "c2")},
         {user("u1", "1", "z")},
         {"c1"},
         {{"c1", ""}, {"c2", "c1"}, {"z", "c2"}}},
        {"users without a known department come last",
         {department("z", "Я"), department("b", "Б")},
         {user("u1", "1", "z"), user("u2", "2", "nowhere"), user("u3", "3"), user("u4", "4", "b")},
         {"b", "z", "__unassigned__"},
         {}},
        {"roots follow their titles in natural order",
         {department("l10", "Линия 10"), department("l2", "Линия 2")},
         {user("u1", "1", "l10"), user("u2", "2", "l2")},
         {"l2", "l10"},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto index = build({.users = c.users, .departments = c.departments});
        EXPECT_EQ(index.rootDepartmentIds(), c.roots);
        for (auto it = c.parents.cbegin(); it != c.parents.cend(); ++it)
            EXPECT_EQ(index.parentDepartmentIds().value(it.key()), it.value()) << it.key().toStdString();
        EXPECT_EQ(index.departmentsById().size(), c.departments.size());
    }
}

TEST(ClientOperatorDirectoryIndex, ListsTheVisibleRowsWithSubDepartmentsBeforeOwnUsers) {
    const auto index = build(
        {.users = {user("u1", "Борис", "root"), user("u2", "Анна", "sub"), user("u3", "Вера", "nowhere")},
         .departments = {department("Root", "Отдел"), department("sub", "Группа", "root"),
                         department("empty", "Пусто", "root")}});
    EXPECT_EQ(rows(index, {}), (QStringList{"0:root", "0:__unassigned__"}));
    EXPECT_EQ(rows(index, {" ROOT ", "sub"}),
              (QStringList{"0:root+", "1:sub+", "2:@u2", "1:@u1", "0:__unassigned__"}));
    const auto all = index.contactRows({});
    const auto &unassigned = std::get<ClientOperatorContactDepartmentRow>(all.last()).department;
    EXPECT_EQ(unassigned.title, QStringLiteral("Без подразделения"));
    EXPECT_EQ(unassigned.userCount, 1);
    EXPECT_EQ(std::get<ClientOperatorContactDepartmentRow>(all.first()).department.userCount, 2);
    EXPECT_EQ(index.userCounts().value("empty", -1), 0);
    EXPECT_TRUE(index.departmentsById().contains("empty"));
    EXPECT_EQ(index.usersById().value("u2")->departmentPath, QStringLiteral("Отдел / Группа"));
    EXPECT_EQ(index.usersById().value("u3")->departmentId, QStringLiteral("nowhere"));
    EXPECT_EQ(index.usersById().value("u3")->departmentPath, std::nullopt);
}

TEST(ClientOperatorDirectoryIndex, LeavesTheOperatorOutAndShowsItAsUnknownWhenAFavourite) {
    const auto index =
        build({.users = {user(" ME ", "Я сам", {}, "100"), user("u1", "Анна", {}, "101")},
               .queues = {DirectoryQueue{.id = "Q1", .title = "Линия", .extension = "500"},
                          DirectoryQueue{.id = "q2", .title = "Без номера", .extension = " "}}},
              QStringLiteral("me"));
    EXPECT_EQ(ids(index.users()), QStringList{"u1"});
    EXPECT_EQ(ids(index.searchUsers(QStringLiteral("сам"))), QStringList{});
    EXPECT_EQ(ids(index.groupNumbers()), QStringList{"Q1"});
    EXPECT_TRUE(index.searchGroupNumbers(QStringLiteral("без")).isEmpty());
    const auto favourites = index.favoriteEntries(OperatorFavoriteIds({"me", "U1"}, {"q1", "Q2", "gone"}));
    // A placeholder sorts by its Latin id, before the Cyrillic titles.
    EXPECT_EQ(titles(favourites), (QStringList{"Неизвестный пользователь", "Анна",
                                               "Неизвестный групповой номер", "Без номера", "Линия"}));
    EXPECT_TRUE(favourites[0]->placeholder);
    EXPECT_FALSE(favourites[0]->canCall());
    EXPECT_TRUE(favourites[1]->canCall());
    EXPECT_FALSE(favourites[3]->canCall());
}

TEST(ClientOperatorDirectoryIndex, SortsNaturallyAndBreaksTiesByCanonicalId) {
    const auto index = build({.users = {user("b", "Линия 10"), user("c", "Линия 2"), user("A", "Линия 2"),
                                        user("d", "линия  2")}});
    EXPECT_EQ(ids(index.users()), (QStringList{"A", "c", "d", "b"}));
    EXPECT_EQ(client_operator_directory_text::naturalSortKey(QStringLiteral(" A  12 b 12345678901234567")),
              QStringLiteral("a 0000000000000012 b 12345678901234567"));
}

TEST(ClientOperatorDirectoryIndex, MatchesEveryQueryWordAnywhereByLowerCaseOnly) {
    const auto index =
        build({.users = {user("u1", "Иванов Пётр", "d", "1201"), user("u2", "Иванова Анна", {}, "300"),
                         user("u3", "Петров Иван", {}, "412"), user("u4", "Семёнов", {}, "1")},
               .departments = {department("d", "Отдел Продаж")}});
    struct Case {
        const char *query;
        QStringList ids;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"   ", {"u1", "u2", "u3", "u4"}},
             {"ива 12", {"u1", "u3"}},
             {"12 ива", {"u1", "u3"}},
             {"ИВАНОВА", {"u2"}},
             {"семенов", {}},
             {"семёнов", {"u4"}},
             {"продаж", {"u1"}},
             {"u3", {"u3"}},
         }) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(ids(index.searchUsers(QString::fromUtf8(c.query))), c.ids);
    }
}

TEST(ClientOperatorDirectoryIndex, TogglesSoThatAtMostOneRootIsOpen) {
    const auto index = build({.users = {user("u1", "1", "a2"), user("u2", "2", "b"), user("u3", "3", "a3")},
                              .departments = {department("a", "A"), department("a2", "A2", "a"),
                                              department("a3", "A3", "a2"), department("b", "B")}});
    struct Case {
        const char *name;
        QSet<QString> current;
        QString clicked;
        QSet<QString> expected;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"an open root closes everything", {"a", "a2", "a3"}, "A", {}},
             {"a closed root opens alone", {}, "a", {"a"}},
             {"a second root replaces the first", {"a", "a2"}, "b", {"b"}},
             {"a sub-department under a closed root changes nothing", {"b"}, "a2", {"b"}},
             {"a sub-department under the open root opens", {"a"}, "a2", {"a", "a2"}},
             {"closing a sub-department closes all below it", {"a", "a2", "a3"}, "a2", {"a"}},
             {"an unknown department only tidies the set", {"a", "b", "gone"}, "gone", {"a"}},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(index.toggleDepartment(c.current, c.clicked), c.expected);
    }
    EXPECT_EQ(index.rootDepartmentOf(" A3 "), QStringLiteral("a"));
    EXPECT_EQ(index.rootDepartmentOf("gone"), std::nullopt);
    EXPECT_TRUE(index.isDescendantOf("a3", "a"));
    EXPECT_FALSE(index.isDescendantOf("a", "a"));
}

}  // namespace
}  // namespace vexo
