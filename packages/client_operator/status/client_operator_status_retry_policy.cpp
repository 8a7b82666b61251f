#include "client_operator/status/client_operator_status_retry_policy.h"

#include <algorithm>
#include <cmath>

#include "platform/errors/errors.h"

namespace vexo {

ClientOperatorStatusRetryPolicy::ClientOperatorStatusRetryPolicy(ClientOperatorStatusRetryPolicyFields fields)
    : fields_(fields) {
    const bool valid = fields.maxAttempts >= 1 && fields.initialDelay >= Duration::zero() &&
                       fields.maxDelay >= fields.initialDelay && std::isfinite(fields.backoffMultiplier) &&
                       fields.backoffMultiplier >= 1.0 && std::isfinite(fields.jitterRatio) &&
                       fields.jitterRatio >= 0.0 && fields.jitterRatio <= 1.0;
    if (!valid) throw ArgumentError(QStringLiteral("Operator status retry policy is invalid."));
}

Duration delayFor(const ClientOperatorStatusRetryPolicy &policy, int attempt, double r) {
    if (attempt <= 1) return Duration::zero();
    const double grown = static_cast<double>(policy.initialDelay().count()) *
                         std::pow(policy.backoffMultiplier(), static_cast<double>(attempt - 2));
    // pow may reach infinity for a long series; the cap takes it back to maxDelay.
    const double capped = std::min(grown, static_cast<double>(policy.maxDelay().count()));
    const double clamped = std::isnan(r) ? 0.0 : std::clamp(r, 0.0, 1.0);
    const double spread = capped * (1.0 + (2.0 * clamped - 1.0) * policy.jitterRatio());
    return Duration(std::max<qint64>(0, std::llround(spread)));
}

}  // namespace vexo
