#pragma once

// How a caching repository may answer a load: from the cache alone (cacheOnly), from the cache
// while it is fresh (cacheFirst), from the server first (networkFirst), or from the server whatever
// the cache holds (forceRefresh). The directory gives each its exact meaning.
//
//     clientEnumText(VexoClientRefreshPolicy::cacheFirst);   // "VexoClientRefreshPolicy.cacheFirst"

#include "vexo_client_contracts/client_enum_text.h"

namespace vexo {

enum class VexoClientRefreshPolicy { cacheOnly, cacheFirst, networkFirst, forceRefresh };

template <>
struct ClientEnumNames<VexoClientRefreshPolicy> {
    static constexpr std::string_view type = "VexoClientRefreshPolicy";
    static constexpr std::array<std::string_view, 4> values{"cacheOnly", "cacheFirst", "networkFirst",
                                                            "forceRefresh"};
};

}  // namespace vexo
