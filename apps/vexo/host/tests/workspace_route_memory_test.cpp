#include "apps/vexo/host/workspace_route_memory.h"

#include <gtest/gtest.h>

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

TEST(WorkspaceRouteMemory, TheStandInTakesEverySupervisorRouteAsAPage) {
    ClientWorkspaceNavigationStore store;
    WorkspaceRouteMemory memory(store);

    memory.record(editor42);
    EXPECT_TRUE(store.history(u"supervisor"_s)->currentRestorable);
    EXPECT_EQ(store.history(u"supervisor"_s)->lastRestorable, editor42);

    const ClientApplicationRoute contacts(u"operator"_s, u"contacts"_s);
    memory.record(contacts);
    EXPECT_EQ(store.history(u"operator"_s)->lastRestorable, contacts);
}

}  // namespace
}  // namespace vexo
