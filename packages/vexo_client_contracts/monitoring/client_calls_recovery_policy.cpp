#include "vexo_client_contracts/monitoring/client_calls_recovery_policy.h"

#include "platform/errors/errors.h"

namespace vexo {

namespace {

MonitorBackoffFields backoffFields(const VexoClientCallsRecoveryPolicyFields &fields) {
    return {.initialDelay = fields.initialDelay,
            .maxDelay = fields.maxDelay,
            .multiplier = fields.multiplier,
            .granularity = std::chrono::microseconds(1)};
}

}  // namespace

VexoClientCallsRecoveryPolicy::VexoClientCallsRecoveryPolicy(VexoClientCallsRecoveryPolicyFields fields)
    : fields_(fields) {
    bool valid = fields_.stablePeriod > Duration::zero() && fields_.headersDeadline > Duration::zero();
    try {
        MonitorBackoff check(backoffFields(fields_));
    } catch (const ArgumentError &) {
        valid = false;
    }
    if (!valid) throw ArgumentError(QStringLiteral("Client calls recovery policy is invalid."));
}

MonitorBackoff VexoClientCallsRecoveryPolicy::backoff() const {
    return MonitorBackoff(backoffFields(fields_));
}

}  // namespace vexo
