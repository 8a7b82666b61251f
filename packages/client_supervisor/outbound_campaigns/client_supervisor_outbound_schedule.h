#pragma once

// The editable schedule of an outbound campaign, as the campaign editor holds it:
//   - ClientSupervisorOutboundScheduleDay: the seven weekdays and the holidays, with their labels;
//   - ClientSupervisorOutboundScheduleIntervalDraft: one daily window (minutes 0..1440, 1440 being
//     24:00) on a set of days, under an id of the editor's own;
//   - ClientSupervisorOutboundScheduleDraft: the optional first and last day (local midnights) and
//     the windows in the order the user made them; validate() lists what is wrong with it, lanes()
//     gives the chart's rows, toScheduler() and fromScheduler() convert to and from the repository's
//     SupervisorOutboundScheduler;
//   - formatScheduleMinutes: "09:05", "24:00".
//
//     auto draft = ClientSupervisorOutboundScheduleDraft().withInterval(
//         ClientSupervisorOutboundScheduleIntervalDraft("a", 9 * 60, 18 * 60, {Day::monday}));
//     if (auto message = draft.validate().firstMessage()) show(*message);
//     repository->saveScheduler(SupervisorOutboundSaveSchedulerRequest(id, draft.toScheduler()));
//
// Pure values: immutable, safe to copy to any thread.

#include <QList>
#include <QSet>
#include <QString>
#include <array>
#include <functional>
#include <optional>

#include "platform/time/date_time.h"
#include "vexo_client_contracts/supervisor/supervisor_outbound_schedule.h"

namespace vexo {

enum class ClientSupervisorOutboundScheduleDay {
    monday,
    tuesday,
    wednesday,
    thursday,
    friday,
    saturday,
    sunday,
    holiday,
};

inline size_t qHash(ClientSupervisorOutboundScheduleDay day, size_t seed = 0) {
    return ::qHash(static_cast<int>(day), seed);
}

// Monday first, holiday last: the order of every list of days.
inline constexpr std::array<ClientSupervisorOutboundScheduleDay, 8> clientSupervisorOutboundScheduleDays{
    ClientSupervisorOutboundScheduleDay::monday,    ClientSupervisorOutboundScheduleDay::tuesday,
    ClientSupervisorOutboundScheduleDay::wednesday, ClientSupervisorOutboundScheduleDay::thursday,
    ClientSupervisorOutboundScheduleDay::friday,    ClientSupervisorOutboundScheduleDay::saturday,
    ClientSupervisorOutboundScheduleDay::sunday,    ClientSupervisorOutboundScheduleDay::holiday};

// "Понедельник" .. "Праздничный день".
QString clientSupervisorOutboundScheduleDayLabel(ClientSupervisorOutboundScheduleDay day);
// "Пн" .. "Пр".
QString clientSupervisorOutboundScheduleDayShortLabel(ClientSupervisorOutboundScheduleDay day);

class ClientSupervisorOutboundScheduleIntervalDraft {
public:
    using Day = ClientSupervisorOutboundScheduleDay;

    // Trims the id (ArgumentError "Must not be empty." named "id"); the minutes are taken as given,
    // the validation judges them.
    ClientSupervisorOutboundScheduleIntervalDraft(QString id, int startMinute, int endMinute, QSet<Day> days);

    const QString &id() const { return id_; }
    int startMinute() const { return startMinute_; }
    int endMinute() const { return endMinute_; }
    const QSet<Day> &days() const { return days_; }

    // Keeps the id.
    ClientSupervisorOutboundScheduleIntervalDraft copyWith(std::optional<QSet<Day>> days,
                                                           std::optional<int> startMinute = {},
                                                           std::optional<int> endMinute = {}) const;

    friend bool operator==(const ClientSupervisorOutboundScheduleIntervalDraft &,
                           const ClientSupervisorOutboundScheduleIntervalDraft &) = default;

private:
    QString id_;
    int startMinute_;
    int endMinute_;
    QSet<Day> days_;
};

struct ClientSupervisorOutboundScheduleIssue {
    QString message;
    std::optional<QString> intervalId = {};
    // The earlier interval of an overlap.
    std::optional<QString> otherIntervalId = {};
    // The day of an overlap.
    std::optional<ClientSupervisorOutboundScheduleDay> day = {};

