#pragma once

// The calling log's text forms of a diagnostic:
//   - redactCallingDiagnosticText() hides credentials with the program's one redactor
//     (platform/text/secret_redaction.h), the same for the log file and the debug console: header
//     lines and key-value pairs of the usual secret keys, credentials after Basic, Bearer or Digest,
//     passwords in addresses.
//   - toFileRecord() is the record as the eight keys of one log line, in their order, absent
//     values as null; the texts are redacted.
//
//     redactCallingDiagnosticText("Authorization: Digest username=\"7001\"");  // "Authorization=<redacted>"
//     toFileRecord(diagnostic).dump();   // {"timestamp":"2026-01-02T03:04:05.120Z","severity":"trace",...}

#include <QString>
#include <nlohmann/json.hpp>

#include "vexo_calling/contracts/calling_diagnostic.h"

namespace vexo {

QString redactCallingDiagnosticText(const QString &text);

nlohmann::ordered_json toFileRecord(const CallingDiagnostic &diagnostic);

}  // namespace vexo
