#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/errors/errors.h"
#include "platform/time/date_time.h"
#include "platform/value/value.h"
#include "vexo_calling/contracts/calling_message_request.h"

namespace vexo::runtime_test {

using value::Value;

inline constexpr qint64 kMicros = 1'704'164'645'123'456;
inline const DateTime kLocal = DateTime::fromMicrosecondsSinceEpoch(kMicros);
inline const DateTime kUtc = DateTime::fromMicrosecondsSinceEpoch(kMicros, true);

// A message request and its map form.
inline CallingMessageRequest sampleRequest() {
    return CallingMessageRequest(CallingMessageAddress("sip:200@pbx", QStringLiteral("Desk")), "{}",
                                 "application/json", SignalingHeaders({{"X-Kind", {"note"}}}));
}
inline Value sampleRequestMap() {
    return Value::map({{"recipient", Value::map({{"value", "sip:200@pbx"}, {"displayName", "Desk"}})},
                       {"body", "{}"},
                       {"contentType", "application/json"},
                       {"headers", Value::map({{"x-kind", Value::list({"note"})}})}});
}

// Which error a decoder is expected to throw.
enum class Raised { format, argument, type };

inline const char *raisedName(Raised raised) {
    switch (raised) {
        case Raised::format:
            return "FormatError";
        case Raised::argument:
            return "ArgumentError";
        case Raised::type:
            return "TypeError";
    }
    return "?";
}

// Runs `action` and checks the kind and the exact message of what it throws.
inline void expectRaised(const std::function<void()> &action, Raised raised, const QString &message) {
    try {
        action();
        ADD_FAILURE() << "expected " << raisedName(raised) << ": " << message.toStdString();
    } catch (const FormatError &error) {
        EXPECT_EQ(raised, Raised::format) << error.toString().toStdString();
        EXPECT_EQ(error.message(), message);
    } catch (const ArgumentError &error) {
        EXPECT_EQ(raised, Raised::argument) << error.toString().toStdString();
        EXPECT_EQ(error.message(), message);
    } catch (const TypeError &error) {
        EXPECT_EQ(raised, Raised::type) << error.toString().toStdString();
        if (!message.isEmpty()) {
            EXPECT_EQ(error.message(), message);
        }
    }
}

// One row of a round-trip table: what the encoder wrote, the map form as the protocol fixes it
// (keys in the encoder's order), and that map decoded on the other side and encoded again.
struct RoundTrip {
    const char *name;
    Value encoded;
    Value expected;
    Value reencoded;
};

inline void expectRoundTrips(const std::vector<RoundTrip> &cases) {
    for (const RoundTrip &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.encoded, c.expected);
        EXPECT_EQ(c.reencoded, c.expected);
    }
}

// A copy of `map` with `key` set to `value` (appended when absent), or removed when `value` is
// std::nullopt.
inline Value with(const Value &map, const QString &key, const std::optional<Value> &value) {
    std::vector<std::pair<QString, Value>> entries;
    bool replaced = false;
    for (const auto &[name, entry] : map.asMap()) {
        if (name != key) {
            entries.emplace_back(name, entry);
        } else if (value) {
            entries.emplace_back(name, *value);
            replaced = true;
        } else {
            replaced = true;
        }
    }
    if (!replaced && value) entries.emplace_back(key, *value);
    return Value::map(std::move(entries));
}
inline Value without(const Value &map, const QString &key) {
    return with(map, key, std::nullopt);
}

}  // namespace vexo::runtime_test