    friend bool operator==(const ClientSupervisorOutboundScheduleIssue &,
                           const ClientSupervisorOutboundScheduleIssue &) = default;
};

class ClientSupervisorOutboundScheduleValidation {
public:
    explicit ClientSupervisorOutboundScheduleValidation(
        QList<ClientSupervisorOutboundScheduleIssue> issues = {})
        : issues_(std::move(issues)) {}

    // In the order they were found.
    const QList<ClientSupervisorOutboundScheduleIssue> &issues() const { return issues_; }
    bool isValid() const { return issues_.isEmpty(); }
    std::optional<QString> firstMessage() const;

    friend bool operator==(const ClientSupervisorOutboundScheduleValidation &,
                           const ClientSupervisorOutboundScheduleValidation &) = default;

private:
    QList<ClientSupervisorOutboundScheduleIssue> issues_;
};

struct ClientSupervisorOutboundScheduleSegment {
    QString intervalId;
    int startMinute = 0;
    int endMinute = 0;

    friend bool operator==(const ClientSupervisorOutboundScheduleSegment &,
                           const ClientSupervisorOutboundScheduleSegment &) = default;
};

struct ClientSupervisorOutboundScheduleLane {
    ClientSupervisorOutboundScheduleDay day;
    QList<ClientSupervisorOutboundScheduleSegment> segments;

    friend bool operator==(const ClientSupervisorOutboundScheduleLane &,
                           const ClientSupervisorOutboundScheduleLane &) = default;
};

struct ClientSupervisorOutboundScheduleDraftChanges {
    // An absent date keeps the current one unless its clear flag is set.
    std::optional<DateTime> startDate = {};
    std::optional<DateTime> endDate = {};
    std::optional<QList<ClientSupervisorOutboundScheduleIntervalDraft>> intervals = {};
    bool clearStartDate = false;
    bool clearEndDate = false;
};

class ClientSupervisorOutboundScheduleDraft {
public:
    using Interval = ClientSupervisorOutboundScheduleIntervalDraft;

    // The empty draft by default. Each date becomes the local midnight of its own calendar day.
    explicit ClientSupervisorOutboundScheduleDraft(std::optional<DateTime> startDate = {},
                                                   std::optional<DateTime> endDate = {},
                                                   QList<Interval> intervals = {});

    const std::optional<DateTime> &startDate() const { return startDate_; }
    const std::optional<DateTime> &endDate() const { return endDate_; }
    const QList<Interval> &intervals() const { return intervals_; }

    ClientSupervisorOutboundScheduleDraft copyWith(
        ClientSupervisorOutboundScheduleDraftChanges changes) const;
    // The interval of the same id replaced in place, or `interval` appended.
    ClientSupervisorOutboundScheduleDraft withInterval(const Interval &interval) const;

    // The date issue, then each interval's own issues in list order, then the overlaps day by day.
    ClientSupervisorOutboundScheduleValidation validate() const;
    // Eight lanes, Monday first: every interval on that day, valid or not, by start minute.
    QList<ClientSupervisorOutboundScheduleLane> lanes() const;

    // For a draft without issues; the contract's constructors throw ArgumentError otherwise.
    SupervisorOutboundScheduler toScheduler() const;
    // The interval at position n gets the id idForPosition(n).
    static ClientSupervisorOutboundScheduleDraft fromScheduler(
        const SupervisorOutboundScheduler &scheduler, const std::function<QString(int)> &idForPosition);

    // Dates by year, month and day; intervals in order.
    friend bool operator==(const ClientSupervisorOutboundScheduleDraft &left,
                           const ClientSupervisorOutboundScheduleDraft &right);

private:
    std::optional<DateTime> startDate_;
    std::optional<DateTime> endDate_;
    QList<Interval> intervals_;
};

// "HH:MM" of a minute of the day, 1440 as "24:00"; RangeError named "minutes" outside 0..1440.
QString formatScheduleMinutes(int minutes);

}  // namespace vexo
