#pragma once

// The SIP registration as the SIP worker reports it. A plain record: the worker fills it, the
// application reads it. A default-built record is the initial one (stopped, counters 0, no times,
// no failure).
//
//     RegistrationSnapshot initial;                       // state stopped, sequence 0
//     RegistrationSnapshot{.state = RegistrationState::registered, .sequence = 3, .cSeq = 2};

#include <optional>

#include "platform/time/date_time.h"
#include "vexo_calling/contracts/calling_failure.h"
#include "vexo_calling/contracts/enum_names.h"

namespace vexo {

enum class RegistrationState {
    stopped,
    connecting,
    registering,
    registered,
    refreshing,
    recovering,
    unregistering,
    failed
};

template <>
struct EnumNames<RegistrationState> {
    static constexpr std::string_view type = "RegistrationState";
    static constexpr std::array<std::string_view, 8> values{"stopped",       "connecting", "registering",
                                                            "registered",    "refreshing", "recovering",
                                                            "unregistering", "failed"};
};

struct RegistrationSnapshot {
    RegistrationState state = RegistrationState::stopped;
    qint64 sequence = 0;
    std::optional<DateTime> occurredAt = {};
    qint64 cSeq = 0;
    std::optional<DateTime> registeredAt = {};
    std::optional<DateTime> expiresAt = {};
    std::optional<CallingFailure> failure = {};
    qint64 recoveryAttempt = 0;
    qint64 totalRecoveryAttempts = 0;

    friend bool operator==(const RegistrationSnapshot &, const RegistrationSnapshot &) = default;
};

}  // namespace vexo
