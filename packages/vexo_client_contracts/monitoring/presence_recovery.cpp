#include "vexo_client_contracts/monitoring/presence_recovery.h"

#include <algorithm>
#include <cmath>

#include "platform/errors/errors.h"

namespace vexo {

PresenceRecoveryPolicy::PresenceRecoveryPolicy(PresenceRecoveryPolicyFields fields) : fields_(fields) {
    const bool valid = fields_.maxAttempts >= 1 && fields_.initialDelay >= Duration::zero() &&
                       fields_.maxDelay >= fields_.initialDelay && std::isfinite(fields_.backoffMultiplier) &&
                       fields_.backoffMultiplier >= 1.0 && std::isfinite(fields_.jitterRatio) &&
                       fields_.jitterRatio >= 0.0 && fields_.jitterRatio <= 1.0;
    if (!valid) throw ArgumentError(QStringLiteral("Presence recovery policy is invalid."));
}

Duration PresenceRecoveryPolicy::retryDelay(int attempt, double r) const {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    const double initialMs = static_cast<double>(duration_cast<milliseconds>(fields_.initialDelay).count());
    const double maxMs = static_cast<double>(duration_cast<milliseconds>(fields_.maxDelay).count());
    const double factor = std::pow(fields_.backoffMultiplier, std::max(attempt - 1, 0));
    const double capped = std::min(initialMs * factor, maxMs);
    const double jitter = fields_.jitterRatio == 0.0 ? 0.0 : fields_.jitterRatio * (2.0 * r - 1.0);
    const double delay = std::clamp(capped * (1.0 + jitter), 0.0, maxMs);
    return milliseconds(std::llround(delay));
}

PresenceRecoveryEvent::PresenceRecoveryEvent(PresenceRecoveryEventFields fields)
    : type_(fields.type),
      episode_(fields.episode),
      at_(fields.at),
      recoveryStartedAt_(fields.recoveryStartedAt.value_or(fields.at)),
      attempt_(fields.attempt),
      maxAttempts_(fields.maxAttempts),
      nextDelay_(fields.nextDelay),
      failure_(std::move(fields.failure)) {}

}  // namespace vexo
