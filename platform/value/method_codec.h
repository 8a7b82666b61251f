#pragma once

// The standard method codec: method calls, their replies and event-stream envelopes as bytes, built
// on the value codec (value_codec.h) and with its guarantees for untrusted input (FormatError with
// the offset, bounded allocation and depth). A reply is one of three things, and they stay apart:
// a success with a result, an error (code, optional message, details), or "not implemented", the
// answer of a channel that has a handler but does not know the method. "No handler at all" is not a
// reply; the messenger reports it (platform/engine).
//
//     QByteArray call = encodeMethodCall({"backend.v1.describe", Value()});
//     QByteArray reply = encodeReply(MethodReply::failure("invalid_argument", "Invalid microphone
//     request.")); MethodReply back = decodeReply(reply);   // back.kind() == MethodReply::Kind::error
//
// Format (values as in value_codec.h):
//   method call:     the method name as a string value, then the arguments value
//   reply:           one envelope byte, then
//                      0x00 success          the result value
//                      0x01 error            code (string value), message (string or null), details (value)
//                      0x02 not implemented  nothing
//   event envelope:  one envelope byte, then
//                      0x00 event            the event value
//                      0x01 error            code, message, details as above
//                      0x03 end of stream    nothing
// Nothing may follow the last field. Pure functions: safe on any thread.

#include <iosfwd>
#include <optional>

#include "platform/value/value.h"
#include "platform/value/value_codec.h"

namespace vexo::value {

struct MethodCall {
    QString method;
    Value arguments;

    friend bool operator==(const MethodCall &, const MethodCall &) = default;
};

struct MethodError {
    QString code;
    std::optional<QString> message;
    Value details;

    friend bool operator==(const MethodError &, const MethodError &) = default;
};

class MethodReply {
public:
    enum class Kind { success, error, notImplemented };

    static MethodReply success(Value result = {}) { return MethodReply(std::move(result)); }
    static MethodReply failure(MethodError error) { return MethodReply(std::move(error)); }
    static MethodReply failure(QString code, std::optional<QString> message = {}, Value details = {}) {
        return failure(MethodError{std::move(code), std::move(message), std::move(details)});
    }
    static MethodReply notImplemented() { return MethodReply(Kind::notImplemented); }

    Kind kind() const { return kind_; }
    const Value &result() const { return result_; }      // null unless a success
    const MethodError &error() const { return error_; }  // empty unless an error

    friend bool operator==(const MethodReply &, const MethodReply &) = default;

private:
    // The parts a reply does not carry are built in place, never moved from an empty temporary:
    // with the sanitizers at -O2, GCC 12 reports a maybe-uninitialised read of such a move.
    explicit MethodReply(Kind kind) : kind_(kind) {}
    explicit MethodReply(Value result) : kind_(Kind::success), result_(std::move(result)) {}
    explicit MethodReply(MethodError error) : kind_(Kind::error), error_(std::move(error)) {}

    Kind kind_;
    Value result_;
    MethodError error_;
};

class EventEnvelope {
public:
    enum class Kind { event, error, endOfStream };

    static EventEnvelope event(Value value) { return EventEnvelope(std::move(value)); }
    static EventEnvelope failure(MethodError error) { return EventEnvelope(std::move(error)); }
    static EventEnvelope failure(QString code, std::optional<QString> message = {}, Value details = {}) {
        return failure(MethodError{std::move(code), std::move(message), std::move(details)});
    }
    static EventEnvelope endOfStream() { return EventEnvelope(Kind::endOfStream); }

    Kind kind() const { return kind_; }
    const Value &value() const { return value_; }        // null unless an event
    const MethodError &error() const { return error_; }  // empty unless an error

    friend bool operator==(const EventEnvelope &, const EventEnvelope &) = default;

private:
    // Built in place, as a reply's parts are.
    explicit EventEnvelope(Kind kind) : kind_(kind) {}
    explicit EventEnvelope(Value value) : kind_(Kind::event), value_(std::move(value)) {}
    explicit EventEnvelope(MethodError error) : kind_(Kind::error), error_(std::move(error)) {}

    Kind kind_;
    Value value_;
    MethodError error_;
};

QByteArray encodeMethodCall(const MethodCall &call);
MethodCall decodeMethodCall(QByteArrayView bytes, DecodeLimits limits = {});

QByteArray encodeReply(const MethodReply &reply);
MethodReply decodeReply(QByteArrayView bytes, DecodeLimits limits = {});

QByteArray encodeEvent(const EventEnvelope &envelope);
EventEnvelope decodeEvent(QByteArrayView bytes, DecodeLimits limits = {});

// For test failure messages.
void PrintTo(const MethodCall &call, std::ostream *out);
void PrintTo(const MethodReply &reply, std::ostream *out);
void PrintTo(const EventEnvelope &envelope, std::ostream *out);

}  // namespace vexo::value
