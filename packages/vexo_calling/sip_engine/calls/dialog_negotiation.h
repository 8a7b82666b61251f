#pragma once

// What the hold and resume re-INVITEs of both call sessions share: the result of an accepted
// re-INVITE, and the back-off before a re-INVITE that met glare (491) is tried again.
//
//     if (const auto delay = glareRetryDelay(attempt, /*ownsCallId=*/false, random, retryAfter))
//         co_await waitGlare(*delay);   // else: the 491 is the operation's failure
//
// Values and a pure function; usable from any thread (the random source excepted).

#include <QRandomGenerator>
#include <QString>
#include <optional>

#include "platform/time/date_time.h"
#include "vexo_calling/contracts/session_description.h"

namespace vexo {

// The peer's SDP answer (type answer) and the status line of the 2xx that carried it.
struct SipDialogNegotiationResult {
    SessionDescription answer;
    int statusCode = 200;
    QString reasonPhrase;
};

// The wait before glare retry `attempt` (retries done so far), or none when no retry is to be made:
// from the fifth 491 on, or when the Retry-After delta-seconds are unreadably long or 2147480 or
// more. The side that made the Call-ID waits 2.1 s to 4.0 s, the other 0 to 2.0 s (RFC 3261 14.1),
// in steps of 10 ms, after the Retry-After seconds; a value without delta-seconds counts as none.
std::optional<Duration> glareRetryDelay(int attempt, bool ownsCallId, QRandomGenerator &random,
                                        const std::optional<QString> &retryAfter);

}  // namespace vexo
