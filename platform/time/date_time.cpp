#include "platform/time/date_time.h"

#include <QRegularExpression>
#include <ctime>
#include <optional>

#include "platform/errors/errors.h"
#include "platform/time/civil_calendar.h"

namespace vexo {
namespace {

constexpr qint64 microsPerSecond = 1'000'000;
constexpr qint64 secondsPerDay = 86'400;
constexpr qint64 microsPerDay = secondsPerDay * microsPerSecond;

using calendar::Civil;
using calendar::civilFromDays;
using calendar::daysFromCivil;
using calendar::floorDiv;
using calendar::floorMod;

// Seconds east of UTC in the process's zone at an instant; zero where the C library cannot say.
qint64 localOffsetSeconds(qint64 secondsSinceEpoch) {
    const std::time_t t = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm broken{};
    if (!localtime_r(&t, &broken)) return 0;
    return broken.tm_gmtoff;
}

qint64 checkedMicros(qint64 micros) {
    if (micros < -DateTime::maxMicrosecondsSinceEpoch || micros > DateTime::maxMicrosecondsSinceEpoch) {
        throw RangeError::range(micros, -DateTime::maxMicrosecondsSinceEpoch,
                                DateTime::maxMicrosecondsSinceEpoch,
                                QStringLiteral("microsecondsSinceEpoch"));
    }
    return micros;
}

// The fields read as UTC, or none when that overflows 64 bits.
std::optional<qint64> microsFromFields(int year, int month, int day, int hour, int minute, int second,
                                       int millisecond, int microsecond) {
    const qint64 months = qint64(year) * 12 + (qint64(month) - 1);
    const qint64 days = daysFromCivil(floorDiv(months, 12), floorMod(months, 12) + 1, 1) + (qint64(day) - 1);
    qint64 total = 0;
    if (__builtin_mul_overflow(days, microsPerDay, &total)) return std::nullopt;
    for (const qint64 part :
         {qint64(hour) * 3'600'000'000, qint64(minute) * 60'000'000, qint64(second) * microsPerSecond,
          qint64(millisecond) * 1000, qint64(microsecond)}) {
        if (__builtin_add_overflow(total, part, &total)) return std::nullopt;
    }
    return total;
}

// Seconds east of UTC that a local wall time is read with. The offsets a day either side bound
// the instant; each candidate holds only if the zone really has that offset there. Both holding
// is a repeated hour: the earlier instant. Neither is a skipped hour: the offset from before it.
qint64 offsetForWallTime(qint64 wallSeconds) {
    const qint64 before = localOffsetSeconds(wallSeconds - secondsPerDay);
    const qint64 after = localOffsetSeconds(wallSeconds + secondsPerDay);
    const qint64 early = wallSeconds - before;
    const qint64 late = wallSeconds - after;
    const bool earlyHolds = localOffsetSeconds(early) == before;
    const bool lateHolds = localOffsetSeconds(late) == after;
    if (earlyHolds && lateHolds) return early <= late ? before : after;
    return lateHolds ? after : before;
}

QString fourDigits(qint64 n) {
    const QString digits = QString::number(n < 0 ? -n : n).rightJustified(4, QLatin1Char('0'));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

QString sixDigits(qint64 n) {
    const QString digits = QString::number(n < 0 ? -n : n).rightJustified(6, QLatin1Char('0'));
    return (n < 0 ? QLatin1Char('-') : QLatin1Char('+')) + digits;
}

QString digits(qint64 n, int width) {
    return QString::number(n).rightJustified(width, QLatin1Char('0'));
}

// The time and zone parts are optional as a whole and inside: "T14", "T14:30", "T14:30:00.5".
// Separators may be left out ("20240102T1430"), as the basic ISO 8601 form writes it.
const QRegularExpression &isoPattern() {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))"
                       R"((?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
                       R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?\z)"));
    return pattern;
}

// The first six digits of a fraction of a second as microseconds; later digits are cut.
int fractionMicros(const QString &digits) {
    int micros = 0;
    for (int i = 0; i < 6; ++i) micros = micros * 10 + (i < digits.size() ? digits.at(i).digitValue() : 0);
    return micros;
}

}  // namespace

struct DateTime::Fields {
    qint64 year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
    int millisecond;
    int microsecond;
    int weekday;
    qint64 offsetSeconds;
};

DateTime DateTime::fromMicrosecondsSinceEpoch(qint64 micros, bool isUtc) {
    return DateTime(checkedMicros(micros), isUtc);
}

DateTime DateTime::utc(int year, int month, int day, int hour, int minute, int second, int millisecond,
                       int microsecond) {
    return fromFields(true, year, month, day, hour, minute, second, millisecond, microsecond);
}

DateTime DateTime::local(int year, int month, int day, int hour, int minute, int second, int millisecond,
                         int microsecond) {
    return fromFields(false, year, month, day, hour, minute, second, millisecond, microsecond);
}

DateTime DateTime::fromFields(bool isUtc, int year, int month, int day, int hour, int minute, int second,
                              int millisecond, int microsecond) {
    std::optional<qint64> micros =
        microsFromFields(year, month, day, hour, minute, second, millisecond, microsecond);
    // A zone moves a wall time by less than a day, so only values near the range need the zone.
    if (micros && !isUtc && *micros >= -maxMicrosecondsSinceEpoch - microsPerDay &&
        *micros <= maxMicrosecondsSinceEpoch + microsPerDay) {
        *micros -= offsetForWallTime(floorDiv(*micros, microsPerSecond)) * microsPerSecond;
    }
    if (!micros || *micros < -maxMicrosecondsSinceEpoch || *micros > maxMicrosecondsSinceEpoch) {
        throw ArgumentError(QStringLiteral("(%1, %2, %3, %4, %5, %6, %7, %8)")
                                .arg(year)
                                .arg(month)
                                .arg(day)
                                .arg(hour)
                                .arg(minute)
                                .arg(second)
                                .arg(millisecond)
                                .arg(microsecond));
    }
    return DateTime(*micros, isUtc);
}

