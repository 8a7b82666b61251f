#include "client_application/workspace/application_access_policy.h"

#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"
#include "testing/support/thrown_errors.h"

namespace vexo {
namespace {

QString s(const char *text) {
    return QString::fromUtf8(text);
}

TEST(ApplicationAccessPolicy, OpensTheWorkspacesTheProfileAllowsInTheirFixedOrder) {
    struct Case {
        const char *name;
        OperatorProfileFields profile;
        QStringList workspaces;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"extension only", {.extension = s("101")}, {s("operator")}},
             {"reporter only", {.reporter = true}, {s("reports")}},
             {"queue administrator only", {.queueAdmin = true}, {s("supervisor")}},
             {"all three",
              {.extension = s("101"), .queueAdmin = true, .reporter = true},
              {s("operator"), s("supervisor"), s("reports")}},
             {"administrator and reporter",
              {.queueAdmin = true, .reporter = true},
              {s("supervisor"), s("reports")}},
         }) {
        SCOPED_TRACE(c.name);
        const auto policy = ApplicationAccessPolicy::fromProfile(OperatorProfile(c.profile));
        EXPECT_EQ(policy.workspaces(), c.workspaces);
        EXPECT_EQ(policy.defaultWorkspace(), c.workspaces.first());
    }
}

TEST(ApplicationAccessPolicy, RefusesAProfileThatOpensNothing) {
    EXPECT_EQ(
        testing::thrownText([] {
            ApplicationAccessPolicy::fromProfile(OperatorProfile({.userId = s("u1"), .name = s("Анна")}));
        }),
        s("ApplicationAccessDeniedException(no_available_workspace)"));
}

TEST(ApplicationAccessPolicy, HasNoDefaultWorkspaceWhenNothingIsAllowed) {
    const ApplicationAccessPolicy none(false, false, false);
    EXPECT_TRUE(none.workspaces().isEmpty());
    EXPECT_EQ(testing::thrownText([&] { none.defaultWorkspace(); }),
              s("Bad state: The authenticated user has no application workspace."));
}

}  // namespace
}  // namespace vexo
