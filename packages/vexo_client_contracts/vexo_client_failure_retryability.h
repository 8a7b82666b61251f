#pragma once

// Whether repeating a failed operation can help: never; safe (the same request may be sent again as
// it is); afterReconnect (only once the connection or the server session has been rebuilt).
//
//     if (failure.retryability() == VexoClientFailureRetryability::safe) offerRetry();
//     clientEnumText(VexoClientFailureRetryability::afterReconnect);
//     // "VexoClientFailureRetryability.afterReconnect"

#include "vexo_client_contracts/client_enum_text.h"

namespace vexo {

enum class VexoClientFailureRetryability { never, safe, afterReconnect };

template <>
struct ClientEnumNames<VexoClientFailureRetryability> {
    static constexpr std::string_view type = "VexoClientFailureRetryability";
    static constexpr std::array<std::string_view, 3> values{"never", "safe", "afterReconnect"};
};

}  // namespace vexo
