#include "client_supervisor/departments/client_supervisor_departments_projection.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

DirectorySnapshot directory(QList<DirectoryUser> users, QList<DirectoryDepartment> departments,
                            qint64 revision = 1, QList<DirectoryQueue> queues = {},
                            QList<DirectoryInboundCampaign> inbound = {},
                            QList<DirectoryOutboundCampaign> outbound = {}) {
    return DirectorySnapshot::build({.users = std::move(users),
                                     .departments = std::move(departments),
                                     .queues = std::move(queues),
                                     .inboundCampaigns = std::move(inbound),
                                     .outboundCampaigns = std::move(outbound)},
                                    revision);
}

QStringList ids(const QList<ClientSupervisorDepartmentOption> &options) {
    QStringList result;
    for (const auto &option : options) result.append(option.id);
    return result;
}

QStringList ids(const QList<ClientSupervisorDepartmentUser> &users) {
    QStringList result;
    for (const auto &user : users) result.append(user.id);
    return result;
}

TEST(ClientSupervisorDepartmentsProjection, ListsOnlyPermittedDepartmentsWithOperatorsInTitleOrder) {
    const auto snapshot = directory({{.id = "u3", .name = "Вера", .departmentId = "D-Sales"},
                                     {.id = "u1", .name = "Анна", .departmentId = " d-sales "},
                                     {.id = "u2", .name = "Борис", .departmentId = "d-hidden"},
                                     {.id = "u4", .name = "Глеб", .departmentId = "d-b"},
                                     {.id = "u5", .name = "Дина", .departmentId = "d-a"},
                                     {.id = "u6", .name = "Ева"}},
                                    {{.id = "d-sales", .title = " Продажи "},
                                     {.id = "d-empty", .title = "Пусто"},
                                     {.id = "d-hidden", .title = "Скрытый"},
                                     {.id = "d-b", .title = "поддержка"},
                                     {.id = "d-a", .title = "Поддержка"}},
                                    7);
    const auto projection =
        ClientSupervisorDepartmentsProjection::build({" D-SALES", "d-empty", "d-a", "D-B", ""}, snapshot);

    // Equal lower-cased titles keep the directory's order; the empty department is left out.
    EXPECT_EQ(ids(projection.departments()), (QStringList{"d-b", "d-a", "d-sales"}));
    EXPECT_EQ(projection.directoryRevision(), 7);
    const auto sales = projection.departmentsById().value("d-sales");
    EXPECT_EQ(sales.title, "Продажи");
    EXPECT_EQ(sales.normalizedTitle, "продажи");
    EXPECT_EQ(sales.userCount, 2);
    // The directory's order, not sorted.
    EXPECT_EQ(ids(projection.usersByDepartment().value("d-sales")), (QStringList{"u3", "u1"}));
    EXPECT_FALSE(projection.usersByDepartment().contains("d-hidden"));
    EXPECT_FALSE(projection.departmentsById().contains("d-empty"));
    // Every user names call parties, permitted or not.
    EXPECT_EQ(projection.directoryUsers().size(), 6);
    EXPECT_EQ(projection.directoryUsers().value("u2").name, "Борис");
    EXPECT_EQ(projection.estimatedWeight(), 6 + 3 + 1);
}

TEST(ClientSupervisorDepartmentsProjection, FallsBackToIdsForBlankTitlesAndNames) {
    const auto projection = ClientSupervisorDepartmentsProjection::build(
        {"d1"}, directory({{.id = "U1", .name = " \u00A0", .extension = "  ", .departmentId = "d1"},
                           {.id = "u2", .name = " Анна ", .extension = " 101 ", .departmentId = "d1"}},
                          {{.id = "D1", .title = "\t"}}));
    ASSERT_EQ(projection.departments().size(), 1);
    EXPECT_EQ(projection.departments()[0].title, "D1");
    EXPECT_EQ(projection.departments()[0].normalizedTitle, "d1");
    const auto users = projection.usersByDepartment().value("d1");
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users[0], (ClientSupervisorDepartmentUser{"U1", "U1", std::nullopt}));
    EXPECT_EQ(users[1], (ClientSupervisorDepartmentUser{"u2", "Анна", QString("101")}));
}

