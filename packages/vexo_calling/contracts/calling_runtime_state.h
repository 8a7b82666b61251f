#pragma once

// The state of the calling runtime's application side, and the availability of the message
// channel that follows from it and from the registration.
//
//     enumText(CallingRuntimeState::starting);                // "CallingRuntimeState.starting"
//     wireName(CallingMessageChannelAvailability::ready);     // "ready"

#include "vexo_calling/contracts/enum_names.h"

namespace vexo {

enum class CallingRuntimeState { stopped, starting, running, stopping, failed };

// ready: the runtime is running and the registration is registered or refreshing; closed: the
// channel has been closed; unavailable: otherwise.
enum class CallingMessageChannelAvailability { closed, ready, unavailable };

template <>
struct EnumNames<CallingRuntimeState> {
    static constexpr std::string_view type = "CallingRuntimeState";
    static constexpr std::array<std::string_view, 5> values{"stopped", "starting", "running", "stopping",
                                                            "failed"};
};

template <>
struct EnumNames<CallingMessageChannelAvailability> {
    static constexpr std::string_view type = "CallingMessageChannelAvailability";
    static constexpr std::array<std::string_view, 3> values{"closed", "ready", "unavailable"};
};

}  // namespace vexo
