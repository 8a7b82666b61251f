// The statistics and call-history pages' filter values: the interval of a date range in local
// days (across a clock change too), the normalised statistics period, and the initial data.
#include "vexo_client_contracts/operator/operator_filter_bridges.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

// The process's time zone for the life of the scope.
class TimeZone {
public:
    explicit TimeZone(const char *zone) {
        if (const char *tz = std::getenv("TZ")) saved_ = tz;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

using Range = ClientDateRangeFilterValue;

TEST(ToStatisticsInterval, RunsFromTheFirstLocalMidnightToTheOneAfterTheLastDay) {
    const TimeZone berlin("Europe/Berlin");
    struct Case {
        const char *name;
        Range range;
        DateTime start;
        Duration span;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"the spring change", Range(DateTime::local(2024, 3, 31, 15), DateTime::local(2024, 3, 31, 9)),
              DateTime::utc(2024, 3, 30, 23), 23h},
             {"the autumn change", Range(DateTime::local(2024, 10, 27), DateTime::local(2024, 10, 27)),
              DateTime::utc(2024, 10, 26, 22), 25h},
             {"a week over a month end", Range(DateTime::local(2024, 4, 25), DateTime::local(2024, 5, 1)),
              DateTime::utc(2024, 4, 24, 22), 7 * 24h},
         }) {
        SCOPED_TRACE(c.name);
        const OperatorStatisticsInterval interval = toStatisticsInterval(c.range);
        EXPECT_EQ(interval.start.toUtc(), c.start);
        EXPECT_EQ(interval.end.difference(interval.start), c.span);
    }
    EXPECT_THROW(toStatisticsInterval(Range(DateTime::local(2024, 3, 31))), ArgumentError);
    try {
        toStatisticsInterval(Range(DateTime::local(2024, 4, 2), DateTime::local(2024, 4, 1)));
        ADD_FAILURE() << "an end before the start was taken";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.message(), "End must not precede start.");
    }
}

TEST(NormalizeStatisticsRange, ClampsTheDaysAndHoldsTheRangeWithinTodayAndItsOwnEnd) {
    const TimeZone berlin("Europe/Berlin");
    const DateTime now = DateTime::local(2024, 5, 10, 14, 30);
    const auto day = [](int month, int dayOfMonth) { return DateTime::local(2024, month, dayOfMonth); };
    struct Case {
        const char *name;
        std::optional<Range> range;
        std::optional<int> days;
        DateTime start;
        DateTime end;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"no range, no days", std::nullopt, std::nullopt, day(5, 10), day(5, 10)},
             {"no range, 0 days", std::nullopt, 0, day(5, 10), day(5, 10)},
             {"no range, 7 days", std::nullopt, 7, day(5, 4), day(5, 10)},
             {"no range, 5000 days", std::nullopt, 5000, DateTime::local(2024, 5, 10 - 3649), day(5, 10)},
             {"an end in the future", Range(day(5, 1), day(6, 1)), 3, day(5, 1), day(5, 10)},
             {"a start after the end", Range(day(5, 8), day(5, 3)), std::nullopt, day(5, 3), day(5, 3)},
             {"only a start", Range(day(5, 2)), std::nullopt, day(5, 2), day(5, 2)},
             {"only an end", Range(std::nullopt, day(5, 6)), std::nullopt, day(5, 6), day(5, 6)},
             {"neither bound", Range(), 9, day(5, 10), day(5, 10)},
         }) {
        SCOPED_TRACE(c.name);
        const Range normalized = normalizeStatisticsRange(c.range, c.days, now);
        EXPECT_EQ(normalized.start(), c.start);
        EXPECT_EQ(normalized.end(), c.end);
    }
    // 3650 days inclusive of today.
    const Range longest = normalizeStatisticsRange(std::nullopt, 5000, now);
    EXPECT_EQ(toStatisticsInterval(longest).end.difference(toStatisticsInterval(longest).start) / 24h, 3650);
}

TEST(InitialOperatorCallHistoryFilterData, HoldsOnlyTheDateRangeFromTodayToToday) {
    const DateTime now = DateTime::local(2024, 5, 10, 23, 59);
    const ClientFilterData data = initialOperatorCallHistoryFilterData(now);
    EXPECT_EQ(data.fieldIds(), (QStringList{"dateRange"}));
    EXPECT_EQ(data.valueOf<ClientDateRangeFilterValue>(QStringLiteral("dateRange")),
              Range(DateTime::local(2024, 5, 10), DateTime::local(2024, 5, 10)));
}

}  // namespace
}  // namespace vexo
