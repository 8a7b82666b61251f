#pragma once

// How a presence lease recovers a failed or ended stream, and what it reports while it does.
//
// PresenceRecoveryPolicy: up to maxAttempts retries per episode, the n-th after initialDelay ×
// backoffMultiplier^(n−1), capped at maxDelay and spread by ±jitterRatio; a healthy stream is
// renewed after maxStreamAge (always 1200 s).
//
//     PresenceRecoveryPolicy policy({.maxAttempts = 3, .initialDelay = 10ms, .maxDelay = 100ms});
//     policy.retryDelay(2, 0.5);      // 20 ms (r = 0.5 gives no jitter)
//     PresenceRecoveryPolicy({.jitterRatio = 1.5});   // ArgumentError "Presence recovery policy is invalid."
//
// PresenceRecoveryEvent: one step of a recovery episode (started, attempt, recovered, exhausted).
// Immutable values; copies may be read from any thread.

#include <array>
#include <chrono>
#include <optional>
#include <string_view>

#include "platform/time/date_time.h"
#include "vexo_client_contracts/client_enum_text.h"
#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

struct PresenceRecoveryPolicyFields {
    int maxAttempts = 5;
    Duration initialDelay = std::chrono::seconds(1);
    Duration maxDelay = std::chrono::seconds(20);
    double backoffMultiplier = 2.0;
    double jitterRatio = 0.2;
};

class PresenceRecoveryPolicy {
public:
    // ArgumentError("Presence recovery policy is invalid.") unless maxAttempts ≥ 1, initialDelay ≥ 0,
    // maxDelay ≥ initialDelay, the multiplier finite and ≥ 1, the ratio finite and within [0, 1].
    explicit PresenceRecoveryPolicy(PresenceRecoveryPolicyFields fields = {});

    int maxAttempts() const { return fields_.maxAttempts; }
    Duration initialDelay() const { return fields_.initialDelay; }
    Duration maxDelay() const { return fields_.maxDelay; }
    double backoffMultiplier() const { return fields_.backoffMultiplier; }
    double jitterRatio() const { return fields_.jitterRatio; }
    static constexpr Duration maxStreamAge = std::chrono::seconds(1200);

    // The wait before retry n (n ≥ 1; smaller counts as 1), in whole milliseconds, with r in [0, 1)
    // the random draw; r is not used when the ratio is 0.
    Duration retryDelay(int attempt, double r) const;

    friend bool operator==(const PresenceRecoveryPolicy &left, const PresenceRecoveryPolicy &right) {
        return left.fields_.maxAttempts == right.fields_.maxAttempts &&
               left.fields_.initialDelay == right.fields_.initialDelay &&
               left.fields_.maxDelay == right.fields_.maxDelay &&
               left.fields_.backoffMultiplier == right.fields_.backoffMultiplier &&
               left.fields_.jitterRatio == right.fields_.jitterRatio;
    }

private:
    PresenceRecoveryPolicyFields fields_;
};

enum class PresenceRecoveryEventType { started, attempt, recovered, exhausted };

template <>
struct ClientEnumNames<PresenceRecoveryEventType> {
    static constexpr std::string_view type = "PresenceRecoveryEventType";
    static constexpr std::array<std::string_view, 4> values{"started", "attempt", "recovered", "exhausted"};
};

struct PresenceRecoveryEventFields {
    PresenceRecoveryEventType type = PresenceRecoveryEventType::started;
    int episode = 0;
    DateTime at = {};
    // When the episode started; the event time when no episode is recorded.
    std::optional<DateTime> recoveryStartedAt = {};
    int attempt = 0;
    int maxAttempts = 0;
    std::optional<Duration> nextDelay = {};
    std::optional<VexoClientFailure> failure = {};
};

class PresenceRecoveryEvent {
public:
    explicit PresenceRecoveryEvent(PresenceRecoveryEventFields fields);

    PresenceRecoveryEventType type() const { return type_; }
    int episode() const { return episode_; }
    const DateTime &at() const { return at_; }
    const DateTime &recoveryStartedAt() const { return recoveryStartedAt_; }
    int attempt() const { return attempt_; }
    int maxAttempts() const { return maxAttempts_; }
    const std::optional<Duration> &nextDelay() const { return nextDelay_; }
    const std::optional<VexoClientFailure> &failure() const { return failure_; }

private:
    PresenceRecoveryEventType type_;
    int episode_;
    DateTime at_;
    DateTime recoveryStartedAt_;
    int attempt_;
    int maxAttempts_;
    std::optional<Duration> nextDelay_;
    std::optional<VexoClientFailure> failure_;
};

}  // namespace vexo
