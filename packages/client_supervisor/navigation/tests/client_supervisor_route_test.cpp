#include "client_supervisor/navigation/client_supervisor_route.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QSet>
#include <functional>
#include <vector>

#include "client_application/navigation/client_application_route_information_parser.h"
#include "testing/support/qt_printers.h"
#include "testing/support/thrown_errors.h"

namespace vexo {

inline void PrintTo(const ClientSupervisorRoute &value, std::ostream *out) {
    *out << value.toString().toStdString();
}

inline void PrintTo(const ClientApplicationRoute &value, std::ostream *out) {
    *out << value.toString().toStdString();
}

namespace {

using namespace Qt::Literals::StringLiterals;
using Route = ClientSupervisorRoute;

// A URI as the router reads it.
ClientApplicationRoute fromUri(const QString &uri) {
    return ClientApplicationRouteInformationParser().parse(uri);
}

// The URIs from the route's parent up to its section root.
QStringList parentChain(const Route &route) {
    QStringList chain;
    for (auto parent = route.parent(); parent; parent = parent->parent())
        chain.append(parent->toApplicationRoute().toUri());
    return chain;
}

TEST(ClientSupervisorRoute, ReadsEveryApplicationRouteIntoItsCanonicalFormAndParents) {
    struct Case {
        QString label;
        ClientApplicationRoute given;
        Route parsed;
        QString canonical;
        QStringList parents = {};
    };
    const auto uri = [](const QString &text) { return fromUri(text); };
    const QString outbound = u"/app/supervisor/outbound-campaigns"_s;
    const QString departments = u"/app/supervisor/departments"_s;
    const QString tasks = u"/app/supervisor/tasks"_s;
    const std::vector<Case> cases{
        // Sections, aliases and the default.
        {u"/app/supervisor"_s, uri(u"/app/supervisor"_s), Route::fallback(), outbound},
        {u"empty section"_s, ClientApplicationRoute(u"supervisor"_s, QString()), Route::fallback(), outbound},
        {u"/app/supervisor/inbox"_s, uri(u"/app/supervisor/inbox"_s), Route::fallback(), outbound},
        {u"/app/supervisor/campaigns"_s, uri(u"/app/supervisor/campaigns"_s), Route::fallback(), outbound},
        {u"/app/supervisor/Tasks"_s, uri(u"/app/supervisor/Tasks"_s), Route::fallback(), outbound},
        {u"/app/supervisor/%20tasks"_s, uri(u"/app/supervisor/%20tasks"_s), Route::fallback(), outbound},
        {u"/app/supervisor/operators"_s, uri(u"/app/supervisor/operators"_s), Route::root(u"departments"_s),
         departments},
        {u"/app/supervisor/queues/queue/7"_s,
         uri(u"/app/supervisor/queues/queue/7"_s),
         Route::taskDetail(u"7"_s),
         u"/app/supervisor/tasks/queue/7"_s,
         {tasks}},
        {u"/app/supervisor/campaigns/campaign/9"_s,
         uri(u"/app/supervisor/campaigns/campaign/9"_s),
         Route::outboundCampaignDetail(u"9"_s),
         u"/app/supervisor/outbound-campaigns/campaign/9"_s,
         {outbound}},
        {u"another workspace"_s, uri(u"/app/operator/tasks/queue/7"_s), Route::fallback(), outbound},
        {u"the sign-in route"_s, ClientApplicationRoute::signIn(), Route::fallback(), outbound},
        {u"/app/supervisor/call-history"_s, uri(u"/app/supervisor/call-history"_s),
         Route::root(u"call-history"_s), u"/app/supervisor/call-history"_s},
        {u"/app/supervisor/status-history"_s, uri(u"/app/supervisor/status-history"_s),
         Route::root(u"status-history"_s), u"/app/supervisor/status-history"_s},

        // Every form a section accepts.
        {u"outbound creator"_s,
         uri(u"/app/supervisor/outbound-campaigns/new"_s),
         Route::outboundCampaignCreate(),
         u"/app/supervisor/outbound-campaigns/new"_s,
         {outbound}},
        {u"outbound editor"_s,
         uri(u"/app/supervisor/outbound-campaigns/campaign/c1/edit"_s),
         Route::outboundCampaignEdit(u"c1"_s),
         u"/app/supervisor/outbound-campaigns/campaign/c1/edit"_s,
         {u"/app/supervisor/outbound-campaigns/campaign/c1"_s, outbound}},
        {u"inbound creator"_s,
         uri(u"/app/supervisor/inbound-campaigns/new"_s),
         Route::create(u"inbound-campaigns"_s),
         u"/app/supervisor/inbound-campaigns/new"_s,
         {u"/app/supervisor/inbound-campaigns"_s}},
        {u"inbound detail"_s,
         uri(u"/app/supervisor/inbound-campaigns/campaign/c2"_s),
         Route::inboundCampaignDetail(u"c2"_s),
         u"/app/supervisor/inbound-campaigns/campaign/c2"_s,
         {u"/app/supervisor/inbound-campaigns"_s}},
        {u"inbound editor"_s,
         uri(u"/app/supervisor/inbound-campaigns/campaign/c2/edit"_s),
         Route::inboundCampaignEdit(u"c2"_s),
         u"/app/supervisor/inbound-campaigns/campaign/c2/edit"_s,
         {u"/app/supervisor/inbound-campaigns/campaign/c2"_s, u"/app/supervisor/inbound-campaigns"_s}},
        {u"task creator"_s,
         uri(u"/app/supervisor/tasks/new"_s),
         Route::create(u"tasks"_s),
         u"/app/supervisor/tasks/new"_s,
         {tasks}},
        {u"task editor"_s,
         uri(u"/app/supervisor/tasks/queue/42/edit"_s),
         Route::taskEdit(u"42"_s),
         u"/app/supervisor/tasks/queue/42/edit"_s,
         {u"/app/supervisor/tasks/queue/42"_s, tasks}},
        {u"group number"_s,
         uri(u"/app/supervisor/group-numbers/group/7"_s),
         Route::groupNumberDetail(u"7"_s),
         u"/app/supervisor/group-numbers/group/7"_s,
         {u"/app/supervisor/group-numbers"_s}},
        {u"department"_s,
         uri(u"/app/supervisor/departments/department/d1"_s),
         Route::departmentDetail(u"d1"_s),
         u"/app/supervisor/departments/department/d1"_s,
         {departments}},
        {u"user"_s,
         uri(u"/app/supervisor/departments/department/d1/user/u7"_s),
         Route::userDetail(u"d1"_s, u"u7"_s),
         u"/app/supervisor/departments/department/d1/user/u7"_s,
         {u"/app/supervisor/departments/department/d1"_s, departments}},
        {u"call limits editor"_s,
         uri(u"/app/supervisor/group-number-limits/edit"_s),
         Route::callLimitsEdit(),
         u"/app/supervisor/group-number-limits/edit"_s,
         {u"/app/supervisor/group-number-limits"_s}},

        // Ids: only a group number's is trimmed.
        {u"group number with blanks"_s,
         uri(u"/app/supervisor/group-numbers/group/%20x%20"_s),
         Route::groupNumberDetail(u"x"_s),
         u"/app/supervisor/group-numbers/group/x"_s,
         {u"/app/supervisor/group-numbers"_s}},
        {u"task with a blank"_s,
         uri(u"/app/supervisor/tasks/queue/%20x"_s),
         Route::taskDetail(u" x"_s),
         u"/app/supervisor/tasks/queue/%20x"_s,
         {tasks}},
        {u"user with a blank"_s,
         uri(u"/app/supervisor/operators/department/%20d1/user/u7%20"_s),
         Route::userDetail(u" d1"_s, u"u7 "_s),
         u"/app/supervisor/departments/department/%20d1/user/u7%20"_s,
         {u"/app/supervisor/departments/department/%20d1"_s, departments}},
        {u"task with marks"_s,
         uri(u"/app/supervisor/tasks/queue/a%2Fb%23c%25"_s),
         Route::taskDetail(u"a/b#c%"_s),
         u"/app/supervisor/tasks/queue/a%2Fb%23c%25"_s,
         {tasks}},
        {u"Cyrillic department"_s,
         uri(u"/app/supervisor/departments/department/%D0%9E%D1%82%D0%B4%D0%B5%D0%BB"_s),
         Route::departmentDetail(u"Отдел"_s),
         u"/app/supervisor/departments/department/%D0%9E%D1%82%D0%B4%D0%B5%D0%BB"_s,
         {departments}},
        {u"a word as an id"_s,
         uri(u"/app/supervisor/tasks/queue/new"_s),
         Route::taskDetail(u"new"_s),
         u"/app/supervisor/tasks/queue/new"_s,
         {tasks}},

        // Whatever a section does not read leaves its root.
        {u"blank department"_s, uri(u"/app/supervisor/departments/department/%20%20"_s),
         Route::root(u"departments"_s), departments},
        {u"blank user"_s, uri(u"/app/supervisor/departments/department/d1/user/%20"_s),
         Route::root(u"departments"_s), departments},
        {u"group number editor"_s, uri(u"/app/supervisor/group-numbers/group/5/edit"_s),
         Route::root(u"group-numbers"_s), u"/app/supervisor/group-numbers"_s},
        {u"department creator"_s, uri(u"/app/supervisor/departments/new"_s), Route::root(u"departments"_s),
         departments},
        {u"call limits creator"_s, uri(u"/app/supervisor/group-number-limits/new"_s),
         Route::root(u"group-number-limits"_s), u"/app/supervisor/group-number-limits"_s},
        {u"call limits editor with a tail"_s, uri(u"/app/supervisor/group-number-limits/edit/x"_s),
         Route::root(u"group-number-limits"_s), u"/app/supervisor/group-number-limits"_s},
        {u"tail of call history"_s, uri(u"/app/supervisor/call-history/x"_s), Route::root(u"call-history"_s),
         u"/app/supervisor/call-history"_s},
        {u"status history editor"_s, uri(u"/app/supervisor/status-history/edit"_s),
         Route::root(u"status-history"_s), u"/app/supervisor/status-history"_s},
        {u"editor with a tail"_s, uri(u"/app/supervisor/tasks/queue/1/edit/2"_s), Route::root(u"tasks"_s),
         tasks},
        {u"entity word alone"_s, uri(u"/app/supervisor/tasks/queue"_s), Route::root(u"tasks"_s), tasks},
        {u"bare edit"_s, uri(u"/app/supervisor/tasks/edit"_s), Route::root(u"tasks"_s), tasks},
        {u"another section's entity"_s, uri(u"/app/supervisor/tasks/campaign/1"_s), Route::root(u"tasks"_s),
         tasks},
        {u"entity in capitals"_s, uri(u"/app/supervisor/tasks/Queue/1"_s), Route::root(u"tasks"_s), tasks},
        {u"Edit in capitals"_s, uri(u"/app/supervisor/tasks/queue/1/Edit"_s), Route::root(u"tasks"_s), tasks},
        {u"new with a blank"_s, uri(u"/app/supervisor/tasks/%20new"_s), Route::root(u"tasks"_s), tasks},
        {u"creator with a tail"_s, uri(u"/app/supervisor/outbound-campaigns/new/1"_s), Route::fallback(),
         outbound},
        {u"User in capitals"_s, uri(u"/app/supervisor/departments/department/d1/User/u7"_s),
         Route::root(u"departments"_s), departments},
        {u"user without an id"_s, uri(u"/app/supervisor/departments/department/d1/user"_s),
         Route::root(u"departments"_s), departments},
        {u"user of a task"_s, uri(u"/app/supervisor/tasks/queue/1/user/u7"_s), Route::root(u"tasks"_s),
         tasks},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        const auto parsed = Route::fromApplicationRoute(c.given);
        EXPECT_EQ(parsed, c.parsed);
        EXPECT_EQ(Route::normalizeApplicationRoute(c.given).toUri(), c.canonical);
        EXPECT_EQ(parentChain(parsed), c.parents);
        // The canonical form is a fixed point.
        EXPECT_EQ(Route::fromApplicationRoute(fromUri(c.canonical)), parsed);
    }
}

TEST(ClientSupervisorRoute, TheCallLimitsEditorIsABareEdit) {
    const auto &editor = Route::callLimitsEdit();
    EXPECT_EQ(editor.section(), u"group-number-limits"_s);
    EXPECT_EQ(editor.kind(), ClientSupervisorRouteKind::edit);
    EXPECT_EQ(editor.entity(), std::nullopt);
    EXPECT_EQ(editor.id(), std::nullopt);
    EXPECT_EQ(editor.segments(), QStringList{u"edit"_s});
    EXPECT_EQ(editor.parent(), Route::root(u"group-number-limits"_s));

    EXPECT_EQ(Route::fallback().section(), u"outbound-campaigns"_s);
    EXPECT_EQ(Route::fallback().kind(), ClientSupervisorRouteKind::root);
    EXPECT_EQ(Route::fallback().parent(), std::nullopt);
}

TEST(ClientSupervisorRoute, AUserRouteNamesItsDepartmentAndUser) {
    const auto user = Route::userDetail(u"d1"_s, u"u7"_s);
    EXPECT_EQ(user.section(), u"departments"_s);
    EXPECT_EQ(user.kind(), ClientSupervisorRouteKind::userDetail);
    EXPECT_EQ(user.entity(), u"department"_s);
    EXPECT_EQ(user.id(), u"d1"_s);
    EXPECT_EQ(user.userId(), u"u7"_s);
    EXPECT_EQ(user.segments(), (QStringList{u"department"_s, u"d1"_s, u"user"_s, u"u7"_s}));
    EXPECT_EQ(user.toApplicationRoute(),
              ClientApplicationRoute(u"supervisor"_s, u"departments"_s, user.segments()));
    EXPECT_EQ(user.parent(), Route::departmentDetail(u"d1"_s));
}

// Ids made of the pieces that encoding and the grammar find hardest, in a fixed random order.
QStringList generatedIds() {
    const QStringList pieces{u"a"_s,    u"7"_s,     u"Я"_s,          u"ёж"_s,         u" "_s,
                             u"\t"_s,   u"%"_s,     u"%20"_s,        u"/"_s,          u"#"_s,
                             u"?"_s,    u"+"_s,     u"."_s,          u"new"_s,        u"edit"_s,
                             u"user"_s, u"queue"_s, u"department"_s, u"\U0001F600"_s, u"\u3000"_s};
    QStringList ids{u"Оператор 1"_s, u" x "_s, u"50%"_s, u"a/b"_s, u"#1"_s, u"edit"_s, u"."_s, u".."_s};
    QRandomGenerator random(123);
    while (ids.size() < 300) {
        QString id;
        const int length = random.bounded(1, 7);
        for (int i = 0; i < length; ++i) id += pieces[random.bounded(static_cast<int>(pieces.size()))];
        if (!id.trimmed().isEmpty()) ids.append(id);
    }
    return ids;
}

TEST(ClientSupervisorRoute, FormattingAndParsingAreInverseForEveryFactory) {
    struct Factory {
        const char *name;
        std::function<Route(const QString &)> make;
    };
    const std::vector<Factory> factories{
        {"outboundCampaignDetail", Route::outboundCampaignDetail},
        {"outboundCampaignEdit", Route::outboundCampaignEdit},
        {"inboundCampaignDetail", Route::inboundCampaignDetail},
        {"inboundCampaignEdit", Route::inboundCampaignEdit},
        {"taskDetail", Route::taskDetail},
        {"taskEdit", Route::taskEdit},
        {"groupNumberDetail", Route::groupNumberDetail},
        {"departmentDetail", Route::departmentDetail},
        {"userDetail (department)", [](const QString &id) { return Route::userDetail(id, u"u7"_s); }},
        {"userDetail (user)", [](const QString &id) { return Route::userDetail(u"d1"_s, id); }},
        {"userDetail (both)", [](const QString &id) { return Route::userDetail(id, id); }},
    };
    for (const auto &id : generatedIds()) {
        for (const auto &factory : factories) {
            SCOPED_TRACE(std::string(factory.name) + " of \"" + id.toStdString() + "\"");
            const auto route = factory.make(id);
            const auto application = route.toApplicationRoute();
            EXPECT_EQ(Route::fromApplicationRoute(fromUri(application.toUri())), route);
            EXPECT_EQ(Route::normalizeApplicationRoute(application), application);
        }
    }

    std::vector<Route> withoutIds{Route::outboundCampaignCreate(), Route::create(u"inbound-campaigns"_s),
                                  Route::create(u"tasks"_s), Route::callLimitsEdit(), Route::fallback()};
    for (const auto *section : {"outbound-campaigns", "inbound-campaigns", "group-numbers", "tasks",
                                "departments", "group-number-limits", "call-history", "status-history"})
        withoutIds.push_back(Route::root(QString::fromLatin1(section)));
    for (const auto &route : withoutIds) {
        SCOPED_TRACE(route.toString().toStdString());
        EXPECT_EQ(Route::fromApplicationRoute(fromUri(route.toApplicationRoute().toUri())), route);
    }
}

TEST(ClientSupervisorRoute, TheNamedFactoriesRefuseABlankIdNamingTheParameter) {
    struct Case {
        const char *factory;
        std::function<void(const QString &)> call;
        const char *argument;
    };
    const std::vector<Case> cases{
        {"outboundCampaignDetail", [](const QString &id) { Route::outboundCampaignDetail(id); },
         "campaignId"},
        {"outboundCampaignEdit", [](const QString &id) { Route::outboundCampaignEdit(id); }, "campaignId"},
        {"inboundCampaignDetail", [](const QString &id) { Route::inboundCampaignDetail(id); }, "campaignId"},
        {"inboundCampaignEdit", [](const QString &id) { Route::inboundCampaignEdit(id); }, "campaignId"},
        {"taskDetail", [](const QString &id) { Route::taskDetail(id); }, "queueId"},
        {"taskEdit", [](const QString &id) { Route::taskEdit(id); }, "queueId"},
        {"groupNumberDetail", [](const QString &id) { Route::groupNumberDetail(id); }, "queueId"},
        {"departmentDetail", [](const QString &id) { Route::departmentDetail(id); }, "departmentId"},
        {"userDetail (department)", [](const QString &id) { Route::userDetail(id, u"u7"_s); },
         "departmentId"},
        {"userDetail (user)", [](const QString &id) { Route::userDetail(u"d1"_s, id); }, "userId"},
        {"userDetail (both)", [](const QString &id) { Route::userDetail(id, id); }, "departmentId"},
    };
    for (const auto &c : cases) {
        for (const auto &blank : {u""_s, u" "_s, u"\t\n"_s, u"\u3000\uFEFF"_s}) {
            SCOPED_TRACE(std::string(c.factory) + " of \"" + blank.toStdString() + "\"");
            testing::expectArgumentError([&] { c.call(blank); }, QString::fromLatin1(c.argument),
                                         u"Must not be empty."_s);
        }
    }
}

TEST(ClientSupervisorRoute, TheGeneralFactoriesTakeWhatTheyAreGiven) {
    EXPECT_EQ(Route::detail(u"tasks"_s, u" "_s, u"queue"_s).id(), u" "_s);
    EXPECT_EQ(Route::edit(u"tasks"_s, QString(), u"queue"_s).id(), QString());
    EXPECT_EQ(Route::create(u"Tasks"_s).section(), u"Tasks"_s);
    EXPECT_EQ(Route::taskDetail(u" 42 "_s).id(), u" 42 "_s);
    EXPECT_EQ(Route::groupNumberDetail(u" 42 "_s).id(), u"42"_s);
    // Only the root normalises its section.
    EXPECT_EQ(Route::root(u"queues"_s), Route::root(u"tasks"_s));
    EXPECT_EQ(Route::root(u"operators"_s).section(), u"departments"_s);
    EXPECT_EQ(Route::root(u"campaigns"_s), Route::fallback());
    EXPECT_EQ(Route::root(u"Tasks"_s), Route::fallback());
}

TEST(ClientSupervisorRoute, EqualityFollowsEveryFieldAndTheHashThePageIdentity) {
    const auto task = Route::detail(u"tasks"_s, u"7"_s, u"queue"_s);
    EXPECT_EQ(task, Route::taskDetail(u"7"_s));
    EXPECT_EQ(qHash(task), qHash(Route::taskDetail(u"7"_s)));
    // The entity is not part of the page's identity, but of the value's.
    const auto otherEntity = Route::detail(u"tasks"_s, u"7"_s, u"group"_s);
    EXPECT_NE(task, otherEntity);
    EXPECT_EQ(qHash(task), qHash(otherEntity));

    for (const auto &other : {Route::taskEdit(u"7"_s), Route::taskDetail(u"7 "_s), Route::taskDetail(u"8"_s),
                              Route::inboundCampaignDetail(u"7"_s), Route::userDetail(u"7"_s, u"u"_s)}) {
        SCOPED_TRACE(other.toString().toStdString());
        EXPECT_NE(task, other);
    }
    EXPECT_NE(Route::userDetail(u"d"_s, u"u1"_s), Route::userDetail(u"d"_s, u"u2"_s));
    const QSet<Route> pages{task, Route::taskDetail(u"7"_s), Route::taskEdit(u"7"_s), Route::fallback()};
    EXPECT_EQ(pages.size(), 3);
}

}  // namespace
}  // namespace vexo
