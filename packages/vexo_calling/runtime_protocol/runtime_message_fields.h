#pragma once

// The readers that the runtime messages need beyond the calling contracts' field readers
// (vexo_calling/contracts/runtime_fields.h, whose errors they share): enumeration names, nullable
// booleans and maps, points in time and header maps. RuntimeMessageFormatError is what the message
// decoders throw: it names the message type and, for a command, its request identifier, and keeps
// the text of the error that caused it.
//
//     auto state = requireRuntimeEnum<RegistrationState>(map, "state");   // ArgumentError if unknown
//     std::optional<DateTime> at = lenientRuntimeTime(map, "occurredAtMicros");
//     SignalingHeaders headers = readRuntimeSignalingHeaders(map.find("headers"));
//
// Pure functions over immutable values.

#include <QString>
#include <optional>

#include "platform/errors/errors.h"
#include "platform/time/date_time.h"
#include "platform/value/value.h"
#include "vexo_calling/contracts/enum_names.h"
#include "vexo_calling/contracts/runtime_fields.h"
#include "vexo_calling/contracts/signaling_headers.h"

namespace vexo {

// A required string looked up among the enumeration's names.
template <class E>
E requireRuntimeEnum(const value::Value &map, const QString &key) {
    return parseEnum<E>(requireRuntimeString(map, key));
}
template <class E>
std::optional<E> optionalRuntimeEnum(const value::Value &map, const QString &key) {
    if (auto name = optionalRuntimeString(map, key)) return parseEnum<E>(*name);
    return std::nullopt;
}

// Null or absent gives nothing; another kind throws TypeError.
std::optional<bool> optionalRuntimeBool(const value::Value &map, const QString &key);
const value::Value *optionalRuntimeMap(const value::Value &map, const QString &key);

// Points in time travel as integer microseconds since the epoch.
DateTime requireRuntimeTime(const value::Value &map, const QString &key, bool isUtc = false);
// Any value that is not an integer gives no time.
std::optional<DateTime> lenientRuntimeTime(const value::Value &map, const QString &key, bool isUtc = false);
inline value::Value runtimeTimeValue(const DateTime &time) {
    return value::Value(time.microsecondsSinceEpoch());
}
inline value::Value runtimeTimeValue(const std::optional<DateTime> &time) {
    return time ? runtimeTimeValue(*time) : value::Value();
}

// Header name to list of strings; null or absent gives no headers. The SignalingHeaders constructor
// then applies its own rules.
SignalingHeaders readRuntimeSignalingHeaders(const value::Value *field);
value::Value encodeRuntimeSignalingHeaders(const SignalingHeaders &headers);

// A runtime message that could not be decoded. message() is the text of the first check that failed
// (a protocol text such as "Runtime hold command is malformed." or "Runtime field sdp must be a
// string.", or the message of the value constructor that refused the input); cause() is that
// error's full text form.
class RuntimeMessageFormatError : public FormatError {
public:
    RuntimeMessageFormatError(QString messageType, std::optional<qint64> requestId, QString message,
                              QString cause = {});

    const QString &messageType() const { return messageType_; }
    // The command's "requestId", so that the worker can answer with "commandFailed".
    const std::optional<qint64> &requestId() const { return requestId_; }
    const QString &cause() const { return cause_; }

    // "FormatException: <message> (runtime message <type>)"
    QString toString() const override;

private:
    QString messageType_;
    std::optional<qint64> requestId_;
    QString cause_;
};

}  // namespace vexo