TEST(ClientSupervisorDepartmentsProjection, NoPermittedDepartmentsListNothing) {
    const auto projection = ClientSupervisorDepartmentsProjection::build(
        {},
        directory({{.id = "u1", .name = "Анна", .departmentId = "d1"}}, {{.id = "d1", .title = "Продажи"}}));
    EXPECT_TRUE(projection.departments().isEmpty());
    EXPECT_TRUE(projection.usersByDepartment().isEmpty());
    EXPECT_EQ(projection.directoryUsers().size(), 1);
}

TEST(ClientSupervisorDepartmentsProjection, LabelsCallsFromTheDirectory) {
    const auto projection = ClientSupervisorDepartmentsProjection::build(
        {"d1"},
        directory({{.id = "u1", .name = "Анна", .extension = "101", .departmentId = "d1"},
                   {.id = "u2", .name = "  ", .extension = "102"},
                   {.id = "u3", .name = "Ира"}},
                  {{.id = "d1", .title = "Продажи"}}, 1,
                  {{.id = "Q1", .title = "Линия", .extension = "500"}, {.id = "q2", .title = " "}},
                  {{.id = "i1", .title = "Входящая"}}, {{.id = "o1", .title = "Весна"}, {.id = "o2"}}));

    struct Case {
        const char *name;
        ClientMonitoredCallFields call;
        QString title;
        bool internal;
        QString details;
    };
    const auto user = ClientMonitoredParty::user;
    const auto phone = ClientMonitoredParty::phone;
    for (const Case &c : std::initializer_list<Case>{
             {"directory user in a queue and campaign",
              {.party = user(" U1 "), .queueId = "q1", .campaign = ClientMonitoredCampaign::outbound("O1")},
              "Анна",
              true,
              "101 · Линия · Весна"},
             {"external number alone", {.party = phone("+79001234567")}, "+79001234567", false, ""},
             {"unknown user", {.party = user("u-missing")}, "u-missing", true, ""},
             {"no party and an unknown queue", {.queueId = "Q-x"}, "Неизвестный абонент", false, "Q-x"},
             {"no party in a known queue", {.queueId = "q1"}, "Линия", false, "500 · Линия"},
             {"user without a name has its extension", {.party = user("u2")}, "u2", true, "102"},
             {"user without an extension takes the queue's",
              {.party = user("u3"), .queueId = "q1"},
              "Ира",
              true,
              "500 · Линия"},
             {"untitled queue and campaign show their ids",
              {.party = phone("200"), .queueId = "q2", .campaign = ClientMonitoredCampaign::outbound("o2")},
              "200",
              false,
              "q2 · o2"},
             {"inbound campaign",
              {.party = phone("300"), .campaign = ClientMonitoredCampaign::inbound("i1")},
              "300",
              false,
              "Входящая"},
             {"campaign missing from the directory",
              {.party = phone("300"), .campaign = ClientMonitoredCampaign::inbound("o1")},
              "300",
              false,
              "o1"},
         }) {
        SCOPED_TRACE(c.name);
        ClientMonitoredCallFields fields = c.call;
        fields.callId = "c1";
        const ClientMonitoredCall call(fields);
        const auto mapped = projection.toDepartmentCall(call);
        EXPECT_EQ(mapped.call, call);
        EXPECT_EQ(mapped.title, c.title);
        EXPECT_EQ(mapped.internal, c.internal);
        EXPECT_EQ(mapped.details, c.details);
    }
}

TEST(ClientSupervisorDepartmentsProjection, ComparesPermittedSetsInCanonicalForm) {
    struct Case {
        QStringList a;
        QStringList b;
        bool same;
    };
    for (const Case &c : std::initializer_list<Case>{
             {{"D1", "Отдел"}, {" отдел ", "d1"}, true},
             {{"d1", "", "  "}, {"D1"}, true},
             {{"d1", "d1 "}, {"d1"}, true},
             {{}, {""}, true},
             {{"d1", "d2"}, {"d1"}, false},
             {{"d1"}, {"d2"}, false},
         }) {
        SCOPED_TRACE(c.a.join(",").toStdString() + " / " + c.b.join(",").toStdString());
        EXPECT_EQ(samePermittedSet(c.a, c.b), c.same);
        EXPECT_EQ(samePermittedSet(c.b, c.a), c.same);
    }
}

