// The outbound schedule values: times of day, calendar dates (checked against the standard
// library's calendar), weekdays, windows and schedules, with their orderings, texts and hashes.
#include "vexo_client_contracts/supervisor/supervisor_outbound_schedule.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using Time = SupervisorOutboundTimeOfDay;
using Date = SupervisorOutboundDate;
using Interval = SupervisorOutboundScheduleInterval;

template <class F>
QString argumentErrorOf(F make) {
    try {
        make();
    } catch (const ArgumentError &error) {
        return error.toString();
    }
    return QStringLiteral("<nothing thrown>");
}

QString expected(const char *message, std::optional<QString> name = {}, std::optional<QString> value = {}) {
    return ArgumentError(QString::fromUtf8(message), std::move(name), std::move(value)).toString();
}

TEST(SupervisorOutboundTimeOfDay, RefusesTimesOutsideTheDayAndAllowsTwentyFourOnlyAsItsEnd) {
    struct Case {
        int hours;
        int minutes;
        const char *error;  // nullptr: accepted
        const char *value;
    };
    for (const Case &c : std::initializer_list<Case>{
             {0, 0, nullptr, ""},
             {23, 59, nullptr, ""},
             {24, 0, nullptr, ""},
             {24, 1, "Only 24:00 is valid.", "24:1"},
             {24, 59, "Only 24:00 is valid.", "24:59"},
             {25, 3, "Invalid time.", "25:3"},
             {24, 60, "Invalid time.", "24:60"},
             {-1, 0, "Invalid time.", "-1:0"},
             {7, -5, "Invalid time.", "7:-5"},
         }) {
        SCOPED_TRACE(testing::Message() << c.hours << ":" << c.minutes);
        if (c.error == nullptr) {
            EXPECT_NO_THROW(Time(c.hours, c.minutes));
        } else {
            EXPECT_EQ(argumentErrorOf([&] { Time(c.hours, c.minutes); }),
                      expected(c.error, QStringLiteral("time"), QString::fromUtf8(c.value)));
        }
    }
}

TEST(SupervisorOutboundTimeOfDay, OrdersByMinutesSinceMidnightAndWritesTwoDigitsEach) {
    EXPECT_GT(Time(24, 0), Time(23, 59));
    EXPECT_LT(Time(9, 59), Time(10, 0));
    EXPECT_EQ(Time(7, 5).toString(), "07:05");
    EXPECT_EQ(Time(24, 0).toString(), "24:00");
    EXPECT_EQ(Time(10, 30), Time(10, 30));
    EXPECT_EQ(qHash(Time(10, 30)), qHash(Time(10, 30)));
}

TEST(SupervisorOutboundDate, EveryDayOfTheYearsOneToNineThousandNineHundredNinetyNineMatchesTheCalendar) {
    // Every candidate day 1-31 of every month: the standard calendar says which exist.
    int accepted = 0;
    for (int year = 1; year <= 9999; ++year) {
        for (unsigned month = 1; month <= 12; ++month) {
            for (unsigned day = 1; day <= 31; ++day) {
                const bool exists =
                    std::chrono::year_month_day(std::chrono::year(year), std::chrono::month(month),
                                                std::chrono::day(day))
                        .ok();
                bool built = true;
                try {
                    Date(year, int(month), int(day));
                } catch (const ArgumentError &) {
                    built = false;
                }
                if (built != exists) {
                    ADD_FAILURE() << year << "-" << month << "-" << day
                                  << (exists ? " refused" : " accepted");
                    return;
                }
                accepted += built ? 1 : 0;
            }
        }
    }
    // 3,652,059 days in the proleptic Gregorian years 1-9999.
    EXPECT_EQ(accepted, 3'652'059);
}

TEST(SupervisorOutboundDate, RefusesTheYearsOutsideOneToNineThousandNineHundredNinetyNineAndBadMonths) {
    EXPECT_EQ(argumentErrorOf([] { Date(0, 1, 1); }),
              expected("Invalid date.", QStringLiteral("date"), "0-1-1"));
    EXPECT_EQ(argumentErrorOf([] { Date(10000, 1, 1); }),
              expected("Invalid date.", QStringLiteral("date"), "10000-1-1"));
    EXPECT_EQ(argumentErrorOf([] { Date(2024, 13, 1); }),
              expected("Invalid date.", QStringLiteral("date"), "2024-13-1"));
    EXPECT_EQ(argumentErrorOf([] { Date(2024, 0, 5); }),
              expected("Invalid date.", QStringLiteral("date"), "2024-0-5"));
    EXPECT_EQ(argumentErrorOf([] { Date(2100, 2, 29); }),
              expected("Invalid date.", QStringLiteral("date"), "2100-2-29"));
    EXPECT_NO_THROW(Date(2000, 2, 29));
    EXPECT_NO_THROW(Date(2024, 2, 29));
}