qint64 DateTime::millisecondsSinceEpoch() const {
    return floorDiv(micros_, 1000);
}

DateTime DateTime::add(Duration duration) const {
    qint64 sum = 0;
    if (__builtin_add_overflow(micros_, duration.count(), &sum)) {
        throw RangeError::value(duration.count(), QStringLiteral("duration"),
                                QStringLiteral("DateTime is outside valid range"));
    }
    return DateTime(checkedMicros(sum), isUtc_);
}

Duration DateTime::difference(const DateTime &other) const {
    qint64 micros = 0;
    if (__builtin_sub_overflow(micros_, other.micros_, &micros))
        return micros_ < 0 ? Duration::min() : Duration::max();
    return Duration(micros);
}

DateTime::Fields DateTime::fields() const {
    const qint64 offset = isUtc_ ? 0 : localOffsetSeconds(floorDiv(micros_, microsPerSecond));
    const qint64 wall = micros_ + offset * microsPerSecond;
    const qint64 days = floorDiv(wall, microsPerDay);
    const qint64 inDay = wall - days * microsPerDay;
    const Civil civil = civilFromDays(days);
    const qint64 seconds = inDay / microsPerSecond;
    const qint64 fraction = inDay % microsPerSecond;
    return {civil.year,
            civil.month,
            civil.day,
            static_cast<int>(seconds / 3600),
            static_cast<int>(seconds / 60 % 60),
            static_cast<int>(seconds % 60),
            static_cast<int>(fraction / 1000),
            static_cast<int>(fraction % 1000),
            static_cast<int>(floorMod(days + 3, 7) + 1),  // 1970-01-01 was a Thursday
            offset};
}

int DateTime::year() const {
    return static_cast<int>(fields().year);
}
int DateTime::month() const {
    return fields().month;
}
int DateTime::day() const {
    return fields().day;
}
int DateTime::hour() const {
    return fields().hour;
}
int DateTime::minute() const {
    return fields().minute;
}
int DateTime::second() const {
    return fields().second;
}
int DateTime::millisecond() const {
    return fields().millisecond;
}
int DateTime::microsecond() const {
    return fields().microsecond;
}
int DateTime::weekday() const {
    return fields().weekday;
}
Duration DateTime::timeZoneOffset() const {
    return std::chrono::seconds(fields().offsetSeconds);
}

QDateTime DateTime::toQDateTime() const {
    return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch(), isUtc_ ? Qt::UTC : Qt::LocalTime);
}

DateTime DateTime::fromQDateTime(const QDateTime &dateTime) {
    if (!dateTime.isValid()) {
        throw ArgumentError(QStringLiteral("Must be a valid date and time."), QStringLiteral("dateTime"));
    }
    const qint64 ms = dateTime.toMSecsSinceEpoch();
    constexpr qint64 maxMs = maxMicrosecondsSinceEpoch / 1000;
    if (ms < -maxMs || ms > maxMs)
        throw RangeError::range(ms, -maxMs, maxMs, QStringLiteral("millisecondsSinceEpoch"));
    return DateTime(ms * 1000, dateTime.timeSpec() == Qt::UTC);
}

DateTime DateTime::parse(const QString &text) {
    const QRegularExpressionMatch match = isoPattern().match(text);
    if (!match.hasMatch()) throw FormatError(QStringLiteral("Invalid date format"), {}, text);
    const auto number = [&match](int group) { return match.captured(group).toInt(); };
    const int year = number(1);
    const int month = number(2);
    const int day = number(3);
    const int hour = number(4);
    int minute = number(5);
    const int second = number(6);
    const int fraction = fractionMicros(match.captured(7));
    const bool isUtc = match.hasCaptured(8);
    if (match.hasCaptured(9)) {
        const int sign = match.captured(9) == QLatin1String("-") ? -1 : 1;
        // The offset is the local time minus UTC, so UTC is the local time minus the offset.
        minute -= sign * (number(10) * 60 + number(11));
    }
    try {
        return fromFields(isUtc, year, month, day, hour, minute, second, fraction / 1000, fraction % 1000);
    } catch (const ArgumentError &) {
        throw FormatError(QStringLiteral("Time out of range"), {}, text);
    }
}

QString DateTime::toIso8601String() const {
    const Fields f = fields();
    QString text = (f.year >= -9999 && f.year <= 9999 ? fourDigits(f.year) : sixDigits(f.year)) +
                   QLatin1Char('-') + digits(f.month, 2) + QLatin1Char('-') + digits(f.day, 2) +
                   QLatin1Char('T') + digits(f.hour, 2) + QLatin1Char(':') + digits(f.minute, 2) +
                   QLatin1Char(':') + digits(f.second, 2) + QLatin1Char('.') + digits(f.millisecond, 3);
    if (f.microsecond != 0) text += digits(f.microsecond, 3);
    if (isUtc_) text += QLatin1Char('Z');
    return text;
}

}  // namespace vexo
