#pragma once

// The SIP user of an address or header value: what lies inside the angle brackets (when a "<"
// comes before the first ">"), without the scheme up to the first ":", cut at the at sign and at
// the first ";", trimmed; absent when empty.
//
//     sipUserOf("\"Anna\" <sip:2001@pbx;user=phone>");   // "2001"
//     sipUserOf("user_spy#42");                          // "user_spy#42"

#include <QString>
#include <optional>

namespace vexo {

std::optional<QString> sipUserOf(const QString &text);

}  // namespace vexo
