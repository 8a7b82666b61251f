#include "platform/time/date_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

using namespace std::chrono_literals;

namespace vexo {
namespace {

// Local times are read in the zone named by TZ; these tests run in Berlin (CET/CEST) or Moscow
// and put back what the process had.
class InZone : public ::testing::Test {
protected:
    virtual const char *zone() const { return "Europe/Berlin"; }
    void SetUp() override {
        if (const char *tz = std::getenv("TZ")) saved_ = tz;
        setenv("TZ", zone(), 1);
        tzset();
    }
    void TearDown() override {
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

struct IsoCase {
    const char *name;
    DateTime value;
    QString text;
};

void PrintTo(const IsoCase &c, std::ostream *out) {
    *out << c.name;
}

class IsoText : public InZone, public ::testing::WithParamInterface<IsoCase> {};

TEST_P(IsoText, ShowsTheTimeAsItIsHeld) {
    EXPECT_EQ(GetParam().value.toIso8601String(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, IsoText,
    ::testing::Values(
        IsoCase{"utc", DateTime::utc(2024, 1, 2, 3, 4, 5), "2024-01-02T03:04:05.000Z"},
        IsoCase{"utcWithMillis", DateTime::utc(2024, 1, 2, 3, 4, 5, 60), "2024-01-02T03:04:05.060Z"},
        IsoCase{"utcWithMicros", DateTime::utc(2024, 1, 2, 3, 4, 5, 0, 250), "2024-01-02T03:04:05.000250Z"},
        IsoCase{"localWinter", DateTime::fromMicrosecondsSinceEpoch(1'704'164'645'000'000),
                "2024-01-02T04:04:05.000"},
        IsoCase{"localSummer", DateTime::utc(2024, 7, 1, 12).toLocal(), "2024-07-01T14:00:00.000"},
        IsoCase{"beforeTheEpoch", DateTime::fromMicrosecondsSinceEpoch(-1, true),
                "1969-12-31T23:59:59.999999Z"},
        IsoCase{"yearZero", DateTime::utc(0, 3, 1), "0000-03-01T00:00:00.000Z"},
        IsoCase{"negativeYear", DateTime::utc(-1, 12, 31), "-0001-12-31T00:00:00.000Z"},
        IsoCase{"lastFourDigitYear", DateTime::utc(9999, 12, 31, 23, 59, 59, 999, 999),
                "9999-12-31T23:59:59.999999Z"},
        IsoCase{"fiveDigitYear", DateTime::utc(10000, 1, 1), "+010000-01-01T00:00:00.000Z"},
        IsoCase{"negativeFiveDigitYear", DateTime::utc(-10000, 1, 1), "-010000-01-01T00:00:00.000Z"},
        IsoCase{"latestInstant",
                DateTime::fromMicrosecondsSinceEpoch(DateTime::maxMicrosecondsSinceEpoch, true),
                "+275760-09-13T00:00:00.000Z"},
        IsoCase{"earliestInstant",
                DateTime::fromMicrosecondsSinceEpoch(-DateTime::maxMicrosecondsSinceEpoch, true),
                "-271821-04-20T00:00:00.000Z"}),
    [](const auto &info) { return std::string(info.param.name); });

struct LocalCase {
    const char *name;
    int year, month, day, hour, minute;
    QString utcText;
};

void PrintTo(const LocalCase &c, std::ostream *out) {
    *out << c.name;
}

class LocalFields : public InZone, public ::testing::WithParamInterface<LocalCase> {};

TEST_P(LocalFields, NameTheInstantTheZoneGives) {
    const LocalCase &c = GetParam();
    EXPECT_EQ(DateTime::local(c.year, c.month, c.day, c.hour, c.minute).toUtc().toIso8601String(), c.utcText);
}

INSTANTIATE_TEST_SUITE_P(
    Berlin, LocalFields,
    ::testing::Values(LocalCase{"leapDay", 2024, 2, 29, 12, 0, "2024-02-29T11:00:00.000Z"},
                      LocalCase{"dayAfterFebruaryInALeapYear", 2024, 2, 30, 0, 0, "2024-02-29T23:00:00.000Z"},
                      LocalCase{"dayAfterFebruaryInACommonYear", 2023, 2, 29, 0, 0,
                                "2023-02-28T23:00:00.000Z"},
                      LocalCase{"centuryWithoutLeapDay", 1900, 2, 29, 0, 0, "1900-02-28T23:00:00.000Z"},
                      LocalCase{"skippedHourMovesForward", 2024, 3, 31, 2, 30, "2024-03-31T01:30:00.000Z"},
                      LocalCase{"justBeforeTheSkip", 2024, 3, 31, 1, 59, "2024-03-31T00:59:00.000Z"},
                      LocalCase{"justAfterTheSkip", 2024, 3, 31, 3, 0, "2024-03-31T01:00:00.000Z"},
                      LocalCase{"repeatedHourIsTheEarlier", 2024, 10, 27, 2, 30, "2024-10-27T00:30:00.000Z"},
                      LocalCase{"afterTheRepeat", 2024, 10, 27, 3, 0, "2024-10-27T02:00:00.000Z"},
                      LocalCase{"monthRollsIntoTheNextYear", 2023, 13, 1, 0, 0, "2023-12-31T23:00:00.000Z"},
                      LocalCase{"minutesRollIntoTheNextHour", 2024, 1, 1, 0, 90, "2024-01-01T00:30:00.000Z"}),
    [](const auto &info) { return std::string(info.param.name); });

class InMoscow : public InZone {
protected:
    const char *zone() const override { return "Europe/Moscow"; }
};

TEST_F(InMoscow, FollowsTheZoneHistoryNotTodaysRule) {
    EXPECT_EQ(DateTime::local(2024, 6, 1, 12).timeZoneOffset(), 3h);
    EXPECT_EQ(DateTime::local(2013, 1, 1, 12).timeZoneOffset(), 4h);  // permanent summer time, 2011-2014
    // The hour skipped when summer time was last started, and the hour repeated when +4 became +3.
    EXPECT_EQ(DateTime::local(2011, 3, 27, 2, 30).toUtc().toIso8601String(), "2011-03-26T23:30:00.000Z");
    EXPECT_EQ(DateTime::local(2014, 10, 26, 1, 30).toUtc().toIso8601String(), "2014-10-25T21:30:00.000Z");
    EXPECT_EQ(DateTime::utc(2014, 10, 25, 22, 30).toLocal().toIso8601String(), "2014-10-26T01:30:00.000");
}

TEST_F(InZone, SkippedHourReadsBackAsTheHourAfter) {
    const DateTime skipped = DateTime::local(2024, 3, 31, 2, 30);
    EXPECT_EQ(skipped.hour(), 3);
    EXPECT_EQ(skipped.minute(), 30);
    EXPECT_EQ(skipped.timeZoneOffset(), 2h);
    EXPECT_EQ(skipped.toIso8601String(), "2024-03-31T03:30:00.000");
}

TEST_F(InZone, LeapDayFieldsAndWeekday) {
    const DateTime leap = DateTime::local(2024, 2, 29, 23, 30);
    EXPECT_EQ(leap.year(), 2024);
    EXPECT_EQ(leap.month(), 2);
    EXPECT_EQ(leap.day(), 29);
    EXPECT_EQ(leap.weekday(), 4);  // Thursday
    EXPECT_EQ(leap.toUtc().day(), 29);
    EXPECT_EQ(leap.add(1h).day(), 1);
}

TEST_F(InZone, QDateTimeRoundTripKeepsTheInstantAndTheReading) {
    const DateTime local = DateTime::local(2024, 7, 1, 9, 15, 0, 123, 456);
    const QDateTime q = local.toQDateTime();
    EXPECT_EQ(q.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(q.time().hour(), 9);
    EXPECT_EQ(DateTime::fromQDateTime(q), local.add(-456us));  // QDateTime holds milliseconds
    const DateTime utc = DateTime::fromQDateTime(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
    EXPECT_TRUE(utc.isUtc());
    EXPECT_EQ(utc.toIso8601String(), "2024-01-02T03:04:05.000Z");
    EXPECT_THROW(DateTime::fromQDateTime(QDateTime()), ArgumentError);
}

TEST(DateTimeValue, EqualityNeedsTheSameReadingWhileOrderLooksAtTheInstant) {
    const DateTime utc = DateTime::fromMicrosecondsSinceEpoch(5, true);
    EXPECT_NE(utc, utc.toLocal());
    EXPECT_TRUE((utc <=> utc.toLocal()) == 0);
    EXPECT_LT(utc, utc.add(1us).toLocal());
    EXPECT_EQ(utc.add(1s).difference(utc), 1s);
    EXPECT_EQ(utc.difference(utc.add(1s)), -1s);
    EXPECT_EQ(utc.microsecondsSinceEpoch(), 5);
    EXPECT_EQ(DateTime::fromMicrosecondsSinceEpoch(-1).millisecondsSinceEpoch(), -1);
    const DateTime latest = DateTime::fromMicrosecondsSinceEpoch(DateTime::maxMicrosecondsSinceEpoch);
    const DateTime earliest = DateTime::fromMicrosecondsSinceEpoch(-DateTime::maxMicrosecondsSinceEpoch);
    EXPECT_EQ(latest.difference(earliest), Duration::max());
    EXPECT_EQ(earliest.difference(latest), Duration::min());
}

TEST(DateTimeValue, RefusesInstantsOutsideItsRange) {
    const qint64 max = DateTime::maxMicrosecondsSinceEpoch;
    EXPECT_THROW(DateTime::fromMicrosecondsSinceEpoch(max + 1), RangeError);
    EXPECT_THROW(DateTime::fromMicrosecondsSinceEpoch(-max - 1), RangeError);
    EXPECT_THROW(DateTime::fromMicrosecondsSinceEpoch(max).add(1us), RangeError);
    EXPECT_THROW(DateTime::fromMicrosecondsSinceEpoch(max).add(Duration::max()), RangeError);
    EXPECT_THROW(DateTime::fromMicrosecondsSinceEpoch(-max).add(Duration::min()), RangeError);
    EXPECT_THROW(DateTime::fromQDateTime(QDateTime(QDate(300000, 1, 1), QTime(0, 0), Qt::UTC)), RangeError);
    try {
        DateTime::utc(275760, 9, 13, 0, 0, 0, 0, 1);
        FAIL();
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.toString(), "Invalid argument(s): (275760, 9, 13, 0, 0, 0, 0, 1)");
    }
    EXPECT_THROW(DateTime::local(2'000'000'000, 1, 1), ArgumentError);  // would overflow 64 bits
    constexpr int lowest = std::numeric_limits<int>::min();
    EXPECT_THROW(DateTime::utc(1970, lowest), ArgumentError);
    EXPECT_THROW(DateTime::local(1970, 1, lowest), ArgumentError);
    EXPECT_THROW(DateTime::utc(1970, 1, 1, 0, 0, 0, 0, std::numeric_limits<int>::max()).add(Duration::max()),
                 RangeError);
}

struct DurationCase {
    Duration duration;
    QString text;
};

void PrintTo(const DurationCase &c, std::ostream *out) {
    *out << c.text.toStdString();
}

class DurationText : public ::testing::TestWithParam<DurationCase> {};

TEST_P(DurationText, ShowsHoursMinutesSecondsAndMicroseconds) {
    EXPECT_EQ(durationText(GetParam().duration), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DurationText,
    ::testing::Values(DurationCase{0s, "0:00:00.000000"}, DurationCase{32s, "0:00:32.000000"},
                      DurationCase{35s, "0:00:35.000000"}, DurationCase{1us, "0:00:00.000001"},
                      DurationCase{-1500ms, "-0:00:01.500000"}, DurationCase{-1us, "-0:00:00.000001"},
                      DurationCase{-(1h + 2min + 3s), "-1:02:03.000000"},
                      DurationCase{100h + 59min + 59s + 999999us, "100:59:59.999999"},
                      DurationCase{Duration::max(), "2562047788:00:54.775807"},
                      DurationCase{Duration::min(), "-2562047788:00:54.775808"}));

}  // namespace
}  // namespace vexo
