#include "client_application/update/client_update_decision.h"

#include <gtest/gtest.h>

#include "client_application/update/application_update_access_policy.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using Kind = ClientUpdateDecisionKind;
using Reason = ClientUpdateDecisionReason;

QString s(const char *text) {
    return QString::fromUtf8(text);
}

const QUrl download(QStringLiteral("https://updates.example/vexo/"));
const QUrl installer(QStringLiteral("https://updates.example/vexo.appinstaller"));

ClientUpdateConfiguration everyWorkspace(ClientWorkspaceUpdatePolicy policy) {
    return {.allWorkspaces = std::move(policy),
            .information = {.downloadUrl = download, .windowsAppInstallerUrl = installer}};
}

ClientApplicationVersion installed(const char *version, const char *build = "") {
    return ClientApplicationVersion::of(s(version), s(build), {});
}

TEST(ClientUpdatePolicyEvaluator, AllowsEveryWorkspaceWithoutAPolicyAndKeepsTheDownloadLink) {
    const ClientUpdateConfiguration configuration{.information = {.downloadUrl = download,
                                                                  .windowsAppInstallerUrl = installer,
                                                                  .releaseNotes = s("Notes")}};
    for (const auto workspace : {ClientUpdateWorkspace::operator_, ClientUpdateWorkspace::supervisor,
                                 ClientUpdateWorkspace::reports}) {
        SCOPED_TRACE(clientUpdateWorkspaceKey(workspace).toStdString());
        EXPECT_EQ(ClientUpdatePolicyEvaluator::decide(configuration, installed("2.4.1", "17"), workspace),
                  (ClientUpdateDecision{
                      .currentVersion = s("2.4.1.17"), .releaseNotes = s("Notes"), .downloadUrl = download}));
    }
    EXPECT_EQ(ClientUpdatePolicyEvaluator::decide({}, installed("2.4.1"), ClientUpdateWorkspace::reports),
              ClientUpdateDecision{.currentVersion = s("2.4.1")});
}

TEST(ClientUpdatePolicyEvaluator, DecidesByTheFirstRuleThatApplies) {
    struct Case {
        const char *name;
        ClientWorkspaceUpdatePolicy policy;
        ClientApplicationVersion version;
        ClientUpdateDecision expected;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"a newer target",
              {.latestRelevantVersion = s("2.5.0")},
              installed("2.4.1", "17"),
              {.kind = Kind::recommend,
              .reason = Reason::newerVersion,
              .currentVersion = s("2.4.1.17"),
              .policyVersion = s("2.5.0"),
              .targetVersion = s("2.5.0"),
              .downloadUrl = download,
              .appInstallerUrl = installer}},
             {"an older target without downgrades",
              {.latestRelevantVersion = s("2.4.9")},
              installed("2.5.0", "3"),
              {.currentVersion = s("2.5.0.3")}},
             {"an older target with downgrades",
              {.allowDowngrade = true, .latestRelevantVersion = s("2.4.9")},
              installed("2.5.0", "3"),
              {.kind = Kind::recommend,
              .reason = Reason::rollbackVersion,
              .currentVersion = s("2.5.0.3"),
              .policyVersion = s("2.4.9"),
              .targetVersion = s("2.4.9"),
              .rollback = true,
              .downloadUrl = download,
              .appInstallerUrl = installer}},
             {"a blocked build, matched by the entry without a build",
              {.blockedVersions = {s("2.4.1.16"), s("2.4.1")}},
              installed("2.4.1", "17"),
              {.kind = Kind::block,
              .reason = Reason::blockedVersion,
              .currentVersion = s("2.4.1.17"),
              .policyVersion = s("2.4.1"),
              .downloadUrl = download}},
             {"another build of a blocked build",
              {.blockedVersions = {s("bogus"), s("2.4.1.16")}},
              installed("2.4.1", "17"),
              {.currentVersion = s("2.4.1.17"), .downloadUrl = download}},
             {"below the minimum, with a blocked target",
              {.blockedVersions = {s("2.4.0")},
              .minSupportedVersion = s("2.4.0"),
              .latestRelevantVersion = s("2.4.0")},
              installed("2.3.0"),
              {.kind = Kind::block,
              .reason = Reason::belowMinimum,
              .currentVersion = s("2.3.0"),
              .policyVersion = s("2.4.0")}},
             {"a target below the minimum is not offered",
              {.minSupportedVersion = s("2.4.0"), .latestRelevantVersion = s("2.3.5")},
              installed("2.4.2"),
              {.currentVersion = s("2.4.2")}},
             {"a forced update to the installed version",
              {.forceUpdate = true, .latestRelevantVersion = s("2.4.1")},
              installed("2.4.1"),
              {.kind = Kind::block,
              .reason = Reason::forceUpdate,
              .currentVersion = s("2.4.1"),
              .policyVersion = s("2.4.1"),
              .targetVersion = s("2.4.1"),
              .downloadUrl = download,
              .appInstallerUrl = installer}},
             {"a forced update without a target",
              {.forceUpdate = true},
              installed("2.4.1"),
              {.kind = Kind::block,
              .reason = Reason::forceUpdate,
              .currentVersion = s("2.4.1"),
              .downloadUrl = download}},
             {"an unreadable version with a forced update",
              {.forceUpdate = true, .latestRelevantVersion = s("2.5.0")},
              installed("dev"),
              {.kind = Kind::block,
              .reason = Reason::forceUpdate,
              .currentVersion = s("dev"),
              .policyVersion = s("2.5.0"),
              .targetVersion = s("2.5.0"),
              .downloadUrl = download,
              .appInstallerUrl = installer}},
             {"an unreadable version, blocked and below the minimum",
              {.blockedVersions = {s("dev")},
              .minSupportedVersion = s("2.4.0"),
              .latestRelevantVersion = s("2.5.0")},
              installed("dev"),
              {.currentVersion = s("dev"),
              .targetVersion = s("2.5.0"),
              .downloadUrl = download,
              .appInstallerUrl = installer}},
             {"the notes of the policy before those of the information",
              {.releaseNotes = s("Workspace notes"), .latestRelevantVersion = s("2.4.1")},
              installed("2.4.1"),
              {.currentVersion = s("2.4.1"),
              .targetVersion = s("2.4.1"),
              .releaseNotes = s("Workspace notes"),
              .downloadUrl = download,
              .appInstallerUrl = installer}},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClientUpdatePolicyEvaluator::decide(everyWorkspace(c.policy), c.version,
                                                      ClientUpdateWorkspace::supervisor),
                  c.expected);
    }
}

