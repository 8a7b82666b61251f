#pragma once

// A point in time: microseconds since 1970-01-01T00:00:00Z, read either in UTC or in the local
// time zone of the process (TZ). Values are immutable and may be copied between threads.
//
//     const auto start = DateTime::fromMicrosecondsSinceEpoch(1'704'164'645'000'000, true);
//     start.toIso8601String();                        // "2024-01-02T03:04:05.000Z"
//     durationText(start.add(32s).difference(start)); // "0:00:32.000000"
//
// == compares the instant and whether it is read in UTC; <=> orders by the instant alone, so a
// UTC and a local value of one instant are equivalent but not equal.

#include <QDateTime>
#include <QString>
#include <chrono>
#include <compare>

#include "platform/errors/duration_text.h"

namespace vexo {

using Duration = std::chrono::microseconds;

class DateTime {
public:
    // The range a DateTime can hold: 100,000,000 days either side of the epoch. Outside it
    // fromMicrosecondsSinceEpoch(), fromQDateTime() and add() throw RangeError, utc() and local()
    // ArgumentError "(year, month, day, hour, minute, second, millisecond, microsecond)".
    static constexpr qint64 maxMicrosecondsSinceEpoch = 8'640'000'000'000'000'000;

    DateTime() = default;  // the epoch, in UTC

    static DateTime fromMicrosecondsSinceEpoch(qint64 micros, bool isUtc = false);
    // From calendar fields; out-of-range fields roll over (month 13 is January of the next year).
    // A local time that a clock change skips is read with the offset before the change (so
    // 02:30 in a one-hour spring gap becomes 03:30); one that occurs twice is the earlier.
    static DateTime utc(int year, int month = 1, int day = 1, int hour = 0, int minute = 0, int second = 0,
                        int millisecond = 0, int microsecond = 0);
    static DateTime local(int year, int month = 1, int day = 1, int hour = 0, int minute = 0, int second = 0,
                          int millisecond = 0, int microsecond = 0);

    qint64 microsecondsSinceEpoch() const { return micros_; }
    qint64 millisecondsSinceEpoch() const;  // rounded toward negative infinity
    bool isUtc() const { return isUtc_; }
    DateTime toUtc() const { return DateTime(micros_, true); }
    DateTime toLocal() const { return DateTime(micros_, false); }

    DateTime add(Duration duration) const;
    // this - other; two instants near opposite ends of the range are further apart than a Duration
    // holds, and give Duration::max() or Duration::min().
    Duration difference(const DateTime &other) const;

    // Calendar fields as this value is read (UTC or local).
    int year() const;
    int month() const;  // 1..12
    int day() const;    // 1..31
    int hour() const;   // 0..23
    int minute() const;
    int second() const;
    int millisecond() const;          // 0..999
    int microsecond() const;          // 0..999, beyond the milliseconds
    int weekday() const;              // 1 = Monday .. 7 = Sunday
    Duration timeZoneOffset() const;  // local minus UTC; zero for UTC values

    // QDateTime holds milliseconds: toQDateTime() drops the microseconds. A QDateTime in UTC gives
    // a UTC value; any other gives a local value of the same instant. An invalid one throws ArgumentError.
    QDateTime toQDateTime() const;
    static DateTime fromQDateTime(const QDateTime &dateTime);

    // "2024-01-02T03:04:05.000Z" in UTC, no zone designator when local; microseconds only when not
    // zero ("...05.000250"); years -9999..9999 in four digits ("-0001"), others signed in six ("+012345").
    QString toIso8601String() const;

    // Reads the form above and looser ones: a date ("2024-01-02", "20240102", a signed year of up
    // to six digits), then optionally a time after "T" or a blank ("03:04", "030405", with a
    // fraction after "." or ","), then optionally a zone ("Z", "+03:00", "-0130", a blank allowed
    // before it). Fraction digits beyond the sixth are cut. Without a zone the time is local;
    // with one the value is in UTC. Fields out of their range roll over as in local() and utc().
    // Anything else throws FormatError "Invalid date format" with the text as its source, and an
    // instant outside the range FormatError "Time out of range". Safe from any thread.
    //     DateTime::parse("2024-01-02 03:04:05.5+03:00").toIso8601String();  // "2024-01-02T00:04:05.500Z"
    static DateTime parse(const QString &text);

    friend bool operator==(const DateTime &, const DateTime &) = default;
    friend std::weak_ordering operator<=>(const DateTime &a, const DateTime &b) {
        return a.micros_ <=> b.micros_;
    }

private:
    DateTime(qint64 micros, bool isUtc) : micros_(micros), isUtc_(isUtc) {}
    static DateTime fromFields(bool isUtc, int year, int month, int day, int hour, int minute, int second,
                               int millisecond, int microsecond);
    struct Fields;
    Fields fields() const;

    qint64 micros_ = 0;
    bool isUtc_ = true;
};

}  // namespace vexo
