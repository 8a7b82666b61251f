#pragma once

// The plain texts the diagnostics panel copies and shows: the log and the SIP flow as they go to
// the clipboard, the text of an expanded log row, the short row time and the Runtime tab's
// durations. Times are written as the records hold them: the runtime's records hold local time,
// written without a zone designator.
//
//     clipboard->setText(formatSipFlow(snapshot.sipFlowHistory));
//     formatDiagnosticDuration(ping.roundTrip());  // "1 ms"

#include <QString>
#include <optional>
#include <span>

#include "platform/time/date_time.h"
#include "vexo_calling/contracts/calling_diagnostic.h"
#include "vexo_calling_diagnostics/core/vexo_sip_flow_event.h"

namespace vexo {

// Oldest first, one block per record, blocks apart by an empty line.
QString formatCallingDiagnostics(std::span<const CallingDiagnostic> records);
// Oldest first, one block per event, blocks apart by an empty line.
QString formatSipFlow(std::span<const VexoSipFlowEvent> events);
// The message, then "Error: " with the error and the stack trace, each after an empty line.
QString detailText(const CallingDiagnostic &record);
// "HH:MM:SS.mmm" of the time as held.
QString shortDiagnosticTime(const DateTime &time);
// "-" without a value, "n us" below a millisecond, else the whole milliseconds as "n ms".
QString formatDiagnosticDuration(std::optional<Duration> duration);

}  // namespace vexo
