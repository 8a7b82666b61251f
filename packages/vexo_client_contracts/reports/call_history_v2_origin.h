#pragma once

// The kind of page an agent's call history was opened from; its text form is
// "CallHistoryV2Origin.<value>" (clientEnumText).
//
//     clientEnumText(CallHistoryV2Origin::inboundCampaign);   // "CallHistoryV2Origin.inboundCampaign"

#include <array>
#include <string_view>

#include "vexo_client_contracts/client_enum_text.h"

namespace vexo {

enum class CallHistoryV2Origin { groupNumber, inboundCampaign, outboundCampaign, task };

template <>
struct ClientEnumNames<CallHistoryV2Origin> {
    static constexpr std::string_view type = "CallHistoryV2Origin";
    static constexpr std::array<std::string_view, 4> values{"groupNumber", "inboundCampaign",
                                                            "outboundCampaign", "task"};
};

}  // namespace vexo
