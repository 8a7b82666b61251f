#pragma once

// How long to wait before a re-INVITE that met glare (491 Request Pending) is sent again: the
// randomised back-off of RFC 3261 section 14.1 on top of any Retry-After the peer gave. The side
// that made the Call-ID waits 2.1 s to 4.0 s, the other side 0 to 2.0 s, both in steps of 10 ms.
//
//     glareRetryDelay(0, true, random, std::nullopt);        // 2100 ms .. 4000 ms
//     glareRetryDelay(0, true, random, QString("5"));        // 7100 ms .. 9000 ms
//     glareRetryDelay(4, true, random, std::nullopt);        // none: give up
//
// Pure apart from the random draw; the caller owns the random source.

#include <QRandomGenerator>
#include <QString>
#include <optional>

#include "platform/time/date_time.h"

namespace vexo {

inline constexpr int defaultMaxGlareRetries = 4;
// A Retry-After this long or longer is no invitation to retry.
inline constexpr qint64 maxGlareRetryAfterSeconds = 2147480;

// None when `attempt` (retries done so far) reached `maxRetries`, or the Retry-After's delta seconds
// are unreadable as a number or too large; a Retry-After without leading digits counts as none.
std::optional<Duration> glareRetryDelay(int attempt, bool ownsCallId, QRandomGenerator &random,
                                        const std::optional<QString> &retryAfter,
                                        int maxRetries = defaultMaxGlareRetries);

}  // namespace vexo
