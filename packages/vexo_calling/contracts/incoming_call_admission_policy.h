#pragma once

// Which new incoming INVITEs the SIP worker lets ring. No rules: any combination is a policy, but
// every field must be given, so that a configuration cannot be built without deciding how incoming
// calls are admitted. Travels inside the configuration's map and on its own to change the policy
// while registered.
//
//     IncomingCallAdmissionPolicy policy(true, IncomingCallRejectionReason::busy, 1, true);
//     decodeIncomingCallAdmissionPolicy(encodeIncomingCallAdmissionPolicy(policy)) == policy;

#include "platform/value/value.h"
#include "vexo_calling/contracts/enum_names.h"

namespace vexo {

// See rejectionStatusCode() for the SIP response sent for each.
enum class IncomingCallRejectionReason { busy, temporarilyUnavailable, declined };

template <>
struct EnumNames<IncomingCallRejectionReason> {
    static constexpr std::string_view type = "IncomingCallRejectionReason";
    static constexpr std::array<std::string_view, 3> values{"busy", "temporarilyUnavailable", "declined"};
};

// 486 "Busy Here", 480 "Temporarily Unavailable", 603 "Decline".
int rejectionStatusCode(IncomingCallRejectionReason reason);
QString rejectionReasonPhrase(IncomingCallRejectionReason reason);

struct IncomingCallAdmissionPolicy {
    IncomingCallAdmissionPolicy(bool enabled, IncomingCallRejectionReason disabledReason,
                                qint64 maxConcurrentIncomingCalls, bool rejectWhenAnyLiveCallExists)
        : enabled(enabled),
          disabledReason(disabledReason),
          maxConcurrentIncomingCalls(maxConcurrentIncomingCalls),
          rejectWhenAnyLiveCallExists(rejectWhenAnyLiveCallExists) {}

    bool enabled;
    IncomingCallRejectionReason disabledReason;
    qint64 maxConcurrentIncomingCalls;
    bool rejectWhenAnyLiveCallExists;

    friend bool operator==(const IncomingCallAdmissionPolicy &,
                           const IncomingCallAdmissionPolicy &) = default;
};

// {"enabled", "disabledReason" (name), "maxConcurrentIncomingCalls", "rejectWhenAnyLiveCallExists"}.
value::Value encodeIncomingCallAdmissionPolicy(const IncomingCallAdmissionPolicy &policy);
// The flags are true only when exactly true; a missing reason or maximum is a FormatError, an
// unknown reason an ArgumentError "No enum value with that name".
IncomingCallAdmissionPolicy decodeIncomingCallAdmissionPolicy(const value::Value &map);

}  // namespace vexo
