#include "apps/vexo/host/workspace_route_memory.h"

#include <gtest/gtest.h>

#include "client_application/navigation/client_application_route_information_parser.h"

namespace vexo {
namespace {

using namespace Qt::Literals::StringLiterals;

// Reads "new" and "<id>/edit" of the tasks section as editors; gives the edit page a parent of its
// own and leaves the create page to the section's root.
class EditorAwareModel final : public WorkspaceSupervisorRouteModel {
public:
    Parsed parse(const ClientApplicationRoute &route) const override {
        const auto &segments = route.segments();
        if (segments == QStringList{u"new"_s}) return {Kind::create, route};
        if (segments.size() == 2 && segments[1] == u"edit"_s)
            return {Kind::edit, route, ClientApplicationRoute(u"supervisor"_s, u"tasks"_s, {segments[0]})};
        return {Kind::page, route};
    }
};

const ClientApplicationRoute tasks(u"supervisor"_s, u"tasks"_s);
const ClientApplicationRoute task42(u"supervisor"_s, u"tasks"_s, {u"42"_s});
const ClientApplicationRoute editor42(u"supervisor"_s, u"tasks"_s, {u"42"_s, u"edit"_s});
const ClientApplicationRoute creator(u"supervisor"_s, u"tasks"_s, {u"new"_s});

TEST(WorkspaceRouteMemory, AnEditorIsNeverWhereTheWorkspaceReturnsTo) {
    ClientWorkspaceNavigationStore store;
    WorkspaceRouteMemory memory(store, std::make_shared<EditorAwareModel>());

    memory.record(editor42);
    const auto *history = store.history(u"supervisor"_s);
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->current, editor42);
    EXPECT_FALSE(history->currentRestorable);
    EXPECT_EQ(history->lastRestorable, task42);
    EXPECT_EQ(store.restoreRoute(supervisorDefaultRoute(), u"supervisor"_s), task42);

    memory.record(creator);
    EXPECT_EQ(store.history(u"supervisor"_s)->lastRestorable, tasks);
}

ClientApplicationRoute fromUri(const QString &uri) {
    return ClientApplicationRouteInformationParser().parse(uri);
}

TEST(ClientSupervisorWorkspaceRouteModel, ReadsCreatorsAndEditorsWithTheirParentsAndEverythingElseAsAPage) {
    using Kind = WorkspaceSupervisorRouteModel::Kind;
    struct Case {
        QString uri;
        Kind kind;
        QString route;
        std::optional<QString> parent;
    };
    const ClientSupervisorWorkspaceRouteModel model;
    for (const auto &c : {
             Case{u"/app/supervisor/tasks/queue/7/edit"_s, Kind::edit,
                  u"/app/supervisor/tasks/queue/7/edit"_s, u"/app/supervisor/tasks/queue/7"_s},
             Case{u"/app/supervisor/departments/new"_s, Kind::page, u"/app/supervisor/departments"_s,
                  std::nullopt},
             Case{u"/app/supervisor/outbound-campaigns/new"_s, Kind::create,
                  u"/app/supervisor/outbound-campaigns/new"_s, u"/app/supervisor/outbound-campaigns"_s},
             Case{u"/app/supervisor/group-number-limits/edit"_s, Kind::edit,
                  u"/app/supervisor/group-number-limits/edit"_s, u"/app/supervisor/group-number-limits"_s},
             Case{u"/app/supervisor/queues/queue/7"_s, Kind::page, u"/app/supervisor/tasks/queue/7"_s,
                  u"/app/supervisor/tasks"_s},
             Case{u"/app/supervisor/departments/department/d1/user/u7"_s, Kind::page,
                  u"/app/supervisor/departments/department/d1/user/u7"_s,
                  u"/app/supervisor/departments/department/d1"_s},
             Case{u"/app/supervisor/tasks/queue/1/edit/2"_s, Kind::page, u"/app/supervisor/tasks"_s,
                  std::nullopt},
         }) {
        SCOPED_TRACE(c.uri.toStdString());
        const auto parsed = model.parse(fromUri(c.uri));
        EXPECT_EQ(parsed.kind, c.kind);
        EXPECT_EQ(parsed.route.toUri(), c.route);
        EXPECT_EQ(parsed.parent ? std::optional(parsed.parent->toUri()) : std::nullopt, c.parent);
    }
}

TEST(WorkspaceRouteMemory, RecordsASupervisorEditorBehindItsParentByDefault) {
    ClientWorkspaceNavigationStore store;
    WorkspaceRouteMemory memory(store);
    const auto editor = fromUri(u"/app/supervisor/tasks/queue/7/edit"_s);
    const auto task = fromUri(u"/app/supervisor/tasks/queue/7"_s);

    memory.record(editor);
    const auto *history = store.history(u"supervisor"_s);
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->current, editor);
    EXPECT_FALSE(history->currentRestorable);
    EXPECT_EQ(history->lastRestorable, task);
    EXPECT_EQ(store.restoreSupervisorDestination(tasks, u"tasks"_s), task);

    const auto user = fromUri(u"/app/supervisor/departments/department/d1/user/u7"_s);
    memory.record(user);
    EXPECT_TRUE(store.history(u"supervisor"_s)->currentRestorable);
    EXPECT_EQ(store.history(u"supervisor"_s)->lastRestorable, user);
    EXPECT_EQ(store.history(u"supervisor"_s)->backStack, QList{task}) << "the editor is dropped";

    const ClientApplicationRoute contacts(u"operator"_s, u"contacts"_s, {u"new"_s});
    memory.record(contacts);
    EXPECT_EQ(store.history(u"operator"_s)->lastRestorable, contacts);
}

}  // namespace
}  // namespace vexo
