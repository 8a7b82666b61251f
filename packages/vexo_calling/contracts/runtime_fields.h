#pragma once

// Readers for the value maps that cross between the application side and the SIP worker. A
// required field that is absent or of another kind fails with the FormatError the runtime protocol
// names: "Runtime field <key> must be a string." (an integer, a number, a map). Decoders of every
// calling map form use these, so the messages stay the same everywhere.
//
//     const QString &user = requireRuntimeString(map, "authorizationUser");
//     std::optional<qint64> maxDelay = optionalRuntimeInt(map, "signalingReconnectMaxDelayMicros");
//     bool allow = runtimeFlag(map, "allowBadCertificate");   // true only when exactly true

#include <QString>
#include <optional>

#include "platform/value/value.h"
#include "vexo_calling/contracts/text_map.h"

namespace vexo {

const QString &requireRuntimeString(const value::Value &map, const QString &key);
qint64 requireRuntimeInt(const value::Value &map, const QString &key);
const value::Value &requireRuntimeMap(const value::Value &map, const QString &key);

// Absent or null gives nothing.
// A string field of another kind is a TypeError "Runtime field <key> must be a string or null.".
std::optional<QString> optionalRuntimeString(const value::Value &map, const QString &key);
// Of another kind: FormatError "Runtime field <key> must be an integer.".
std::optional<qint64> optionalRuntimeInt(const value::Value &map, const QString &key);
// An integer is accepted and converted; of another kind: "Runtime field <key> must be a number.".
std::optional<double> optionalRuntimeNumber(const value::Value &map, const QString &key);

// True only when the field is exactly the boolean true.
bool runtimeFlag(const value::Value &map, const QString &key);

// A map of text to text, such as extra headers or failure details: absent or null gives an empty
// map; otherwise "Runtime field headers must be a map." / "Runtime field header value must be a string.".
TextMap readRuntimeTextMap(const value::Value *field);
value::Value encodeTextMap(const TextMap &map);

}  // namespace vexo
