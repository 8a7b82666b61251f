#pragma once

// Who asked for a status change: the operator by hand, the call workflow (post-processing and its
// end), a remote command, the SIP recovery replaying a desire, or the session's initial desire.
// One name table serves the diagnostics and the text forms.
//
//     clientEnumName(ClientOperatorStatusIntentOwner::sipRecovery);   // "sipRecovery"
//
// Pure; safe from any thread.

#include <array>
#include <string_view>

#include "vexo_client_contracts/client_enum_text.h"

namespace vexo {

// `operator` is a keyword, so that value carries a trailing underscore; its name stays "operator".
enum class ClientOperatorStatusIntentOwner { operator_, callWorkflow, remote, sipRecovery, session };

template <>
struct ClientEnumNames<ClientOperatorStatusIntentOwner> {
    static constexpr std::string_view type = "ClientOperatorStatusIntentOwner";
    static constexpr std::array<std::string_view, 5> values{"operator", "callWorkflow", "remote",
                                                            "sipRecovery", "session"};
};

}  // namespace vexo
