#pragma once

// The presence of a watched user or queue as the server reports it. unspecified stands for
// "not known yet" as well as for a value this client does not know.
//
//     clientEnumText(VexoPresenceValue::away);   // "VexoPresenceValue.away"

#include <array>
#include <cstdint>
#include <string_view>

#include "vexo_client_contracts/client_enum_text.h"

namespace vexo {

// One byte, so that a snapshot of many ids copies its values as a plain byte array.
enum class VexoPresenceValue : std::uint8_t { unspecified, available, away, busy, offline, unavailable };

template <>
struct ClientEnumNames<VexoPresenceValue> {
    static constexpr std::string_view type = "VexoPresenceValue";
    static constexpr std::array<std::string_view, 6> values{"unspecified", "available", "away",
                                                            "busy",        "offline",   "unavailable"};
};

}  // namespace vexo
