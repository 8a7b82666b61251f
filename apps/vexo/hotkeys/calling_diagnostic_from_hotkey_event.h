#pragma once

// callingDiagnosticFromHotkeyEvent: one hotkey diagnostic as a record of the calling diagnostics
// panel and log: "operator.hotkey" and the record's fields as key=value, keys sorted, texts cut to 80
// characters with everything but [A-Za-z0-9._:-] written "_". Warnings for failures, traces for
// presses, info for the rest; category runtime; the record's time.
//
//     session.recordDiagnostic(callingDiagnosticFromHotkeyEvent(record));
//     // "operator.hotkey action=primary_call_control configuration_revision=1 event=hotkey.event.received
//     ..."

#include "vexo_calling/contracts/calling_diagnostic.h"
#include "vexo_operator_hotkeys/application/operator_hotkey_diagnostics.h"

namespace vexo {

CallingDiagnostic callingDiagnosticFromHotkeyEvent(const OperatorHotkeyDiagnostic &diagnostic);

}  // namespace vexo
