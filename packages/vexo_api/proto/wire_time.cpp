#include "vexo_api/proto/wire_time.h"

#include "platform/errors/errors.h"

namespace vexo::api {
namespace {

constexpr qint64 microsPerSecond = 1'000'000;
constexpr qint64 nanosPerMicro = 1'000;

// seconds * 1,000,000 + nanos / 1,000 in 64 bits, or nothing when that does not fit.
std::optional<qint64> toMicros(qint64 seconds, qint32 nanos) {
    qint64 micros = 0;
    if (__builtin_mul_overflow(seconds, microsPerSecond, &micros)) return std::nullopt;
    if (__builtin_add_overflow(micros, static_cast<qint64>(nanos / nanosPerMicro), &micros))
        return std::nullopt;
    return micros;
}

}  // namespace

DateTime timestampToDateTime(const google::protobuf::Timestamp &timestamp) {
    const auto micros = toMicros(timestamp.seconds(), timestamp.nanos());
    if (!micros || *micros > DateTime::maxMicrosecondsSinceEpoch ||
        *micros < -DateTime::maxMicrosecondsSinceEpoch) {
        throw FormatError(QStringLiteral("Timestamp out of range: %1 s %2 ns.")
                              .arg(timestamp.seconds())
                              .arg(timestamp.nanos()));
    }
    return DateTime::fromMicrosecondsSinceEpoch(*micros, true);
}

google::protobuf::Timestamp dateTimeToTimestamp(const DateTime &instant) {
    const qint64 micros = instant.microsecondsSinceEpoch();
    qint64 seconds = micros / microsPerSecond;
    qint64 rest = micros % microsPerSecond;
    if (rest < 0) {
        seconds -= 1;
        rest += microsPerSecond;
    }
    google::protobuf::Timestamp timestamp;
    timestamp.set_seconds(seconds);
    timestamp.set_nanos(static_cast<qint32>(rest * nanosPerMicro));
    return timestamp;
}

Duration protoDurationToDuration(const google::protobuf::Duration &duration) {
    const auto micros = toMicros(duration.seconds(), duration.nanos());
    if (!micros) {
        throw FormatError(QStringLiteral("Duration out of range: %1 s %2 ns.")
                              .arg(duration.seconds())
                              .arg(duration.nanos()));
    }
    return Duration(*micros);
}

google::protobuf::Duration durationToProtoDuration(Duration duration) {
    const qint64 micros = duration.count();
    google::protobuf::Duration result;
    result.set_seconds(micros / microsPerSecond);
    result.set_nanos(static_cast<qint32>((micros % microsPerSecond) * nanosPerMicro));
    return result;
}

WireDate readDate(const google::type::Date &date) {
    return {date.year(), date.month(), date.day()};
}

google::type::Date writeDate(const WireDate &date) {
    google::type::Date result;
    result.set_year(date.year);
    result.set_month(date.month);
    result.set_day(date.day);
    return result;
}

}  // namespace vexo::api
