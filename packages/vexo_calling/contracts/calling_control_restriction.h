#pragma once

// Set by the client when the signalling connection is lost while calls are live and the policy is
// to restrict until restart; while it is set only ending calls is allowed.
//
//     CallingControlRestriction{.reason = CallingControlRestrictionReason::signalingLostDuringCall,
//                               .restrictedAt = now, .affectedCallIds = {id}};

#include <optional>
#include <vector>

#include "platform/time/date_time.h"
#include "vexo_calling/contracts/call_id.h"
#include "vexo_calling/contracts/calling_failure.h"
#include "vexo_calling/contracts/enum_names.h"

namespace vexo {

enum class CallingControlRestrictionReason { signalingLostDuringCall };

template <>
struct EnumNames<CallingControlRestrictionReason> {
    static constexpr std::string_view type = "CallingControlRestrictionReason";
    static constexpr std::array<std::string_view, 1> values{"signalingLostDuringCall"};
};

struct CallingControlRestriction {
    CallingControlRestrictionReason reason = CallingControlRestrictionReason::signalingLostDuringCall;
    DateTime restrictedAt;
    std::vector<CallId> affectedCallIds;  // the calls that were live when it began
    std::optional<CallingFailure> failure = {};

    friend bool operator==(const CallingControlRestriction &, const CallingControlRestriction &) = default;
};

}  // namespace vexo
