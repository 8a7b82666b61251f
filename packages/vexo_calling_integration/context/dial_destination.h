#pragma once

// Turns dialled text into a destination the SIP engine can dial: a number loses its separators
// (blanks, tab, no-break and thin spaces, brackets, hyphens) and keeps "+", "*" and "#"; a text
// without white space (an extension name, a SIP user or address) is kept trimmed. Anything else,
// and any control character but the tab, throws CallingException "call.invalid_target". A blank
// text gives an empty destination, which the outgoing intent refuses.
//
//     normalizeDialDestination("+7 (912) 345-67-89");   // "+79123456789"
//     normalizeDialDestination(" operator7 ");          // "operator7"
//     normalizeDialDestination("ivan petrov");          // throws "call.invalid_target"

#include <QString>

namespace vexo {

QString normalizeDialDestination(const QString &text);

}  // namespace vexo
