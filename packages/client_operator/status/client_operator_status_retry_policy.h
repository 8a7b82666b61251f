#pragma once

// How often and how patiently the operator status controller sends one status: at most
// `maxAttempts` attempts per intent, the waits between them growing from `initialDelay` by
// `backoffMultiplier` up to `maxDelay`, each spread by ±`jitterRatio`.
//
//     ClientOperatorStatusRetryPolicy policy;                  // 5 attempts, 1 s, 20 s, 2.0, 0.2
//     delayFor(policy, 3, 0.5);          // 2 s: the wait before the third attempt
//     ClientOperatorStatusRetryPolicy({.maxAttempts = 0});     // throws ArgumentError
//
// Values are immutable; the delay is a pure function, safe from any thread.

#include <chrono>

#include "platform/time/date_time.h"

namespace vexo {

struct ClientOperatorStatusRetryPolicyFields {
    int maxAttempts = 5;
    Duration initialDelay = std::chrono::seconds(1);
    Duration maxDelay = std::chrono::seconds(20);
    double backoffMultiplier = 2.0;
    double jitterRatio = 0.2;
};

class ClientOperatorStatusRetryPolicy {
public:
    // Throws ArgumentError "Operator status retry policy is invalid." unless maxAttempts is at least
    // 1, initialDelay is not negative, maxDelay is at least initialDelay, the multiplier is finite
    // and at least 1 and the jitter ratio finite and within [0, 1].
    explicit ClientOperatorStatusRetryPolicy(ClientOperatorStatusRetryPolicyFields fields = {});

    int maxAttempts() const { return fields_.maxAttempts; }
    Duration initialDelay() const { return fields_.initialDelay; }
    Duration maxDelay() const { return fields_.maxDelay; }
    double backoffMultiplier() const { return fields_.backoffMultiplier; }
    double jitterRatio() const { return fields_.jitterRatio; }

    friend bool operator==(const ClientOperatorStatusRetryPolicy &left,
                           const ClientOperatorStatusRetryPolicy &right) {
        return left.fields_.maxAttempts == right.fields_.maxAttempts &&
               left.fields_.initialDelay == right.fields_.initialDelay &&
               left.fields_.maxDelay == right.fields_.maxDelay &&
               left.fields_.backoffMultiplier == right.fields_.backoffMultiplier &&
               left.fields_.jitterRatio == right.fields_.jitterRatio;
    }

private:
    ClientOperatorStatusRetryPolicyFields fields_;
};

// The wait before attempt number `attempt`, with `r` a random number from [0, 1) (clamped into
// [0, 1]): none before the first; otherwise initialDelay × multiplier^(attempt − 2), capped at
// maxDelay, and only then spread by the jitter, so a wait may pass maxDelay by up to the ratio.
// Whole microseconds, never negative.
Duration delayFor(const ClientOperatorStatusRetryPolicy &policy, int attempt, double r);

}  // namespace vexo
