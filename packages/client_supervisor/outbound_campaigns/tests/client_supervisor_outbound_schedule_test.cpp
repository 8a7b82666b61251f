#include "client_supervisor/outbound_campaigns/client_supervisor_outbound_schedule.h"

#include <gtest/gtest.h>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using Day = ClientSupervisorOutboundScheduleDay;
using Interval = ClientSupervisorOutboundScheduleIntervalDraft;
using Draft = ClientSupervisorOutboundScheduleDraft;

const QString timeOrder = QStringLiteral("Время начала должно быть раньше времени окончания.");
const QString noDays = QStringLiteral("Выберите минимум один день.");
const QString overlap = QStringLiteral("Интервалы одного дня не должны пересекаться.");
const QString dateOrder = QStringLiteral("Дата окончания не может быть раньше даты начала.");

const QSet<Day> everyDay{Day::monday, Day::tuesday,  Day::wednesday, Day::thursday,
                         Day::friday, Day::saturday, Day::sunday,    Day::holiday};

Interval window(const char *id, int start, int end, QSet<Day> days = {Day::monday}) {
    return Interval(QString::fromLatin1(id), start, end, std::move(days));
}

QList<ClientSupervisorOutboundScheduleIssue> issuesOf(QList<Interval> intervals,
                                                      std::optional<DateTime> start = {},
                                                      std::optional<DateTime> end = {}) {
    return Draft(start, end, std::move(intervals)).validate().issues();
}

TEST(OutboundScheduleDay, KindsKeepTheirOrderAndLabels) {
    QStringList full;
    QStringList shortLabels;
    for (const Day day : clientSupervisorOutboundScheduleDays) {
        full.append(clientSupervisorOutboundScheduleDayLabel(day));
        shortLabels.append(clientSupervisorOutboundScheduleDayShortLabel(day));
    }
    EXPECT_EQ(full, (QStringList{"Понедельник", "Вторник", "Среда", "Четверг", "Пятница", "Суббота",
                                 "Воскресенье", "Праздничный день"}));
    EXPECT_EQ(shortLabels, (QStringList{"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс", "Пр"}));
}

TEST(OutboundScheduleInterval, IdIsTrimmedAndABlankOneIsRefused) {
    EXPECT_EQ(window("  a-1 ", 0, 60).id(), QStringLiteral("a-1"));
    try {
        window("   ", 0, 60);
        FAIL() << "a blank id was accepted";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.name(), QStringLiteral("id"));
        EXPECT_EQ(error.message(), QStringLiteral("Must not be empty."));
    }
    const Interval moved = window("a", 60, 120).copyWith(QSet<Day>{Day::holiday}, 0);
    EXPECT_EQ(moved, window("a", 0, 120, {Day::holiday}));
}

