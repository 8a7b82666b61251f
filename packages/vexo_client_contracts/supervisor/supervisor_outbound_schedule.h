#pragma once

// The calling schedule of an outbound campaign: a validity period of calendar dates and weekly
// time windows.
//   - SupervisorOutboundTimeOfDay: hours 0-24 and minutes 0-59, 24 only as 24:00 (the end of the
//     day); ordered by minutes since midnight; text "07:05".
//   - SupervisorOutboundDate: a Gregorian date of the years 1-9999 without time zone; ordered by
//     year, month and day; text "0001-02-03"; fromDateTime takes a date-time's own calendar fields.
//   - SupervisorOutboundWeekdays: Monday to Sunday and the public holidays.
//   - SupervisorOutboundScheduleInterval: one window inside one day, start strictly before end,
//     on at least one day (the holiday flag counts).
//   - SupervisorOutboundScheduler: optional start and end dates (the end not before the start) and
//     the windows in their given order; windows may overlap here, the editor refuses that.
//
//     SupervisorOutboundScheduleInterval window(SupervisorOutboundTimeOfDay(22, 0),
//                                               SupervisorOutboundTimeOfDay(24, 0), {.holiday = true});
//     SupervisorOutboundTimeOfDay(24, 1);   // ArgumentError (time): Only 24:00 is valid.
//
// All compare by value and hash alike when equal (qHash). A rule broken at construction is an
// ArgumentError. Values are immutable and may be copied to any thread.

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <compare>
#include <optional>

#include "platform/time/date_time.h"

namespace vexo {

class SupervisorOutboundTimeOfDay {
public:
    // ArgumentError("Invalid time.", "time", "<h>:<m>") outside 0-24 and 0-59, and
    // ArgumentError("Only 24:00 is valid.", "time", "24:<m>") for 24 with minutes.
    SupervisorOutboundTimeOfDay(int hours, int minutes);

    int hours() const { return hours_; }
    int minutes() const { return minutes_; }
    int minutesSinceMidnight() const { return hours_ * 60 + minutes_; }
    bool isEndOfDay() const { return hours_ == 24; }

    // "07:05"
    QString toString() const;

    friend bool operator==(const SupervisorOutboundTimeOfDay &,
                           const SupervisorOutboundTimeOfDay &) = default;
    friend std::strong_ordering operator<=>(const SupervisorOutboundTimeOfDay &left,
                                            const SupervisorOutboundTimeOfDay &right) {
        return left.minutesSinceMidnight() <=> right.minutesSinceMidnight();
    }

private:
    int hours_;
    int minutes_;
};

size_t qHash(const SupervisorOutboundTimeOfDay &time, size_t seed = 0);

class SupervisorOutboundDate {
public:
    // ArgumentError("Invalid date.", "date", "<y>-<m>-<d>") for a day that the Gregorian calendar
    // of the years 1-9999 does not have.
    SupervisorOutboundDate(int year, int month, int day);

    // The date of the value's own calendar fields (local or UTC, as it is read); none for none.
    static std::optional<SupervisorOutboundDate> fromDateTime(const std::optional<DateTime> &dateTime);

    int year() const { return year_; }
    int month() const { return month_; }
    int day() const { return day_; }
    // year * 10000 + month * 100 + day, the key the dates order by.
    int orderKey() const { return year_ * 10000 + month_ * 100 + day_; }

    // "0001-02-03"
    QString toString() const;

    friend bool operator==(const SupervisorOutboundDate &, const SupervisorOutboundDate &) = default;
    friend std::strong_ordering operator<=>(const SupervisorOutboundDate &left,
                                            const SupervisorOutboundDate &right) {
        return left.orderKey() <=> right.orderKey();
    }

private:
    int year_;
    int month_;
    int day_;
};

size_t qHash(const SupervisorOutboundDate &date, size_t seed = 0);

struct SupervisorOutboundWeekdays {
    bool monday = false;
    bool tuesday = false;
    bool wednesday = false;
    bool thursday = false;
    bool friday = false;
    bool saturday = false;
    bool sunday = false;
    // Public holidays, whatever day of the week they fall on.
    bool holiday = false;

    bool any() const {
        return monday || tuesday || wednesday || thursday || friday || saturday || sunday || holiday;
    }

    friend bool operator==(const SupervisorOutboundWeekdays &, const SupervisorOutboundWeekdays &) = default;
};

size_t qHash(const SupervisorOutboundWeekdays &days, size_t seed = 0);

class SupervisorOutboundScheduleInterval {
public:
    // ArgumentError("Schedule start must be before end in the same day.") (no name) for a start of
    // 24:00 or one not before the end, then ArgumentError("Select at least one day.", "days").
    SupervisorOutboundScheduleInterval(SupervisorOutboundTimeOfDay start, SupervisorOutboundTimeOfDay end,
                                       SupervisorOutboundWeekdays days);

    const SupervisorOutboundTimeOfDay &start() const { return start_; }
    const SupervisorOutboundTimeOfDay &end() const { return end_; }
    const SupervisorOutboundWeekdays &days() const { return days_; }

    friend bool operator==(const SupervisorOutboundScheduleInterval &,
                           const SupervisorOutboundScheduleInterval &) = default;

private:
    SupervisorOutboundTimeOfDay start_;
    SupervisorOutboundTimeOfDay end_;
    SupervisorOutboundWeekdays days_;
};

size_t qHash(const SupervisorOutboundScheduleInterval &interval, size_t seed = 0);

class SupervisorOutboundScheduler {
public:
    // ArgumentError("Schedule end date must not precede start date.") (no name) when both dates
    // are given and the end is the earlier.
    SupervisorOutboundScheduler(std::optional<SupervisorOutboundDate> startDate,
                                std::optional<SupervisorOutboundDate> endDate,
                                QList<SupervisorOutboundScheduleInterval> intervals);

    const std::optional<SupervisorOutboundDate> &startDate() const { return startDate_; }
    const std::optional<SupervisorOutboundDate> &endDate() const { return endDate_; }
    const QList<SupervisorOutboundScheduleInterval> &intervals() const { return intervals_; }

    friend bool operator==(const SupervisorOutboundScheduler &,
                           const SupervisorOutboundScheduler &) = default;

private:
    std::optional<SupervisorOutboundDate> startDate_;
    std::optional<SupervisorOutboundDate> endDate_;
    QList<SupervisorOutboundScheduleInterval> intervals_;
};

// Both dates with the windows in order: reordered windows hash apart.
size_t qHash(const SupervisorOutboundScheduler &scheduler, size_t seed = 0);

// The schedule of one campaign as loaded: none when the server sent none.
class SupervisorOutboundSchedulerSnapshot {
public:
    // Trims the campaign id ("outboundId", "Must not be empty.").
    SupervisorOutboundSchedulerSnapshot(QString outboundId,
                                        std::optional<SupervisorOutboundScheduler> scheduler);

    const QString &outboundId() const { return outboundId_; }
    const std::optional<SupervisorOutboundScheduler> &scheduler() const { return scheduler_; }

private:
    QString outboundId_;
    std::optional<SupervisorOutboundScheduler> scheduler_;
};

class SupervisorOutboundSaveSchedulerRequest {
public:
    // Trims the campaign id ("outboundId", "Must not be empty.").
    SupervisorOutboundSaveSchedulerRequest(QString outboundId, SupervisorOutboundScheduler scheduler);

    const QString &outboundId() const { return outboundId_; }
    const SupervisorOutboundScheduler &scheduler() const { return scheduler_; }

private:
    QString outboundId_;
    SupervisorOutboundScheduler scheduler_;
};

}  // namespace vexo
