#pragma once

// VexoSipFlowEvent: one SIP message that went over the signalling connection, taken from the
// diagnostic the calling runtime reports for every frame it sends or receives: category sip and
// a message "OUTGOING " or "INCOMING ", the frame's first line, a line feed and the frame.
// sipFlowEventFromDiagnostic() is pure and never fails on any text; every other record gives none.
//
//     if (auto event = sipFlowEventFromDiagnostic(diagnostic)) flow.push_back(*event);

#include <QString>
#include <optional>

#include "platform/time/date_time.h"
#include "vexo_calling/contracts/calling_diagnostic.h"
#include "vexo_calling/contracts/enum_names.h"
#include "vexo_calling_diagnostics/core/vexo_sdp_summary.h"

namespace vexo {

enum class VexoSipDirection { outgoing, incoming };

template <>
struct EnumNames<VexoSipDirection> {
    static constexpr std::string_view type = "VexoSipDirection";
    static constexpr std::array<std::string_view, 2> values{"outgoing", "incoming"};
};

struct VexoSipFlowEvent {
    DateTime occurredAt;
    VexoSipDirection direction = VexoSipDirection::outgoing;
    QString startLine;  // a request or status line
    QString rawText;    // the whole message, credentials already replaced by the SIP engine
    std::optional<VexoSdpSummary> sdp;

    friend bool operator==(const VexoSipFlowEvent &, const VexoSipFlowEvent &) = default;
};

std::optional<VexoSipFlowEvent> sipFlowEventFromDiagnostic(const CallingDiagnostic &diagnostic);

}  // namespace vexo
