#pragma once

// The state of a call as the application presents it, and the one table of allowed changes. A
// call is live until it is terminated or failed; nothing leaves those two. A change to the same
// state is always allowed.
//
//     canTransitionTo(CallState::holding, CallState::active);        // true (hold refused)
//     ensureCanTransitionTo(CallState::terminated, CallState::active);
//         // CallingException "call.invalid_transition": "Call cannot transition from terminated to active."

#include "vexo_calling/contracts/enum_names.h"

namespace vexo {

enum class CallState {
    preparing,
    incoming,
    inviting,
    progressing,
    ringing,
    connecting,
    active,
    holding,
    held,
    resuming,
    transferring,
    terminating,
    terminated,
    failed,
};

template <>
struct EnumNames<CallState> {
    static constexpr std::string_view type = "CallState";
    static constexpr std::array<std::string_view, 14> values{
        "preparing", "incoming", "inviting", "progressing",  "ringing",     "connecting", "active",
        "holding",   "held",     "resuming", "transferring", "terminating", "terminated", "failed"};
};

// Neither terminated nor failed.
bool isLive(CallState state);

bool canTransitionTo(CallState from, CallState next);

// Throws CallingException (code "call.invalid_transition", kind invalidState, not recoverable,
// details "from" and "to" with the two names) unless the change is allowed.
void ensureCanTransitionTo(CallState from, CallState next);

}  // namespace vexo
