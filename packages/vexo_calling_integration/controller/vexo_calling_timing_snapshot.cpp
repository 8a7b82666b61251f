#include "vexo_calling_integration/controller/vexo_calling_timing_snapshot.h"

namespace vexo {
namespace {

Duration sinceOrZero(const DateTime &now, const DateTime &start) {
    return now < start ? Duration::zero() : now.difference(start);
}

// Durations saturate: a session cannot overflow the counter, however far apart the times are.
Duration saturatingAdd(Duration left, Duration right) {
    if (right > Duration::zero() && left > Duration::max() - right) return Duration::max();
    return left + right;
}

}  // namespace

Duration VexoCallingTimingSnapshot::elapsed(const DateTime &now) const {
    return sessionStartedAt ? sinceOrZero(now, *sessionStartedAt) : Duration::zero();
}

Duration VexoCallingTimingSnapshot::holdDuration(const DateTime &now) const {
    auto total = completedHoldDuration;
    for (const auto &[callId, start] : holdStartedAt) total = saturatingAdd(total, sinceOrZero(now, start));
    return total;
}

std::optional<DateTime> VexoCallingTimingSnapshot::holdStartOf(const CallId &callId) const {
    const auto found = holdStartedAt.find(callId);
    if (found == holdStartedAt.end()) return std::nullopt;
    return found->second;
}

}  // namespace vexo
