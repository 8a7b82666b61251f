#pragma once

// The calling log's text forms of a diagnostic:
//   - redactCallingDiagnosticText() hides credentials by four replacements, in order: header lines
//     of Authorization, Proxy-Authorization, Cookie and Set-Cookie; key-value pairs of the usual
//     secret keys (a quoted value up to its closing quote, so a blank inside it does not leak the
//     tail); credentials after Basic, Bearer or Digest; passwords in nats:// addresses. Letter case
//     is ignored; the patterns are compiled once and shared by every thread.
//   - toFileRecord() is the record as the eight keys of one log line, in their order, absent
//     values as null; the texts are redacted.
//
//     redactCallingDiagnosticText("Authorization: Digest username=\"7001\"");   // "Authorization=<redacted>"
//     toFileRecord(diagnostic).dump();   // {"timestamp":"2026-01-02T03:04:05.120Z","severity":"trace",...}

#include <QString>
#include <nlohmann/json.hpp>

#include "vexo_calling/contracts/calling_diagnostic.h"

namespace vexo {

QString redactCallingDiagnosticText(const QString &text);

nlohmann::ordered_json toFileRecord(const CallingDiagnostic &diagnostic);

}  // namespace vexo
