#include "vexo_calling/sip_engine/calls/dialog_negotiation.h"

#include "vexo_calling/sip_engine/message/header_values.h"

namespace vexo {

namespace {

constexpr int maxGlareRetries = 4;
// Seconds at and above this would overflow the millisecond arithmetic of the delay.
constexpr qint64 retryAfterLimitSeconds = 2147480;

}  // namespace

std::optional<Duration> glareRetryDelay(int attempt, bool ownsCallId, QRandomGenerator &random,
                                        const std::optional<QString> &retryAfter) {
    if (attempt >= maxGlareRetries) return std::nullopt;
    qint64 seconds = 0;
    if (const std::optional<QString> digits = retryAfterDeltaSeconds(retryAfter)) {
        bool ok = false;
        seconds = digits->toLongLong(&ok);
        if (!ok || seconds >= retryAfterLimitSeconds) return std::nullopt;
    }
    const qint64 milliseconds =
        ownsCallId ? 2100 + 10 * qint64(random.bounded(191)) : 10 * qint64(random.bounded(201));
    return std::chrono::duration_cast<Duration>(std::chrono::seconds(seconds) +
                                                std::chrono::milliseconds(milliseconds));
}

}  // namespace vexo
