#include "client_application/update/client_update_decision.h"

#include <array>
#include <utility>

#include "client_application/update/policy_version.h"

namespace vexo {
namespace {

constexpr std::array<std::pair<ClientUpdateDecisionKind, const char *>, 3> kindNames{{
    {ClientUpdateDecisionKind::allow, "allow"},
    {ClientUpdateDecisionKind::recommend, "recommend"},
    {ClientUpdateDecisionKind::block, "block"},
}};

constexpr std::array<std::pair<ClientUpdateDecisionReason, const char *>, 6> reasonNames{{
    {ClientUpdateDecisionReason::none, "none"},
    {ClientUpdateDecisionReason::forceUpdate, "forceUpdate"},
    {ClientUpdateDecisionReason::blockedVersion, "blockedVersion"},
    {ClientUpdateDecisionReason::belowMinimum, "belowMinimum"},
    {ClientUpdateDecisionReason::newerVersion, "newerVersion"},
    {ClientUpdateDecisionReason::rollbackVersion, "rollbackVersion"},
}};

template <class E, std::size_t N>
QString nameIn(const std::array<std::pair<E, const char *>, N> &names, E value) {
    for (const auto &[entry, name] : names) {
        if (entry == value) return QString::fromLatin1(name);
    }
    return {};
}

// The first blocked entry that reads and matches `version`.
std::optional<QString> matchingBlockedEntry(const QStringList &blocked, const PolicyVersion &version) {
    for (const QString &entry : blocked) {
        const auto entryVersion = parsePolicyVersion(entry);
        if (entryVersion && comparePolicyVersions(version, *entryVersion) == 0) return entry;
    }
    return std::nullopt;
}

}  // namespace

QString clientUpdateDecisionKindName(ClientUpdateDecisionKind kind) {
    return nameIn(kindNames, kind);
}

QString clientUpdateDecisionReasonName(ClientUpdateDecisionReason reason) {
    return nameIn(reasonNames, reason);
}

ClientUpdateDecision ClientUpdatePolicyEvaluator::decide(const ClientUpdateConfiguration &configuration,
                                                         const ClientApplicationVersion &applicationVersion,
                                                         ClientUpdateWorkspace workspace) {
    const auto policy = configuration.policyFor(workspace);
    const auto &information = configuration.information;

    const auto current = parsePolicyVersion(applicationVersion.semantic());
    const auto target = policy ? parsePolicyVersion(policy->latestRelevantVersion) : std::nullopt;
    const auto minimum = policy ? parsePolicyVersion(policy->minSupportedVersion) : std::nullopt;
    const bool rollback = current && target && comparePolicyVersions(*current, *target) > 0;
    const bool usable = policy && target && !(rollback && !policy->allowDowngrade) &&
                        !(minimum && comparePolicyVersions(*target, *minimum) < 0) &&
                        !matchingBlockedEntry(policy->blockedVersions, *target);

    ClientUpdateDecision decision{
        .currentVersion = applicationVersion.display(),
        .targetVersion = usable ? policy->latestRelevantVersion : std::nullopt,
        .rollback = usable && rollback,
        .releaseNotes = policy && policy->releaseNotes ? policy->releaseNotes : information.releaseNotes,
        .downloadUrl =
            (!policy || !policy->latestRelevantVersion || usable) ? information.downloadUrl : std::nullopt,
        .appInstallerUrl = usable ? information.windowsAppInstallerUrl : std::nullopt,
    };
    const auto decided = [&decision](ClientUpdateDecisionKind kind, ClientUpdateDecisionReason reason,
                                     std::optional<QString> policyVersion) {
        decision.kind = kind;
        decision.reason = reason;
        decision.policyVersion = std::move(policyVersion);
        return decision;
    };

    if (!policy)
        return decided(ClientUpdateDecisionKind::allow, ClientUpdateDecisionReason::none, std::nullopt);
    if (policy->forceUpdate) {
        return decided(ClientUpdateDecisionKind::block, ClientUpdateDecisionReason::forceUpdate,
                       policy->latestRelevantVersion);
    }
    if (!current)
        return decided(ClientUpdateDecisionKind::allow, ClientUpdateDecisionReason::none, std::nullopt);
    if (auto entry = matchingBlockedEntry(policy->blockedVersions, *current)) {
        return decided(ClientUpdateDecisionKind::block, ClientUpdateDecisionReason::blockedVersion,
                       std::move(entry));
    }
    if (minimum && comparePolicyVersions(*current, *minimum) < 0) {
        return decided(ClientUpdateDecisionKind::block, ClientUpdateDecisionReason::belowMinimum,
                       policy->minSupportedVersion);
    }
    if (usable && comparePolicyVersions(*current, *target) < 0) {
        return decided(ClientUpdateDecisionKind::recommend, ClientUpdateDecisionReason::newerVersion,
                       policy->latestRelevantVersion);
    }
    if (usable && rollback) {
        return decided(ClientUpdateDecisionKind::recommend, ClientUpdateDecisionReason::rollbackVersion,
                       policy->latestRelevantVersion);
    }
    return decided(ClientUpdateDecisionKind::allow, ClientUpdateDecisionReason::none, std::nullopt);
}

}  // namespace vexo
