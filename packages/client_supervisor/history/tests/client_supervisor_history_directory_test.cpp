#include "client_supervisor/history/client_supervisor_history_directory.h"

#include <gtest/gtest.h>

namespace vexo {
namespace {

DirectoryDepartment department(const QString &id, const QString &title,
                               std::optional<QString> parentId = std::nullopt) {
    return {.id = id, .title = title, .parentId = std::move(parentId)};
}

DirectoryUser user(const QString &id, const QString &name, const QString &departmentId,
                   std::optional<QString> extension = std::nullopt) {
    return {.id = id, .name = name, .extension = std::move(extension), .departmentId = departmentId};
}

QStringList values(const QList<ClientFilterOption> &options) {
    QStringList list;
    for (const ClientFilterOption &option : options) list.append(option.value());
    return list;
}

const ClientFilterOption &optionOf(const ClientSupervisorHistoryDirectory &directory, const QString &value) {
    for (const ClientFilterOption &option : directory.options()[clientSupervisorHistoryUsersField])
        if (option.value() == value) return option;
    throw std::runtime_error("no such option");
}

TEST(ClientSupervisorHistoryDirectory, NamesEachOperatorsDepartmentPathFromTheRoot) {
    const auto snapshot = DirectorySnapshot::build(
        {.users = {user("u1", "Анна", "sales-north"), user("u2", "Борис", "Sales")},
         .departments = {department("sales-north", " Север ", "SALES"), department("sales", "Продажи"),
                         department("empty", "  ", "sales-north")}},
        1);
    const ClientSupervisorHistoryDirectory directory({"sales", "SALES-NORTH "}, snapshot);

    const ClientFilterOption &anna = optionOf(directory, "u1");
    EXPECT_EQ(anna.groupLabel(), "Продажи / Север");
    EXPECT_EQ(anna.groupPath(),
              QList<ClientFilterOptionGroup>({ClientFilterOptionGroup("sales", "Продажи"),
                                              ClientFilterOptionGroup("sales-north", "Север")}));
    EXPECT_EQ(optionOf(directory, "u2").groupLabel(), "Продажи");
    EXPECT_EQ(directory.operatorName(" U1 "), "Анна");
    EXPECT_EQ(directory.operatorName("ghost"), "ghost");
}

TEST(ClientSupervisorHistoryDirectory, BreaksARingOfParentsAtItsSmallestKey) {
    // b -> c -> a -> b: a has the smallest key and becomes the root; d hangs below the ring.
    const auto snapshot =
        DirectorySnapshot::build({.users = {user("u1", "Анна", "b"), user("u2", "Борис", "d")},
                                  .departments = {department("b", "B", "c"), department("c", "C", "A"),
                                                  department("A", "A", "b"), department("d", "D", "c")}},
                                 1);
    const ClientSupervisorHistoryDirectory directory({"a", "b", "c", "d"}, snapshot);
    EXPECT_EQ(optionOf(directory, "u1").groupLabel(), "A / C / B");
    EXPECT_EQ(optionOf(directory, "u2").groupLabel(), "A / C / D");

    const auto mutual =
        DirectorySnapshot::build({.users = {user("u1", "Анна", "y"), user("u2", "Борис", "x")},
                                  .departments = {department("y", "Y", "x"), department("x", "X", "y")}},
                                 1);
    const ClientSupervisorHistoryDirectory pair({"x", "y"}, mutual);
    EXPECT_EQ(optionOf(pair, "u1").groupLabel(), "X / Y");
    EXPECT_EQ(optionOf(pair, "u2").groupLabel(), "X");
}

TEST(ClientSupervisorHistoryDirectory, StartsAPathAfreshBelowSixtyFourDepartments) {
    QList<DirectoryDepartment> chain;
    QSet<QString> allowed;
    for (int i = 0; i < 70; ++i) {
        const QString id = QStringLiteral("d%1").arg(i, 2, 10, QLatin1Char('0'));
        chain.append(
            department(id, id,
                       i == 0 ? std::nullopt
                              : std::optional(QStringLiteral("d%1").arg(i - 1, 2, 10, QLatin1Char('0')))));
        allowed.insert(id);
    }
    const auto snapshot =
        DirectorySnapshot::build({.users = {user("deep", "Глубокий", "d63"), user("deeper", "Глубже", "d64"),
                                            user("last", "Последний", "d69")},
                                  .departments = chain},
                                 1);
    const ClientSupervisorHistoryDirectory directory(allowed, snapshot);
    EXPECT_EQ(optionOf(directory, "deep").groupPath().size(), 64);
    EXPECT_EQ(optionOf(directory, "deep").groupPath().front().id(), "d00");
    EXPECT_EQ(optionOf(directory, "deeper").groupPath(),
              QList<ClientFilterOptionGroup>({ClientFilterOptionGroup("d64", "d64")}));
    EXPECT_EQ(optionOf(directory, "last").groupLabel(), "d64 / d65 / d66 / d67 / d68 / d69");
}

TEST(ClientSupervisorHistoryDirectory, OffersOnlyOperatorsOfOneKeyInAllowedDepartmentsItHolds) {
    const auto snapshot = DirectorySnapshot::build(
        {.users = {user("twin", "Первый", "sales"),
                   user(" TWIN", "Второй", "sales"),
                   user("kept", "Оставлен", "sales"),
                   user("elsewhere", "Другой", "support"),
                   user("lost", "Потерян", "gone"),
                   {.id = "nobody", .name = "Без отдела"},
                   user("twin-out", "Вне", "support"),
                   user("Twin-Out", "Вне", "sales")},
         .departments = {department("sales", "Продажи"), department("support", "Поддержка")}},
        1);
    const ClientSupervisorHistoryDirectory directory({"sales", "gone"}, snapshot);
    EXPECT_EQ(values(directory.options()[clientSupervisorHistoryUsersField]),
              QStringList({"Twin-Out", "kept"}));
    EXPECT_EQ(directory.allowedUserIds(), QSet<QString>({"kept", "twin-out"}));
    EXPECT_EQ(directory.usersById().value("twin-out").id, "Twin-Out");
}

TEST(ClientSupervisorHistoryDirectory, FindsAnOperatorByExtensionAndItsDigits) {
    struct Row {
        std::optional<QString> extension;
        std::optional<QString> searchText;
    };
    const QList<Row> rows{{" 12-34 ", "12-34\n1234"}, {"1234", "1234"}, {"ext", "ext"}, {"  ", {}}, {{}, {}}};
    for (const Row &row : rows) {
        const auto snapshot = DirectorySnapshot::build(
            {.users = {user("u1", "Анна", "d", row.extension)}, .departments = {department("d", "D")}}, 1);
        EXPECT_EQ(optionOf(ClientSupervisorHistoryDirectory({"d"}, snapshot), "u1").searchText(),
                  row.searchText)
            << row.extension.value_or("(none)").toStdString();
    }
}

TEST(ClientSupervisorHistoryDirectory, SortsOptionsByGroupLabelAndValueKeys) {
    const auto snapshot = DirectorySnapshot::build(
        {.users = {user("u3", "борис", "b"), user("u1", "Анна", "b"), user("u2", "Анна", "a"),
                   user("U0", "Анна", "b")},
         .departments = {department("a", "Zeta"), department("b", "alpha")},
         .queues = {{.id = "q2", .title = "Б"}, {.id = "q1", .title = "б"}, {.id = "q3", .title = "А"}},
         .inboundCampaigns = {{.id = "i1", .title = "Входящая"}},
         .outboundCampaigns = {{.id = "o2", .title = "Вторая"}, {.id = "o1", .title = "Первая"}}},
        1);
    const ClientSupervisorHistoryDirectory directory({"a", "b"}, snapshot);
    EXPECT_EQ(values(directory.options()[clientSupervisorHistoryUsersField]),
              QStringList({"U0", "u1", "u3", "u2"}));
    EXPECT_EQ(values(directory.options()[clientSupervisorHistoryQueuesField]),
              QStringList({"q3", "q1", "q2"}));
    EXPECT_EQ(values(directory.options()[clientSupervisorHistoryOutboundCampaignsField]),
              QStringList({"o2", "o1"}));
    const ClientFilterOption &queue = directory.options()[clientSupervisorHistoryQueuesField].front();
    EXPECT_EQ(queue.label(), "А");
    EXPECT_FALSE(queue.groupLabel());
    EXPECT_TRUE(queue.groupPath().isEmpty());

    const ClientSupervisorHistoryDirectory usersOnly({"a", "b"}, snapshot, {.includeCallScopes = false});
    EXPECT_EQ(usersOnly.options().keys(), QList<QString>({clientSupervisorHistoryUsersField}));
}

}  // namespace
}  // namespace vexo
