#pragma once

// The update policy's verdict on one workspace: whether the user may work on (allow), should be
// offered another version (recommend), or must not use the workspace until the version changes
// (block), why, and which version and links go with it. ClientUpdatePolicyEvaluator::decide
// compares the installed version with the workspace's policy of the runtime configuration; the
// first rule that applies decides:
//   no policy -> allow; forced update -> block; installed version unreadable -> allow;
//   installed version blocked -> block; below the minimum -> block; a usable newer target ->
//   recommend; a usable older target (a permitted rollback) -> recommend; otherwise allow.
// A target is usable when it reads, is not a forbidden rollback, is not below the minimum and is
// not itself blocked; only a usable target is offered, with the App Installer link, and the
// download link goes with it or with a policy that names no target at all.
//
//     const auto decision = ClientUpdatePolicyEvaluator::decide(
//         configuration.update(), version, ClientUpdateWorkspace::operator_);
//     if (decision.kind == ClientUpdateDecisionKind::block) showBlocked(decision);
//
// Values are immutable and may be copied to any thread.

#include <QString>
#include <QUrl>
#include <optional>

#include "client_application/settings/client_runtime_configuration.h"
#include "client_application/update/client_application_version.h"

namespace vexo {

// In order of weight.
enum class ClientUpdateDecisionKind { allow, recommend, block };
enum class ClientUpdateDecisionReason {
    none,
    forceUpdate,
    blockedVersion,
    belowMinimum,
    newerVersion,
    rollbackVersion
};

QString clientUpdateDecisionKindName(ClientUpdateDecisionKind kind);
QString clientUpdateDecisionReasonName(ClientUpdateDecisionReason reason);

struct ClientUpdateDecision {
    ClientUpdateDecisionKind kind = ClientUpdateDecisionKind::allow;
    ClientUpdateDecisionReason reason = ClientUpdateDecisionReason::none;
    // The installed version as the user sees it.
    QString currentVersion = {};
    // The policy text that caused the decision: the target, the matching blocked entry or the
    // minimum.
    std::optional<QString> policyVersion = std::nullopt;
    // The version offered, when it is usable.
    std::optional<QString> targetVersion = std::nullopt;
    bool rollback = false;
    std::optional<QString> releaseNotes = std::nullopt;
    std::optional<QUrl> downloadUrl = std::nullopt;
    std::optional<QUrl> appInstallerUrl = std::nullopt;

    friend bool operator==(const ClientUpdateDecision &, const ClientUpdateDecision &) = default;
};

class ClientUpdatePolicyEvaluator {
public:
    static ClientUpdateDecision decide(const ClientUpdateConfiguration &configuration,
                                       const ClientApplicationVersion &applicationVersion,
                                       ClientUpdateWorkspace workspace);
};

}  // namespace vexo
