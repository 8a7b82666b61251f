#pragma once

// Times on the wire and in the product. A google.protobuf.Timestamp is an instant in UTC of
// seconds * 1,000,000 + nanos / 1,000 microseconds (the division truncates: 999 ns read as 0 us);
// a google.protobuf.Duration is a duration by the same rule. Writing floors an instant to whole
// seconds (nanos always 0..999,999,000) and truncates a duration toward zero (seconds and nanos
// share the sign).
//
//     timestampToDateTime(ts);                    // DateTime in UTC, FormatError outside its range
//     protoDurationToDuration(d);                 // microseconds, FormatError beyond 64 bits
//     dateTimeToTimestamp(DateTime::utc(2024));   // {seconds: 1704067200}
//
// Values a server sends may lie outside what the product can hold; reading them fails with a
// FormatError instead of wrapping around, so the message that carried them fails to map.

#include <optional>

#include "google/protobuf/duration.pb.h"
#include "google/protobuf/timestamp.pb.h"
#include "google/type/date.pb.h"
#include "platform/time/date_time.h"

namespace vexo::api {

DateTime timestampToDateTime(const google::protobuf::Timestamp &timestamp);
google::protobuf::Timestamp dateTimeToTimestamp(const DateTime &instant);

// For the fields whose presence is tested: an absent timestamp is no time, never the epoch.
inline std::optional<DateTime> presentTimestamp(bool present, const google::protobuf::Timestamp &timestamp) {
    if (!present) return std::nullopt;
    return timestampToDateTime(timestamp);
}

Duration protoDurationToDuration(const google::protobuf::Duration &duration);
google::protobuf::Duration durationToProtoDuration(Duration duration);

inline std::optional<Duration> presentDuration(bool present, const google::protobuf::Duration &duration) {
    if (!present) return std::nullopt;
    return protoDurationToDuration(duration);
}

// A calendar date as the wire carries it: year, month and day, each possibly 0 (a partial date).
struct WireDate {
    int year = 0;
    int month = 0;
    int day = 0;
    friend bool operator==(const WireDate &, const WireDate &) = default;
};

WireDate readDate(const google::type::Date &date);
google::type::Date writeDate(const WireDate &date);

}  // namespace vexo::api
