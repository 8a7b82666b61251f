#include "vexo_client_contracts/supervisor/supervisor_outbound_schedule.h"

#include "platform/errors/errors.h"
#include "vexo_client_contracts/supervisor/supervisor_outbound_id.h"

namespace vexo {

namespace {

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

QString padded(int value, int width) {
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

}  // namespace

SupervisorOutboundTimeOfDay::SupervisorOutboundTimeOfDay(int hours, int minutes)
    : hours_(hours), minutes_(minutes) {
    const auto value = [&] { return QString::number(hours) + u':' + QString::number(minutes); };
    if (hours < 0 || hours > 24 || minutes < 0 || minutes > 59) {
        throw ArgumentError(QStringLiteral("Invalid time."), QStringLiteral("time"), value());
    }
    if (hours == 24 && minutes != 0) {
        throw ArgumentError(QStringLiteral("Only 24:00 is valid."), QStringLiteral("time"), value());
    }
}

QString SupervisorOutboundTimeOfDay::toString() const {
    return padded(hours_, 2) + u':' + padded(minutes_, 2);
}

size_t qHash(const SupervisorOutboundTimeOfDay &time, size_t seed) {
    return qHashMulti(seed, time.hours(), time.minutes());
}

SupervisorOutboundDate::SupervisorOutboundDate(int year, int month, int day)
    : year_(year), month_(month), day_(day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) {
        throw ArgumentError(
            QStringLiteral("Invalid date."), QStringLiteral("date"),
            QString::number(year) + u'-' + QString::number(month) + u'-' + QString::number(day));
    }
}

std::optional<SupervisorOutboundDate> SupervisorOutboundDate::fromDateTime(
    const std::optional<DateTime> &dateTime) {
    if (!dateTime) return std::nullopt;
    return SupervisorOutboundDate(dateTime->year(), dateTime->month(), dateTime->day());
}

QString SupervisorOutboundDate::toString() const {
    return padded(year_, 4) + u'-' + padded(month_, 2) + u'-' + padded(day_, 2);
}

size_t qHash(const SupervisorOutboundDate &date, size_t seed) {
    return qHashMulti(seed, date.year(), date.month(), date.day());
}

size_t qHash(const SupervisorOutboundWeekdays &days, size_t seed) {
    return qHashMulti(seed, days.monday, days.tuesday, days.wednesday, days.thursday, days.friday,
                      days.saturday, days.sunday, days.holiday);
}

SupervisorOutboundScheduleInterval::SupervisorOutboundScheduleInterval(SupervisorOutboundTimeOfDay start,
                                                                       SupervisorOutboundTimeOfDay end,
                                                                       SupervisorOutboundWeekdays days)
    : start_(start), end_(end), days_(days) {
    if (start.isEndOfDay() || !(start < end)) {
        throw ArgumentError(QStringLiteral("Schedule start must be before end in the same day."));
    }
    if (!days.any()) throw ArgumentError(QStringLiteral("Select at least one day."), QStringLiteral("days"));
}

size_t qHash(const SupervisorOutboundScheduleInterval &interval, size_t seed) {
    return qHashMulti(seed, interval.start(), interval.end(), interval.days());
}

SupervisorOutboundScheduler::SupervisorOutboundScheduler(std::optional<SupervisorOutboundDate> startDate,
                                                         std::optional<SupervisorOutboundDate> endDate,
                                                         QList<SupervisorOutboundScheduleInterval> intervals)
    : startDate_(startDate), endDate_(endDate), intervals_(std::move(intervals)) {
    if (startDate && endDate && *endDate < *startDate) {
        throw ArgumentError(QStringLiteral("Schedule end date must not precede start date."));
    }
}

size_t qHash(const SupervisorOutboundScheduler &scheduler, size_t seed) {
    // An absent date hashes apart from every real one: the presence goes in with the value.
    const auto dateHash = [](const std::optional<SupervisorOutboundDate> &date) {
        return date ? qHashMulti(1, *date) : size_t(0);
    };
    return qHashMulti(seed, dateHash(scheduler.startDate()), dateHash(scheduler.endDate()),
                      qHashRange(scheduler.intervals().cbegin(), scheduler.intervals().cend()));
}

SupervisorOutboundSchedulerSnapshot::SupervisorOutboundSchedulerSnapshot(
    QString outboundId, std::optional<SupervisorOutboundScheduler> scheduler)
    : outboundId_(requireOutboundText(outboundId, QStringLiteral("outboundId"))),
      scheduler_(std::move(scheduler)) {}

SupervisorOutboundSaveSchedulerRequest::SupervisorOutboundSaveSchedulerRequest(
    QString outboundId, SupervisorOutboundScheduler scheduler)
    : outboundId_(requireOutboundText(outboundId, QStringLiteral("outboundId"))),
      scheduler_(std::move(scheduler)) {}

}  // namespace vexo
