#pragma once

// The call limits that the calling client publishes to call control. The client's value is fixed
// at construction; call control reads the maximum, the transfer flag and the set-up flag.
//
//     CallingSessionLimits limits{.maxSimultaneousCalls = 8};
//     if (liveCards < limits.maxSimultaneousCalls.value_or(INT_MAX)) offerNewCall();

#include <optional>

namespace vexo {

struct CallingSessionLimits {
    std::optional<int> maxSimultaneousCalls = {};  // absent: no limit
    bool supportsAttendedTransfer = true;          // offer transfer with one held and one active call
    bool supportsMultipleCalls = true;             // published, not read by call control
    bool singleCallSetupAtATime = true;            // no new call while another is being set up

    friend bool operator==(const CallingSessionLimits &, const CallingSessionLimits &) = default;
};

class CallingSessionLimitsSource {
public:
    virtual ~CallingSessionLimitsSource() = default;
    virtual CallingSessionLimits sessionLimits() const = 0;
};

}  // namespace vexo