TEST(SupervisorOutboundDate, OrdersByYearMonthAndDayAndWritesPaddedFields) {
    EXPECT_EQ(Date(1, 2, 3).toString(), "0001-02-03");
    EXPECT_EQ(Date(2024, 12, 31).toString(), "2024-12-31");
    EXPECT_LT(Date(2023, 12, 31), Date(2024, 1, 1));
    EXPECT_LT(Date(2024, 1, 31), Date(2024, 2, 1));
    EXPECT_EQ(Date(2024, 2, 29), Date(2024, 2, 29));
    EXPECT_EQ(qHash(Date(2024, 2, 29)), qHash(Date(2024, 2, 29)));
}

TEST(SupervisorOutboundDate, FromDateTimeTakesTheCalendarFieldsTheValueIsReadIn) {
    // 23:30 UTC on 31 December is already 1 January in UTC+3.
    const DateTime late = DateTime::utc(2024, 12, 31, 23, 30);
    EXPECT_EQ(Date::fromDateTime(late), Date(2024, 12, 31));
    const DateTime local = late.toLocal();
    EXPECT_EQ(Date::fromDateTime(local), Date(local.year(), local.month(), local.day()));
    EXPECT_EQ(Date::fromDateTime(std::nullopt), std::nullopt);
}

TEST(SupervisorOutboundScheduleInterval, NeedsAStartBeforeItsEndOnTheSameDayAndOneDay) {
    const SupervisorOutboundWeekdays monday{.monday = true};
    const QString startAfterEnd = expected("Schedule start must be before end in the same day.");
    EXPECT_NO_THROW(Interval(Time(22, 0), Time(24, 0), monday));
    EXPECT_EQ(argumentErrorOf([&] { Interval(Time(24, 0), Time(24, 0), monday); }), startAfterEnd);
    EXPECT_EQ(argumentErrorOf([&] { Interval(Time(10, 0), Time(10, 0), monday); }), startAfterEnd);
    EXPECT_EQ(argumentErrorOf([&] { Interval(Time(11, 0), Time(10, 0), monday); }), startAfterEnd);
    EXPECT_EQ(argumentErrorOf([] { Interval(Time(9, 0), Time(18, 0), {}); }),
              expected("Select at least one day.", QStringLiteral("days")));
    // The start rule is reported before the days rule.
    EXPECT_EQ(argumentErrorOf([] { Interval(Time(10, 0), Time(9, 0), {}); }), startAfterEnd);
    const Interval holidays(Time(9, 0), Time(18, 0), {.holiday = true});
    EXPECT_TRUE(holidays.days().holiday);
}

TEST(SupervisorOutboundScheduler, RefusesAnEndDateBeforeTheStartAndComparesWindowsInOrder) {
    const Interval morning(Time(9, 0), Time(12, 0), {.monday = true, .friday = true});
    const Interval evening(Time(18, 0), Time(22, 0), {.saturday = true});
    EXPECT_EQ(argumentErrorOf([] { SupervisorOutboundScheduler(Date(2024, 5, 2), Date(2024, 5, 1), {}); }),
              expected("Schedule end date must not precede start date."));
    EXPECT_NO_THROW(SupervisorOutboundScheduler(Date(2024, 5, 1), Date(2024, 5, 1), {}));
    EXPECT_NO_THROW(SupervisorOutboundScheduler(std::nullopt, std::nullopt, {}));
    EXPECT_NO_THROW(SupervisorOutboundScheduler(std::nullopt, Date(1, 1, 1), {}));

    const SupervisorOutboundScheduler schedule(Date(2024, 5, 1), std::nullopt, {morning, evening});
    const SupervisorOutboundScheduler same(Date(2024, 5, 1), std::nullopt, {morning, evening});
    EXPECT_EQ(schedule, same);
    EXPECT_EQ(qHash(schedule), qHash(same));
    EXPECT_NE(schedule, SupervisorOutboundScheduler(Date(2024, 5, 1), std::nullopt, {evening, morning}));
    EXPECT_NE(schedule, SupervisorOutboundScheduler(std::nullopt, Date(2024, 5, 1), {morning, evening}));
    EXPECT_NE(qHash(schedule),
              qHash(SupervisorOutboundScheduler(std::nullopt, Date(2024, 5, 1), {morning, evening})));
}

}  // namespace
}  // namespace vexo
