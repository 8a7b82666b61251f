#pragma once

// The signalling WebSocket connection as the SIP worker reports it. A plain record; a default-built
// one is the initial one (stopped, counters 0, no time, no failure). The worker numbers its records
// from 1.
//
//     SignalingConnectionSnapshot initial;
//     SignalingConnectionSnapshot{.state = SignalingConnectionState::connected, .sequence = 1};

#include <optional>

#include "platform/time/date_time.h"
#include "vexo_calling/contracts/calling_failure.h"
#include "vexo_calling/contracts/enum_names.h"

namespace vexo {

enum class SignalingConnectionState { stopped, connecting, connected, disconnected, reconnecting, failed };

template <>
struct EnumNames<SignalingConnectionState> {
    static constexpr std::string_view type = "SignalingConnectionState";
    static constexpr std::array<std::string_view, 6> values{"stopped",      "connecting",   "connected",
                                                            "disconnected", "reconnecting", "failed"};
};

struct SignalingConnectionSnapshot {
    SignalingConnectionState state = SignalingConnectionState::stopped;
    qint64 sequence = 0;
    std::optional<DateTime> occurredAt = {};
    qint64 recoveryAttempt = 0;
    qint64 totalRecoveryAttempts = 0;
    std::optional<CallingFailure> failure = {};

    friend bool operator==(const SignalingConnectionSnapshot &,
                           const SignalingConnectionSnapshot &) = default;
};

}  // namespace vexo