TEST(ClientSupervisorDepartmentsProjection, MapsStatusesBothWays) {
    struct PresenceCase {
        VexoPresenceValue presence;
        OperatorWorkStatus shown;
        std::optional<SupervisorUserStatus> settable;
    };
    for (const PresenceCase &c : std::initializer_list<PresenceCase>{
             {VexoPresenceValue::unspecified, OperatorWorkStatus::unknown, std::nullopt},
             {VexoPresenceValue::available, OperatorWorkStatus::available, SupervisorUserStatus::available},
             {VexoPresenceValue::unavailable, OperatorWorkStatus::notDisturb,
              SupervisorUserStatus::notDisturb},
             {VexoPresenceValue::away, OperatorWorkStatus::onBreak, SupervisorUserStatus::onBreak},
             {VexoPresenceValue::offline, OperatorWorkStatus::offline, SupervisorUserStatus::offline},
             {VexoPresenceValue::busy, OperatorWorkStatus::onCall, std::nullopt},
         }) {
        SCOPED_TRACE(static_cast<int>(c.presence));
        EXPECT_EQ(clientSupervisorPresenceWorkStatus(c.presence), c.shown);
        EXPECT_EQ(clientSupervisorPresenceUserStatus(c.presence), c.settable);
    }
    struct StatusCase {
        SupervisorUserStatus status;
        VexoPresenceValue reported;
        OperatorWorkStatus shown;
    };
    for (const StatusCase &c : std::initializer_list<StatusCase>{
             {SupervisorUserStatus::available, VexoPresenceValue::available, OperatorWorkStatus::available},
             {SupervisorUserStatus::onBreak, VexoPresenceValue::away, OperatorWorkStatus::onBreak},
             {SupervisorUserStatus::notDisturb, VexoPresenceValue::unavailable,
              OperatorWorkStatus::notDisturb},
             {SupervisorUserStatus::blocked, VexoPresenceValue::unavailable, OperatorWorkStatus::blocked},
             {SupervisorUserStatus::offline, VexoPresenceValue::offline, OperatorWorkStatus::offline},
         }) {
        SCOPED_TRACE(static_cast<int>(c.status));
        EXPECT_EQ(clientSupervisorExpectedPresence(c.status), c.reported);
        EXPECT_EQ(clientSupervisorUserStatusWorkStatus(c.status), c.shown);
    }
}

// Made once by scripts/make-directory-oracle.py with Python's str.strip() and str.lower() over
// mixed Cyrillic (with "Ё") and Latin texts, some with no-break spaces around them.
TEST(ClientSupervisorDepartmentsProjection, KeysIdsAndTitlesAsTheOracle) {
    QFile file(QStringLiteral(VEXO_TEST_FILES_DIR "/data/directory_text_oracle.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray rows = QJsonDocument::fromJson(file.readAll()).object().value("rows").toArray();
    ASSERT_FALSE(rows.isEmpty());

    // Ids are the texts themselves, one per canonical form; the permitted list is the oracle's
    // canonical forms and the users name their department in capitals.
    QList<DirectoryUser> users;
    QList<DirectoryDepartment> departments;
    QStringList permitted;
    QList<QJsonObject> kept;
    QSet<QString> seen;
    for (const auto &value : rows) {
        const QJsonObject row = value.toObject();
        const QString text = row.value("text").toString();
        const QString canonical = row.value("canonical").toString();
        if (seen.contains(canonical)) continue;
        seen.insert(canonical);
        kept.append(row);
        users.append(
            {.id = "u" + QString::number(users.size()), .departmentId = text.toUpper() + u"\u00A0"_qs});
        departments.append({.id = text, .title = text});
        permitted.append(canonical);
    }
    const auto projection =
        ClientSupervisorDepartmentsProjection::build(permitted, directory(users, departments));
    ASSERT_EQ(projection.departments().size(), kept.size());
    for (const QJsonObject &row : kept) {
        SCOPED_TRACE(row.value("text").toString().toStdString());
        const QString canonical = row.value("canonical").toString();
        const auto option = projection.departmentsById().constFind(canonical);
        ASSERT_NE(option, projection.departmentsById().constEnd());
        EXPECT_EQ(option->id, row.value("text").toString());
        EXPECT_EQ(option->normalizedTitle, canonical);
        EXPECT_EQ(option->userCount, 1);
    }
}

}  // namespace
}  // namespace vexo