TEST(OutboundScheduleValidation, TimesOfOneInterval) {
    struct Row {
        const char *name;
        int start;
        int end;
        bool valid;
    };
    const Row rows[] = {
        {"whole day", 0, 1440, true},           {"last minute", 1439, 1440, true},
        {"empty 09:00-09:00", 540, 540, false}, {"end of 00:00", 600, 0, false},
        {"end before start", 720, 600, false},  {"start of 24:00", 1440, 1440, false},
        {"negative start", -1, 60, false},      {"end past 24:00", 60, 1441, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto issues = issuesOf({window("a", row.start, row.end, everyDay)});
        if (row.valid) {
            EXPECT_TRUE(issues.isEmpty());
        } else {
            ASSERT_EQ(issues.size(), 1);
            EXPECT_EQ(issues[0],
                      (ClientSupervisorOutboundScheduleIssue{.message = timeOrder, .intervalId = "a"}));
        }
    }
}

TEST(OutboundScheduleValidation, OverlapsAreFoundBetweenSortedNeighboursOfOneDay) {
    struct Row {
        const char *name;
        QList<Interval> intervals;
        QList<ClientSupervisorOutboundScheduleIssue> issues;
    };
    const QList<Row> rows{
        {"touching", {window("a", 540, 720), window("b", 720, 1080)}, {}},
        {"overlapping by half an hour",
         {window("a", 540, 750), window("b", 720, 1080)},
         {{.message = overlap, .intervalId = "b", .otherIntervalId = "a", .day = Day::monday}}},
        {"later one listed first",
         {window("b", 720, 1080), window("a", 540, 750)},
         {{.message = overlap, .intervalId = "b", .otherIntervalId = "a", .day = Day::monday}}},
        {"same times on other days",
         {window("a", 540, 720, {Day::monday}), window("b", 540, 720, {Day::tuesday})},
         {}},
        {"holidays on their own",
         {window("a", 540, 720, {Day::holiday, Day::friday}), window("b", 600, 660, {Day::holiday})},
         {{.message = overlap, .intervalId = "b", .otherIntervalId = "a", .day = Day::holiday}}},
        {"only neighbours compared",
         {window("long", 0, 600), window("early", 60, 120), window("late", 180, 240)},
         {{.message = overlap, .intervalId = "early", .otherIntervalId = "long", .day = Day::monday}}},
        {"an invalid interval takes no part",
         {window("a", 540, 720), window("bad", 700, 600)},
         {{.message = timeOrder, .intervalId = "bad"}}},
        {"one issue per day, Monday first",
         {window("a", 0, 120, {Day::sunday, Day::monday}), window("b", 60, 180, {Day::sunday, Day::monday})},
         {{.message = overlap, .intervalId = "b", .otherIntervalId = "a", .day = Day::monday},
          {.message = overlap, .intervalId = "b", .otherIntervalId = "a", .day = Day::sunday}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(issuesOf(row.intervals), row.issues);
    }
}

TEST(OutboundScheduleValidation, IssuesComeDatesFirstThenIntervalsInListOrder) {
    const auto issues = issuesOf({window("a", 0, 60), window("b", 600, 300, {})}, DateTime::local(2026, 3, 2),
                                 DateTime::local(2026, 3, 1, 23, 59));
    ASSERT_EQ(issues.size(), 3);
    EXPECT_EQ(issues[0], ClientSupervisorOutboundScheduleIssue{.message = dateOrder});
    EXPECT_EQ(issues[1], (ClientSupervisorOutboundScheduleIssue{.message = noDays, .intervalId = "b"}));
    EXPECT_EQ(issues[2], (ClientSupervisorOutboundScheduleIssue{.message = timeOrder, .intervalId = "b"}));
    EXPECT_EQ(Draft(std::nullopt, std::nullopt, {window("b", 600, 300, {})}).validate().firstMessage(),
              noDays);

    // The same day at both ends is a valid period, whatever the times of day were.
    EXPECT_TRUE(issuesOf({}, DateTime::local(2026, 3, 1, 18), DateTime::local(2026, 3, 1, 6)).isEmpty());
    EXPECT_FALSE(Draft().validate().firstMessage());
}

TEST(OutboundScheduleDraft, DatesAreLocalMidnightsComparedByCalendarDay) {
    const Draft evening(DateTime::local(2026, 3, 29, 23, 30), DateTime::utc(2026, 10, 25, 1, 15));
    EXPECT_EQ(evening.startDate(), DateTime::local(2026, 3, 29));
    EXPECT_FALSE(evening.startDate()->isUtc());
    EXPECT_EQ(evening.endDate(), DateTime::local(2026, 10, 25));
    EXPECT_EQ(evening, Draft(DateTime::local(2026, 3, 29, 8), DateTime::local(2026, 10, 25, 22)));
    EXPECT_NE(evening, Draft(DateTime::local(2026, 3, 28), DateTime::local(2026, 10, 25)));
    EXPECT_NE(evening, Draft(DateTime::local(2026, 3, 29)));
}

TEST(OutboundScheduleDraft, CopyWithKeepsClearsOrReplaces) {
    const Draft base(DateTime::local(2026, 1, 10), DateTime::local(2026, 2, 10), {window("a", 0, 60)});
    EXPECT_EQ(base.copyWith({}), base);
    const Draft moved = base.copyWith({.startDate = DateTime::local(2026, 1, 12)});
    EXPECT_EQ(moved.startDate(), DateTime::local(2026, 1, 12));
    EXPECT_EQ(moved.endDate(), base.endDate());
    const Draft open = base.copyWith({.startDate = DateTime::local(2026, 1, 12), .clearStartDate = true});
    EXPECT_FALSE(open.startDate());
    EXPECT_EQ(open.endDate(), base.endDate());
    EXPECT_FALSE(base.copyWith({.clearEndDate = true}).endDate());
    EXPECT_TRUE(base.copyWith({.intervals = QList<Interval>{}}).intervals().isEmpty());
}

TEST(OutboundScheduleDraft, WithIntervalReplacesInPlaceOrAppends) {
    const Draft base(std::nullopt, std::nullopt,
                     {window("a", 0, 60), window("b", 60, 120), window("c", 120, 180)});
    const Draft replaced = base.withInterval(window("b", 600, 660, {Day::friday}));
    EXPECT_EQ(replaced.intervals(), (QList<Interval>{window("a", 0, 60), window("b", 600, 660, {Day::friday}),
                                                     window("c", 120, 180)}));
    const Draft appended = base.withInterval(window("d", 0, 30));
    ASSERT_EQ(appended.intervals().size(), 4);
    EXPECT_EQ(appended.intervals().last().id(), QStringLiteral("d"));
    EXPECT_EQ(base.intervals().size(), 3);
}

TEST(OutboundScheduleDraft, LanesHoldEveryIntervalOfTheirDayByStart) {
    const Draft draft(std::nullopt, std::nullopt,
                      {window("late", 600, 700, {Day::monday, Day::holiday}),
                       window("bad", 500, 400, {Day::monday}), window("early", 60, 120, {Day::monday})});
    const auto lanes = draft.lanes();
    ASSERT_EQ(lanes.size(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(lanes[i].day, clientSupervisorOutboundScheduleDays[i]);
    EXPECT_EQ(lanes[0].segments, (QList<ClientSupervisorOutboundScheduleSegment>{
                                     {"early", 60, 120}, {"bad", 500, 400}, {"late", 600, 700}}));
    EXPECT_TRUE(lanes[1].segments.isEmpty());
    EXPECT_EQ(lanes[7].segments, (QList<ClientSupervisorOutboundScheduleSegment>{{"late", 600, 700}}));
}

TEST(OutboundScheduleDraft, ConvertsToAndFromTheSchedulerKeepingOrder) {
    const SupervisorOutboundScheduler scheduler(
        SupervisorOutboundDate(2026, 3, 29), SupervisorOutboundDate(2026, 4, 30),
        {SupervisorOutboundScheduleInterval(SupervisorOutboundTimeOfDay(18, 0),
                                            SupervisorOutboundTimeOfDay(24, 0),
                                            {.saturday = true, .holiday = true}),
         SupervisorOutboundScheduleInterval(SupervisorOutboundTimeOfDay(9, 5),
                                            SupervisorOutboundTimeOfDay(12, 30),
                                            {.monday = true, .sunday = true}),
         SupervisorOutboundScheduleInterval(SupervisorOutboundTimeOfDay(0, 0),
                                            SupervisorOutboundTimeOfDay(0, 1), {.wednesday = true})});
    const Draft draft = Draft::fromScheduler(
        scheduler, [](int position) { return QStringLiteral("loaded-%1").arg(position); });

    EXPECT_EQ(draft.startDate(), DateTime::local(2026, 3, 29));
    EXPECT_EQ(draft.endDate(), DateTime::local(2026, 4, 30));
    EXPECT_EQ(draft.intervals(),
              (QList<Interval>{window("loaded-0", 1080, 1440, {Day::saturday, Day::holiday}),
                               window("loaded-1", 545, 750, {Day::monday, Day::sunday}),
                               window("loaded-2", 0, 1, {Day::wednesday})}));
    EXPECT_EQ(draft.toScheduler(), scheduler);
    EXPECT_EQ(Draft().toScheduler(), SupervisorOutboundScheduler(std::nullopt, std::nullopt, {}));
}

TEST(OutboundScheduleFormat, MinutesAsHoursAndMinutes) {
    const std::pair<int, const char *> rows[] = {
        {0, "00:00"}, {65, "01:05"}, {1439, "23:59"}, {1440, "24:00"}};
    for (const auto &[minutes, text] : rows)
        EXPECT_EQ(formatScheduleMinutes(minutes), QString::fromLatin1(text));
    for (const int refused : {-1, 1441}) {
        try {
            formatScheduleMinutes(refused);
            ADD_FAILURE() << refused << " was formatted";
        } catch (const RangeError &error) {
            EXPECT_EQ(error.name(), QStringLiteral("minutes"));
        }
    }
}

}  // namespace
}  // namespace vexo
