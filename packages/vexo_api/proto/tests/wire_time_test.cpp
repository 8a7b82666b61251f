#include "vexo_api/proto/wire_time.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/errors/errors.h"

namespace vexo::api {
namespace {

google::protobuf::Timestamp timestamp(qint64 seconds, qint32 nanos) {
    google::protobuf::Timestamp t;
    t.set_seconds(seconds);
    t.set_nanos(nanos);
    return t;
}

google::protobuf::Duration duration(qint64 seconds, qint32 nanos) {
    google::protobuf::Duration d;
    d.set_seconds(seconds);
    d.set_nanos(nanos);
    return d;
}

constexpr qint64 maxMicros = DateTime::maxMicrosecondsSinceEpoch;
constexpr qint64 maxSeconds = maxMicros / 1'000'000;  // 8.64e12: the range holds whole seconds
constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
constexpr qint64 int64Min = std::numeric_limits<qint64>::min();

struct ReadCase {
    const char *name;
    qint64 seconds;
    qint32 nanos;
    std::optional<qint64> micros;  // nothing: the reading fails
};

TEST(TimestampToDateTime, ReadsMicrosecondsInUtcWithinTheRange) {
    for (const ReadCase &c : std::initializer_list<ReadCase>{
             {"epoch", 0, 0, 0},
             {"999 ns is 0 us", 0, 999, 0},
             {"1000 ns is 1 us", 0, 1000, 1},
             {"half a second before the epoch", -1, 500'000'000, -500'000},
             {"2024-01-02T03:04:05Z", 1'704'164'645, 0, 1'704'164'645'000'000},
             {"last second of the range", maxSeconds, 0, maxMicros},
             {"first second of the range", -maxSeconds, 0, -maxMicros},
             {"nanos past the upper bound", maxSeconds, 1000, std::nullopt},
             {"nanos past the lower bound", -maxSeconds, -1000, std::nullopt},
             {"a second past the upper bound", maxSeconds + 1, 0, std::nullopt},
             {"a second past the lower bound", -maxSeconds - 1, 0, std::nullopt},
             {"largest seconds", int64Max, 999'999'999, std::nullopt},
             {"smallest seconds", int64Min, -999'999'999, std::nullopt},
         }) {
        SCOPED_TRACE(c.name);
        if (c.micros) {
            const DateTime read = timestampToDateTime(timestamp(c.seconds, c.nanos));
            EXPECT_EQ(read.microsecondsSinceEpoch(), *c.micros);
            EXPECT_TRUE(read.isUtc());
        } else {
            EXPECT_THROW(timestampToDateTime(timestamp(c.seconds, c.nanos)), FormatError);
        }
    }
}

TEST(ProtoDurationToDuration, ReadsMicrosecondsWithin64Bits) {
    const qint64 limitSeconds = int64Max / 1'000'000;  // 9,223,372,036,854
    for (const ReadCase &c : std::initializer_list<ReadCase>{
             {"zero", 0, 0, 0},
             {"999 ns is 0 us", 0, 999, 0},
             {"-999 ns is 0 us", 0, -999, 0},
             {"1.5 s", 1, 500'000'000, 1'500'000},
             {"-1.5 s", -1, -500'000'000, -1'500'000},
             {"largest whole seconds", limitSeconds, 0, limitSeconds * 1'000'000},
             {"largest value", limitSeconds, 775'807'000, int64Max},
             {"smallest whole seconds", -limitSeconds, 0, -limitSeconds * 1'000'000},
             {"smallest value", -limitSeconds, -775'808'000, int64Min},
             {"one microsecond past the largest", limitSeconds, 775'808'000, std::nullopt},
             {"one microsecond past the smallest", -limitSeconds, -775'809'000, std::nullopt},
             {"a second past the largest", limitSeconds + 1, 0, std::nullopt},
             {"a second past the smallest", -limitSeconds - 1, 0, std::nullopt},
             {"largest seconds", int64Max, 0, std::nullopt},
             {"smallest seconds", int64Min, 0, std::nullopt},
         }) {
        SCOPED_TRACE(c.name);
        if (c.micros) {
            EXPECT_EQ(protoDurationToDuration(duration(c.seconds, c.nanos)).count(), *c.micros);
        } else {
            EXPECT_THROW(protoDurationToDuration(duration(c.seconds, c.nanos)), FormatError);
        }
    }
}

TEST(DateTimeToTimestamp, FloorsToWholeSecondsWithNonNegativeNanos) {
    struct Case {
        qint64 micros;
        qint64 seconds;
        qint32 nanos;
    };
    for (const Case &c : std::initializer_list<Case>{{0, 0, 0},
                                                     {1, 0, 1000},
                                                     {-1, -1, 999'999'000},
                                                     {-1'500'000, -2, 500'000'000},
                                                     {-500'000, -1, 500'000'000},
                                                     {1'704'164'645'123'456, 1'704'164'645, 123'456'000},
                                                     {maxMicros, maxSeconds, 0},
                                                     {-maxMicros, -maxSeconds, 0}}) {
        SCOPED_TRACE(c.micros);
        const auto t = dateTimeToTimestamp(DateTime::fromMicrosecondsSinceEpoch(c.micros, false));
        EXPECT_EQ(t.seconds(), c.seconds);
        EXPECT_EQ(t.nanos(), c.nanos);
        EXPECT_EQ(timestampToDateTime(t).microsecondsSinceEpoch(), c.micros);
    }
}

TEST(DurationToProtoDuration, TruncatesTowardZeroWithTheSameSign) {
    struct Case {
        qint64 micros;
        qint64 seconds;
        qint32 nanos;
    };
    for (const Case &c : std::initializer_list<Case>{{0, 0, 0},
                                                     {1, 0, 1000},
                                                     {-1, 0, -1000},
                                                     {1'500'000, 1, 500'000'000},
                                                     {-1'500'000, -1, -500'000'000},
                                                     {int64Max, 9'223'372'036'854, 775'807'000},
                                                     {int64Min, -9'223'372'036'854, -775'808'000}}) {
        SCOPED_TRACE(c.micros);
        const auto d = durationToProtoDuration(Duration(c.micros));
        EXPECT_EQ(d.seconds(), c.seconds);
        EXPECT_EQ(d.nanos(), c.nanos);
        EXPECT_EQ(protoDurationToDuration(d).count(), c.micros);
    }
}

TEST(PresentTimes, AbsentIsNoTimeNotTheEpoch) {
    EXPECT_EQ(presentTimestamp(false, timestamp(0, 0)), std::nullopt);
    EXPECT_EQ(presentTimestamp(true, timestamp(0, 0)), DateTime::fromMicrosecondsSinceEpoch(0, true));
    EXPECT_EQ(presentDuration(false, duration(5, 0)), std::nullopt);
    EXPECT_EQ(presentDuration(true, duration(0, 0)), Duration(0));
}

TEST(WireDate, ReadsAndWritesYearMonthAndDay) {
    google::type::Date date;
    date.set_year(2026);
    date.set_month(12);
    date.set_day(27);
    EXPECT_EQ(readDate(date), (WireDate{2026, 12, 27}));
    EXPECT_EQ(writeDate({2026, 12, 27}).SerializeAsString(), date.SerializeAsString());
    EXPECT_EQ(readDate(google::type::Date()), (WireDate{0, 0, 0}));
}

}  // namespace
}  // namespace vexo::api
