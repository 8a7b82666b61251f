#pragma once

// What an operation of a closed repository answers: its code, message, operation and source. A
// closed failure is never retryable and carries no details. One constant per repository that
// follows the common request pattern; the report queries and the password repository answer
// closed state in forms of their own.
//
//     const VexoClientClosedFailure &closed = VexoClientClosedFailures::directory();
//     co_return VexoClientFailureResult(closed.failure());
//     // VexoClientFailure(directory, directory.lifecycle, directory.closed): Directory repository is closed.
//
// Values are immutable; the constants may be read from any thread once built.

#include <QString>
#include <cstddef>

#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

struct VexoClientClosedFailure {
    QString code;
    QString message;
    QString operation;
    QString source;

    VexoClientFailure failure() const { return VexoClientFailure(code, message, operation, source); }
};

// The fifteen repositories of the common pattern, in the order of their table.
enum class VexoClientClosedRepository {
    directory,
    monitorCalls,
    operatorProfile,
    operatorCallHistory,
    operatorFavorites,
    operatorQueues,
    operatorStatistics,
    operatorStatus,
    recordingTokenProvider,
    supervisorCallLimits,
    supervisorDepartments,
    supervisorGroupNumbers,
    supervisorInboundCampaigns,
    supervisorOutboundCampaigns,
    supervisorTasks,
};
inline constexpr std::size_t vexoClientClosedRepositoryCount = 15;

struct VexoClientClosedFailures {
    // The failure of the table's row for `repository`; the named ones below are the same lookups.
    static const VexoClientClosedFailure &of(VexoClientClosedRepository repository);
    static const VexoClientClosedFailure &directory();
    static const VexoClientClosedFailure &monitorCalls();
    static const VexoClientClosedFailure &operatorProfile();
    static const VexoClientClosedFailure &operatorCallHistory();
    static const VexoClientClosedFailure &operatorFavorites();
    static const VexoClientClosedFailure &operatorQueues();
    static const VexoClientClosedFailure &operatorStatistics();
    static const VexoClientClosedFailure &operatorStatus();
    static const VexoClientClosedFailure &recordingTokenProvider();
    static const VexoClientClosedFailure &supervisorCallLimits();
    static const VexoClientClosedFailure &supervisorDepartments();
    static const VexoClientClosedFailure &supervisorGroupNumbers();
    static const VexoClientClosedFailure &supervisorInboundCampaigns();
    static const VexoClientClosedFailure &supervisorOutboundCampaigns();
    static const VexoClientClosedFailure &supervisorTasks();
};

}  // namespace vexo
