#pragma once

// The identifier rules every part of the supervisor workspace shares.
// - An identifier handed to a route factory or a supervisor value must hold more than white space:
//   requireNonBlank gives it trimmed, or raises ArgumentError (argumentName) "Must not be empty.".
// - User, department, queue and campaign ids (and department names) name the same entity when
//   their keys are equal: the key is canonicalId, the id trimmed and lower-cased. Maps keyed by
//   such ids use the key and keep the id as it was given in their values.
//
//     requireNonBlank(u" 42 "_s, "queueId");      // "42"
//     requireNonBlank(u"\t"_s, "queueId");        // ArgumentError (queueId): Must not be empty.
//     canonicalId(u" Q1 "_s) == canonicalId(u"q1"_s);
//
// Pure functions, safe from any thread.

#include <QString>

#include "vexo_client_contracts/canonical_id.h"

namespace vexo {

// White space is Unicode White_Space and the byte-order mark, as text::trim has it.
QString requireNonBlank(const QString &value, const char *argumentName);

}  // namespace vexo
