#include "client_supervisor/outbound_campaigns/client_supervisor_outbound_schedule.h"

#include <algorithm>
#include <utility>

#include "platform/errors/errors.h"
#include "platform/text/text.h"

namespace vexo {
namespace {

using Day = ClientSupervisorOutboundScheduleDay;
using Interval = ClientSupervisorOutboundScheduleIntervalDraft;

struct DayLabels {
    const char16_t *full;
    const char16_t *shortLabel;
};

constexpr std::array<DayLabels, 8> dayLabels{{
    {u"Понедельник", u"Пн"},
    {u"Вторник", u"Вт"},
    {u"Среда", u"Ср"},
    {u"Четверг", u"Чт"},
    {u"Пятница", u"Пт"},
    {u"Суббота", u"Сб"},
    {u"Воскресенье", u"Вс"},
    {u"Праздничный день", u"Пр"},
}};

const QString dateOrderMessage = QStringLiteral("Дата окончания не может быть раньше даты начала.");
const QString noDaysMessage = QStringLiteral("Выберите минимум один день.");
const QString timeOrderMessage = QStringLiteral("Время начала должно быть раньше времени окончания.");
const QString overlapMessage = QStringLiteral("Интервалы одного дня не должны пересекаться.");

std::optional<DateTime> localMidnight(const std::optional<DateTime> &date) {
    if (!date) return std::nullopt;
    return DateTime::local(date->year(), date->month(), date->day());
}

int dayKey(const DateTime &date) {
    return date.year() * 10000 + date.month() * 100 + date.day();
}

bool sameDay(const std::optional<DateTime> &left, const std::optional<DateTime> &right) {
    if (left.has_value() != right.has_value()) return false;
    return !left || dayKey(*left) == dayKey(*right);
}

bool timesInOrder(const Interval &interval) {
    return interval.startMinute() >= 0 && interval.startMinute() <= 1439 && interval.endMinute() >= 1 &&
           interval.endMinute() <= 1440 && interval.startMinute() < interval.endMinute();
}

SupervisorOutboundTimeOfDay timeOfDay(int minute) {
    return SupervisorOutboundTimeOfDay(minute / 60, minute % 60);
}

SupervisorOutboundWeekdays weekdaysOf(const QSet<Day> &days) {
    return {.monday = days.contains(Day::monday),
            .tuesday = days.contains(Day::tuesday),
            .wednesday = days.contains(Day::wednesday),
            .thursday = days.contains(Day::thursday),
            .friday = days.contains(Day::friday),
            .saturday = days.contains(Day::saturday),
            .sunday = days.contains(Day::sunday),
            .holiday = days.contains(Day::holiday)};
}

QSet<Day> daysOf(const SupervisorOutboundWeekdays &weekdays) {
    const std::array<bool, 8> flags{weekdays.monday, weekdays.tuesday,  weekdays.wednesday, weekdays.thursday,
                                    weekdays.friday, weekdays.saturday, weekdays.sunday,    weekdays.holiday};
    QSet<Day> days;
    for (std::size_t i = 0; i < flags.size(); ++i)
        if (flags[i]) days.insert(clientSupervisorOutboundScheduleDays[i]);
    return days;
}

std::optional<DateTime> localDateOf(const std::optional<SupervisorOutboundDate> &date) {
    if (!date) return std::nullopt;
    return DateTime::local(date->year(), date->month(), date->day());
}

std::optional<SupervisorOutboundDate> contractDateOf(const std::optional<DateTime> &date) {
    if (!date) return std::nullopt;
    return SupervisorOutboundDate(date->year(), date->month(), date->day());
}

}  // namespace

QString clientSupervisorOutboundScheduleDayLabel(Day day) {
    return QString::fromUtf16(dayLabels[static_cast<std::size_t>(day)].full);
}

QString clientSupervisorOutboundScheduleDayShortLabel(Day day) {
    return QString::fromUtf16(dayLabels[static_cast<std::size_t>(day)].shortLabel);
}

Interval::ClientSupervisorOutboundScheduleIntervalDraft(QString id, int startMinute, int endMinute,
                                                        QSet<Day> days)
    : id_(text::trim(id)), startMinute_(startMinute), endMinute_(endMinute), days_(std::move(days)) {
    if (id_.isEmpty()) throw ArgumentError(QStringLiteral("Must not be empty."), QStringLiteral("id"));
}

Interval Interval::copyWith(std::optional<QSet<Day>> days, std::optional<int> startMinute,
                            std::optional<int> endMinute) const {
    return Interval(id_, startMinute.value_or(startMinute_), endMinute.value_or(endMinute_),
                    days ? std::move(*days) : days_);
}

std::optional<QString> ClientSupervisorOutboundScheduleValidation::firstMessage() const {
    if (issues_.isEmpty()) return std::nullopt;
    return issues_.first().message;
}

ClientSupervisorOutboundScheduleDraft::ClientSupervisorOutboundScheduleDraft(
    std::optional<DateTime> startDate, std::optional<DateTime> endDate, QList<Interval> intervals)
    : startDate_(localMidnight(startDate)),
      endDate_(localMidnight(endDate)),
      intervals_(std::move(intervals)) {}

ClientSupervisorOutboundScheduleDraft ClientSupervisorOutboundScheduleDraft::copyWith(
    ClientSupervisorOutboundScheduleDraftChanges changes) const {
    std::optional<DateTime> start = changes.clearStartDate ? std::nullopt
                                    : changes.startDate    ? changes.startDate
                                                           : startDate_;
    std::optional<DateTime> end = changes.clearEndDate ? std::nullopt
                                  : changes.endDate    ? changes.endDate
                                                       : endDate_;
    return ClientSupervisorOutboundScheduleDraft(
        std::move(start), std::move(end), changes.intervals ? std::move(*changes.intervals) : intervals_);
}

ClientSupervisorOutboundScheduleDraft ClientSupervisorOutboundScheduleDraft::withInterval(
    const Interval &interval) const {
    QList<Interval> next = intervals_;
    const auto found = std::find_if(next.begin(), next.end(),
                                    [&](const Interval &existing) { return existing.id() == interval.id(); });
    if (found != next.end()) {
        *found = interval;
    } else {
        next.append(interval);
    }
    return ClientSupervisorOutboundScheduleDraft(startDate_, endDate_, std::move(next));
}

ClientSupervisorOutboundScheduleValidation ClientSupervisorOutboundScheduleDraft::validate() const {
    QList<ClientSupervisorOutboundScheduleIssue> issues;
    if (startDate_ && endDate_ && dayKey(*startDate_) > dayKey(*endDate_))
        issues.append({.message = dateOrderMessage});

    std::array<QList<const Interval *>, 8> byDay;
    for (const Interval &interval : intervals_) {
        if (interval.days().isEmpty()) issues.append({.message = noDaysMessage, .intervalId = interval.id()});
        if (!timesInOrder(interval)) {
            issues.append({.message = timeOrderMessage, .intervalId = interval.id()});
            continue;
        }
        for (const Day day : interval.days()) byDay[static_cast<std::size_t>(day)].append(&interval);
    }

    for (const Day day : clientSupervisorOutboundScheduleDays) {
        QList<const Interval *> &sameDay = byDay[static_cast<std::size_t>(day)];
        std::stable_sort(sameDay.begin(), sameDay.end(), [](const Interval *a, const Interval *b) {
            if (a->startMinute() != b->startMinute()) return a->startMinute() < b->startMinute();
            return a->endMinute() < b->endMinute();
        });
        for (qsizetype i = 1; i < sameDay.size(); ++i) {
            if (sameDay[i]->startMinute() < sameDay[i - 1]->endMinute()) {
                issues.append({.message = overlapMessage,
                               .intervalId = sameDay[i]->id(),
                               .otherIntervalId = sameDay[i - 1]->id(),
                               .day = day});
            }
        }
    }
    return ClientSupervisorOutboundScheduleValidation(std::move(issues));
}

QList<ClientSupervisorOutboundScheduleLane> ClientSupervisorOutboundScheduleDraft::lanes() const {
    QList<ClientSupervisorOutboundScheduleLane> lanes;
    lanes.reserve(clientSupervisorOutboundScheduleDays.size());
    for (const Day day : clientSupervisorOutboundScheduleDays) {
        QList<ClientSupervisorOutboundScheduleSegment> segments;
        for (const Interval &interval : intervals_) {
            if (interval.days().contains(day))
                segments.append({interval.id(), interval.startMinute(), interval.endMinute()});
        }
        std::stable_sort(
            segments.begin(), segments.end(),
            [](const ClientSupervisorOutboundScheduleSegment &a,
               const ClientSupervisorOutboundScheduleSegment &b) { return a.startMinute < b.startMinute; });
        lanes.append({day, std::move(segments)});
    }
    return lanes;
}

SupervisorOutboundScheduler ClientSupervisorOutboundScheduleDraft::toScheduler() const {
    QList<SupervisorOutboundScheduleInterval> intervals;
    intervals.reserve(intervals_.size());
    for (const Interval &interval : intervals_) {
        intervals.append(SupervisorOutboundScheduleInterval(
            timeOfDay(interval.startMinute()), timeOfDay(interval.endMinute()), weekdaysOf(interval.days())));
    }
    return SupervisorOutboundScheduler(contractDateOf(startDate_), contractDateOf(endDate_),
                                       std::move(intervals));
}

ClientSupervisorOutboundScheduleDraft ClientSupervisorOutboundScheduleDraft::fromScheduler(
    const SupervisorOutboundScheduler &scheduler, const std::function<QString(int)> &idForPosition) {
    QList<Interval> intervals;
    intervals.reserve(scheduler.intervals().size());
    for (qsizetype n = 0; n < scheduler.intervals().size(); ++n) {
        const SupervisorOutboundScheduleInterval &interval = scheduler.intervals()[n];
        intervals.append(Interval(idForPosition(static_cast<int>(n)), interval.start().minutesSinceMidnight(),
                                  interval.end().minutesSinceMidnight(), daysOf(interval.days())));
    }
    return ClientSupervisorOutboundScheduleDraft(localDateOf(scheduler.startDate()),
                                                 localDateOf(scheduler.endDate()), std::move(intervals));
}

bool operator==(const ClientSupervisorOutboundScheduleDraft &left,
                const ClientSupervisorOutboundScheduleDraft &right) {
    return sameDay(left.startDate_, right.startDate_) && sameDay(left.endDate_, right.endDate_) &&
           left.intervals_ == right.intervals_;
}

QString formatScheduleMinutes(int minutes) {
    if (minutes < 0 || minutes > 1440) throw RangeError::range(minutes, 0, 1440, QStringLiteral("minutes"));
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace vexo
