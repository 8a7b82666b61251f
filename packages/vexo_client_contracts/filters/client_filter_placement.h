#pragma once

// Where the filter panel shows a field, and where a choice field's options come from: its own
// list (staticValues), or the directory and the status catalog, which the page fills in. Text
// forms "ClientFilterPlacement.<value>" and "ClientFilterOptionSource.<value>" (clientEnumText).
//
//     clientEnumText(ClientFilterPlacement::primary);              // "ClientFilterPlacement.primary"
//     clientEnumText(ClientFilterOptionSource::operatorStatuses);  //
//     "ClientFilterOptionSource.operatorStatuses"

#include <array>
#include <string_view>

#include "vexo_client_contracts/client_enum_text.h"

namespace vexo {

enum class ClientFilterPlacement { primary, advanced, internal };

enum class ClientFilterOptionSource {
    staticValues,
    users,
    queues,
    inboundCampaigns,
    outboundCampaigns,
    operatorStatuses
};

template <>
struct ClientEnumNames<ClientFilterPlacement> {
    static constexpr std::string_view type = "ClientFilterPlacement";
    static constexpr std::array<std::string_view, 3> values{"primary", "advanced", "internal"};
};

template <>
struct ClientEnumNames<ClientFilterOptionSource> {
    static constexpr std::string_view type = "ClientFilterOptionSource";
    static constexpr std::array<std::string_view, 6> values{
        "staticValues", "users", "queues", "inboundCampaigns", "outboundCampaigns", "operatorStatuses"};
};

}  // namespace vexo
