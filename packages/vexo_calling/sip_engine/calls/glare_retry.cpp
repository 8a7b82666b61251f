#include "vexo_calling/sip_engine/calls/glare_retry.h"

#include <chrono>

#include "vexo_calling/sip_engine/message/header_values.h"

namespace vexo {

std::optional<Duration> glareRetryDelay(int attempt, bool ownsCallId, QRandomGenerator &random,
                                        const std::optional<QString> &retryAfter, int maxRetries) {
    if (attempt >= maxRetries) return std::nullopt;
    qint64 seconds = 0;
    if (const std::optional<QString> digits = retryAfterDeltaSeconds(retryAfter)) {
        bool ok = false;
        seconds = digits->toLongLong(&ok);
        if (!ok || seconds >= maxGlareRetryAfterSeconds) return std::nullopt;
    }
    const qint64 milliseconds = ownsCallId ? 2100 + 10 * static_cast<qint64>(random.bounded(191))
                                           : 10 * static_cast<qint64>(random.bounded(201));
    return std::chrono::duration_cast<Duration>(std::chrono::seconds(seconds) +
                                                std::chrono::milliseconds(milliseconds));
}

}  // namespace vexo
