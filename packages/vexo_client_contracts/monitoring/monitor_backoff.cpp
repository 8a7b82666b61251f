#include "vexo_client_contracts/monitoring/monitor_backoff.h"

#include <cmath>

#include "platform/errors/errors.h"

namespace vexo {

MonitorBackoff::MonitorBackoff(MonitorBackoffFields fields) : fields_(fields) {
    const bool valid = fields_.initialDelay >= Duration::zero() && fields_.maxDelay >= fields_.initialDelay &&
                       std::isfinite(fields_.multiplier) && fields_.multiplier >= 1.0 &&
                       fields_.granularity > Duration::zero();
    if (!valid) throw ArgumentError(QStringLiteral("Monitor back-off is invalid."));
}

Duration MonitorBackoff::next() {
    const Duration used = pending_.value_or(fields_.initialDelay);
    const double grown = static_cast<double>(used.count()) * fields_.multiplier;
    const double step = static_cast<double>(fields_.granularity.count());
    const double max = static_cast<double>(fields_.maxDelay.count());
    // Rounded before the cap, so that a cap off the granularity still holds.
    const double rounded = std::ceil(grown / step) * step;
    pending_ = Duration(static_cast<Duration::rep>(std::min(rounded, max)));
    ++taken_;
    return used;
}

void MonitorBackoff::reset() {
    pending_.reset();
    taken_ = 0;
}

}  // namespace vexo
