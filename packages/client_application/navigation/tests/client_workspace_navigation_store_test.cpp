#include "client_application/navigation/client_workspace_navigation_store.h"

#include <gtest/gtest.h>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {

inline void PrintTo(const ClientApplicationRoute &value, std::ostream *out) {
    *out << value.toString().toStdString();
}

namespace {

QString s(const char *text) {
    return QString::fromUtf8(text);
}

ClientApplicationRoute supervisor(const char *section, QStringList segments = {}) {
    return {s("supervisor"), s(section), std::move(segments)};
}

ClientApplicationRoute task(int id) {
    return supervisor("tasks", {QString::number(id)});
}

const ClientWorkspaceNavigationHistory &supervisorHistory(const ClientWorkspaceNavigationStore &store) {
    const auto *history = store.history(s("supervisor"));
    if (history == nullptr) throw StateError(s("no supervisor history"));
    return *history;
}

TEST(ClientWorkspaceNavigationStore, TheSameRestorableRouteTwiceLeavesTheBackStack) {
    ClientWorkspaceNavigationStore store;
    store.record(task(1));
    store.record(task(2));
    store.record(task(2));
    EXPECT_EQ(supervisorHistory(store).backStack, QList{task(1)});
}

TEST(ClientWorkspaceNavigationStore, TheBackStackKeepsTheNewestSixteen) {
    ClientWorkspaceNavigationStore store;
    for (int id = 0; id < 18; ++id) store.record(task(id));
    const auto &backStack = supervisorHistory(store).backStack;
    ASSERT_EQ(backStack.size(), 16);
    EXPECT_EQ(backStack.front(), task(1));
    EXPECT_EQ(backStack.back(), task(16));
}

TEST(ClientWorkspaceNavigationStore, LeavingAnEditorForItsPageIsAStepBack) {
    ClientWorkspaceNavigationStore store;
    store.record(supervisor("departments"));
    store.record(task(1));
    const auto before = supervisorHistory(store).backStack;
    store.record(supervisor("tasks", {s("1"), s("edit")}), false);
    EXPECT_EQ(supervisorHistory(store).lastRestorable, task(1));
    store.record(task(1));

    const auto &history = supervisorHistory(store);
    EXPECT_EQ(history.current, task(1));
    EXPECT_TRUE(history.currentRestorable);
    EXPECT_EQ(history.backStack, before);
    EXPECT_EQ(history.lastRestorable, task(1));
}

TEST(ClientWorkspaceNavigationStore, AnEditorReachedFromElsewhereIsNeitherStackedNorRestored) {
    ClientWorkspaceNavigationStore store;
    store.record(supervisor("departments"));
    store.record(supervisor("tasks", {s("new")}), false);
    store.record(task(3));

    EXPECT_EQ(supervisorHistory(store).backStack, QList{supervisor("departments")});
    EXPECT_EQ(store.restoreSupervisorDestination(supervisor("tasks"), s("tasks")), task(3));
}

TEST(ClientWorkspaceNavigationStore, AnUnrestorableRecordOfTheCurrentRouteChangesNothing) {
    ClientWorkspaceNavigationStore store;
    store.record(task(1), false);
    store.record(task(1), false);
    EXPECT_FALSE(supervisorHistory(store).currentRestorable);
    store.record(task(2));
    store.record(task(2), false);

    const auto &history = supervisorHistory(store);
    EXPECT_TRUE(history.currentRestorable);
    EXPECT_TRUE(history.backStack.isEmpty());
    EXPECT_EQ(history.lastRestorable, task(2));
}

TEST(ClientWorkspaceNavigationStore, RestoresTheNewestRestorableRouteOfAWorkspaceOrSection) {
    ClientWorkspaceNavigationStore store;
    const ClientApplicationRoute contacts(s("operator"), s("contacts"), {s("x")});
    EXPECT_EQ(store.restoreRoute(supervisor("outbound-campaigns"), s("supervisor")),
              supervisor("outbound-campaigns"));
    store.record(contacts);
    store.record(task(4));
    store.record(supervisor("departments"));
    store.record(ClientApplicationRoute::signIn());

    EXPECT_EQ(store.restoreRoute(ClientApplicationRoute(s("operator"), s("favorites")), s("operator")),
              contacts);
    EXPECT_EQ(store.restoreRoute(supervisor("outbound-campaigns"), s("supervisor")),
              supervisor("departments"));
    EXPECT_EQ(store.restoreSupervisorDestination(supervisor("tasks"), s("tasks")), task(4));
    EXPECT_EQ(store.restoreSupervisorDestination(supervisor("call-history"), s("call-history")),
              supervisor("call-history"));
}

TEST(ClientWorkspaceNavigationStore, ADefaultRouteOfAnotherPlaceIsAnArgumentError) {
    const ClientWorkspaceNavigationStore store;
    try {
        (void)store.restoreRoute(supervisor("tasks"), s("operator"));
        FAIL() << "no error";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.message(), s("The default route must belong to workspace operator."));
        EXPECT_EQ(error.name(), s("defaultRoute"));
    }
    try {
        (void)store.restoreSupervisorDestination(supervisor("tasks"), s("departments"));
        FAIL() << "no error";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.message(), s("The default route must belong to supervisor/departments."));
    }
}

TEST(ClientWorkspaceNavigationStore, PoppingStepsBackAndAnEmptyStackGivesNone) {
    ClientWorkspaceNavigationStore store;
    EXPECT_EQ(store.popSupervisorRoute(), std::nullopt);
    store.record(task(1));
    EXPECT_EQ(store.popSupervisorRoute(), std::nullopt);
    EXPECT_EQ(supervisorHistory(store).current, task(1));

    store.record(supervisor("departments"));
    store.record(supervisor("departments", {s("new")}), false);
    EXPECT_EQ(store.popSupervisorRoute(), supervisor("departments"));
    const auto &history = supervisorHistory(store);
    EXPECT_EQ(history.current, supervisor("departments"));
    EXPECT_TRUE(history.currentRestorable);
    EXPECT_EQ(history.backStack, QList{task(1)});
    EXPECT_EQ(store.popSupervisorRoute(), task(1));
    EXPECT_EQ(history.lastRestorable, task(1));
    EXPECT_EQ(store.restoreSupervisorDestination(supervisor("tasks"), s("tasks")), task(1));
    EXPECT_TRUE(history.backStack.isEmpty());
}

}  // namespace
}  // namespace vexo
