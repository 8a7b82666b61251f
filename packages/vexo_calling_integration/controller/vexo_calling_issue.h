#pragma once

// A problem the calling controller reports to the notification bridge and diagnostics: when it
// happened, which side raised it, the failure and the call it concerns, if any.
//
//     VexoCallingIssue issue{.occurredAt = event.occurredAt, .source = VexoCallingIssueSource::registration,
//                            .failure = failure};

#include <optional>

#include "platform/time/date_time.h"
#include "vexo_calling/contracts/call_id.h"
#include "vexo_calling/contracts/calling_failure.h"
#include "vexo_calling/contracts/enum_names.h"

namespace vexo {

enum class VexoCallingIssueSource { calling, registration, signaling, integration };

template <>
struct EnumNames<VexoCallingIssueSource> {
    static constexpr std::string_view type = "VexoCallingIssueSource";
    static constexpr std::array<std::string_view, 4> values{"calling", "registration", "signaling",
                                                            "integration"};
};

struct VexoCallingIssue {
    DateTime occurredAt;
    VexoCallingIssueSource source;
    CallingFailure failure;
    std::optional<CallId> callId = {};

    friend bool operator==(const VexoCallingIssue &, const VexoCallingIssue &) = default;
};

}  // namespace vexo