TEST(ClientUpdatePolicyEvaluator, ReadsTheWorkspacesOwnPolicyWhenNoneIsShared) {
    const ClientUpdateConfiguration configuration{
        .workspaces = {{ClientUpdateWorkspace::reports, {.forceUpdate = true}}}};
    EXPECT_EQ(
        ClientUpdatePolicyEvaluator::decide(configuration, installed("2.4.1"), ClientUpdateWorkspace::reports)
            .reason,
        Reason::forceUpdate);
    EXPECT_EQ(ClientUpdatePolicyEvaluator::decide(configuration, installed("2.4.1"),
                                                  ClientUpdateWorkspace::operator_)
                  .reason,
              Reason::none);
}

TEST(ApplicationUpdateAccessPolicy, TakesBlockedWorkspacesAwayAndDecidesOnlyAllowedOnes) {
    const ClientUpdateConfiguration configuration{
        .workspaces = {{ClientUpdateWorkspace::supervisor, {.forceUpdate = true}},
                       {ClientUpdateWorkspace::reports, {.latestRelevantVersion = s("2.5.0")}}}};

    const auto supervisorOnly =
        ApplicationUpdateAccessPolicy::create(configuration, 7, installed("2.4.1"), {false, true, false});
    EXPECT_EQ(supervisorOnly.configurationRevision, 7);
    EXPECT_TRUE(supervisorOnly.accessPolicy.workspaces().isEmpty());
    ASSERT_EQ(supervisorOnly.decisions.size(), 1U);
    EXPECT_EQ(supervisorOnly.decisions.at(ClientUpdateWorkspace::supervisor).kind, Kind::block);

    const auto all =
        ApplicationUpdateAccessPolicy::create(configuration, 7, installed("2.4.1"), {true, true, true});
    EXPECT_EQ(all.accessPolicy.workspaces(), (QStringList{s("operator"), s("reports")}));
    ASSERT_EQ(all.decisions.size(), 3U);
    EXPECT_EQ(all.decisions.at(ClientUpdateWorkspace::operator_).kind, Kind::allow);
    EXPECT_EQ(all.decisions.at(ClientUpdateWorkspace::reports).reason, Reason::newerVersion);
}

}  // namespace
}  // namespace vexo
