#pragma once

// VexoClientCallsRecoveryPolicy: how a client calls lease reconnects. Retries wait initialDelay,
// then each wait times the multiplier (rounded up to whole microseconds) up to maxDelay, without
// limit; a stream that stays confirmed for stablePeriod after a retry resets the waits; a stream
// without response headers within headersDeadline fails. Tests scale it down.
//
//     VexoClientCallsRecoveryPolicy policy;    // 1 s, 20 s, 2.0, 30 s, 15 s
//     auto backoff = policy.backoff();         // 1, 2, 4, 8, 16, 20, 20 ... s
//
// An immutable value; copies may be read from any thread.

#include <chrono>

#include "platform/time/date_time.h"
#include "vexo_client_contracts/monitoring/monitor_backoff.h"

namespace vexo {

struct VexoClientCallsRecoveryPolicyFields {
    Duration initialDelay = std::chrono::seconds(1);
    Duration maxDelay = std::chrono::seconds(20);
    double multiplier = 2.0;
    Duration stablePeriod = std::chrono::seconds(30);
    Duration headersDeadline = std::chrono::seconds(15);
};

class VexoClientCallsRecoveryPolicy {
public:
    // ArgumentError("Client calls recovery policy is invalid.") unless the delays make a valid
    // MonitorBackoff and both periods are positive.
    explicit VexoClientCallsRecoveryPolicy(VexoClientCallsRecoveryPolicyFields fields = {});

    Duration initialDelay() const { return fields_.initialDelay; }
    Duration maxDelay() const { return fields_.maxDelay; }
    double multiplier() const { return fields_.multiplier; }
    Duration stablePeriod() const { return fields_.stablePeriod; }
    Duration headersDeadline() const { return fields_.headersDeadline; }

    // A fresh back-off on these delays, rounded to whole microseconds.
    MonitorBackoff backoff() const;

    friend bool operator==(const VexoClientCallsRecoveryPolicy &left,
                           const VexoClientCallsRecoveryPolicy &right) {
        return left.fields_.initialDelay == right.fields_.initialDelay &&
               left.fields_.maxDelay == right.fields_.maxDelay &&
               left.fields_.multiplier == right.fields_.multiplier &&
               left.fields_.stablePeriod == right.fields_.stablePeriod &&
               left.fields_.headersDeadline == right.fields_.headersDeadline;
    }

private:
    VexoClientCallsRecoveryPolicyFields fields_;
};

}  // namespace vexo
