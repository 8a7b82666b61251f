#pragma once

// The tasks (server queues seen from the supervisor's side) as the tasks pages list, show and
// edit them:
//   - SupervisorTaskStrategy with its QueueStrategy wire numbers (1-8; any other number reads as
//     unspecified, which is written as 0);
//   - SupervisorTaskSummary and SupervisorTasksSnapshot: one task with its counters, listed by the
//     lower-cased queue id in code-unit order, two ids equal when lower-cased refused;
//   - SupervisorTaskAgent and SupervisorTaskAgentsSnapshot: the agents of one task, listed the same
//     way by user id with a look-up by the lower-cased id;
//   - SupervisorTaskSettings and SupervisorTaskAgentSettings: what the editor edits, compared by
//     value;
//   - SupervisorTaskEditorSnapshot and SupervisorTaskSaveRequest: the settings with the per-agent
//     settings keyed by the trimmed, lower-cased user id (the later of two clashing ids wins);
//   - SupervisorTaskGlobalAgentStat and its snapshot: every candidate's statistics over all tasks.
//
//     SupervisorTaskSettings settings({.title = " Продажи ", .minCallDuration = 5s});   // title "Продажи"
//     SupervisorTaskSaveRequest("q1", settings, {{" A1 ", {.managed = true}}});        // agent "a1"
//
// Every rule broken at construction is an ArgumentError naming the field. Values are immutable and
// may be copied to any thread.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/time/date_time.h"
#include "vexo_client_contracts/client_enum_text.h"
#include "vexo_client_contracts/supervisor/supervisor_agent_status.h"

namespace vexo {

enum class SupervisorTaskStrategy {
    unspecified,
    random,
    priority,
    callsAnswered,
    talkDuration,
    lastCall,
    callsTotal,
    talkDurationTotal,
    lastCallTotal,
};

template <>
struct ClientEnumNames<SupervisorTaskStrategy> {
    static constexpr std::string_view type = "SupervisorTaskStrategy";
    static constexpr std::array<std::string_view, 9> values{
        "unspecified", "random",     "priority",          "callsAnswered", "talkDuration",
        "lastCall",    "callsTotal", "talkDurationTotal", "lastCallTotal"};
};

// The wire number is the declaration index.
SupervisorTaskStrategy supervisorTaskStrategyFromWire(int number);
int supervisorTaskStrategyWire(SupervisorTaskStrategy strategy);

// The QueueAgentStatus wire number of each agent status, in declaration order; a task agent is
// never "not in task", so that value has no number of its own (-1 never matches).
inline constexpr std::array<int, 5> supervisorAgentStatusQueueWireNumbers{0, 1, 2, -1, 3};

SupervisorAgentStatus supervisorAgentStatusFromQueueWire(int number);

struct SupervisorTaskSummaryFields {
    QString queueId = {};
    int agentsTotal = 0;
    int agentsActive = 0;
    int agentsPaused = 0;
    int agentsPlanCompleted = 0;
    SupervisorTaskStrategy strategy = SupervisorTaskStrategy::unspecified;
};

class SupervisorTaskSummary {
public:
    // Trims the queue id ("queueId", "Must not be empty.").
    explicit SupervisorTaskSummary(SupervisorTaskSummaryFields fields);

    const QString &queueId() const { return fields_.queueId; }
    int agentsTotal() const { return fields_.agentsTotal; }
    int agentsActive() const { return fields_.agentsActive; }
    int agentsPaused() const { return fields_.agentsPaused; }
    int agentsPlanCompleted() const { return fields_.agentsPlanCompleted; }
    SupervisorTaskStrategy strategy() const { return fields_.strategy; }

private:
    SupervisorTaskSummaryFields fields_;
};

class SupervisorTasksSnapshot {
public:
    // Sorts by the lower-cased queue id; ArgumentError("Duplicate queue id.", "tasks") for two ids
    // equal when lower-cased. fetchedAt is kept in UTC.
    SupervisorTasksSnapshot(QList<SupervisorTaskSummary> tasks, DateTime fetchedAt);

    const QList<SupervisorTaskSummary> &tasks() const { return data_->tasks; }
    const DateTime &fetchedAt() const { return data_->fetchedAt; }

private:
    struct Data {
        QList<SupervisorTaskSummary> tasks;
        DateTime fetchedAt;
    };
    std::shared_ptr<const Data> data_;
};

struct SupervisorTaskAgentFields {
    QString userId = {};
    int callSuccessful = 0;
    Duration durationTotal = {};
    int priority = 0;
    std::optional<DateTime> lastCall = {};
    SupervisorAgentStatus status = SupervisorAgentStatus::unspecified;
    int planSuccessfulCalls = 0;
};

class SupervisorTaskAgent {
public:
    // Trims the user id ("userId", "Must not be empty."); the last call is kept in UTC.
    explicit SupervisorTaskAgent(SupervisorTaskAgentFields fields);

    const QString &userId() const { return fields_.userId; }
    int callSuccessful() const { return fields_.callSuccessful; }
    Duration durationTotal() const { return fields_.durationTotal; }
    int priority() const { return fields_.priority; }
    const std::optional<DateTime> &lastCall() const { return fields_.lastCall; }
    SupervisorAgentStatus status() const { return fields_.status; }
    int planSuccessfulCalls() const { return fields_.planSuccessfulCalls; }

private:
    SupervisorTaskAgentFields fields_;
};

class SupervisorTaskAgentsSnapshot {
public:
    // Trims the queue id ("queueId", "Must not be empty."), then sorts the agents by the
    // lower-cased user id, refusing two equal ones ("agents", "Duplicate user id.").
    SupervisorTaskAgentsSnapshot(QString queueId, QList<SupervisorTaskAgent> agents, bool active,
                                 DateTime fetchedAt);

    const QString &queueId() const { return data_->queueId; }
    const QList<SupervisorTaskAgent> &agents() const { return data_->agents; }
    // Keyed by the lower-cased user id.
    const QHash<QString, SupervisorTaskAgent> &agentsByUserId() const { return data_->byUserId; }
    bool active() const { return data_->active; }
    const DateTime &fetchedAt() const { return data_->fetchedAt; }

private:
    struct Data {
        QString queueId;
        QList<SupervisorTaskAgent> agents;
        QHash<QString, SupervisorTaskAgent> byUserId;
        bool active = false;
        DateTime fetchedAt;
    };
    std::shared_ptr<const Data> data_;
};

struct SupervisorTaskSettingsFields {
    QString title = {};
    SupervisorTaskStrategy strategy = SupervisorTaskStrategy::unspecified;
    Duration minCallDuration = {};
    std::optional<Duration> postProcessTime = {};
    std::optional<Duration> minCallTransferredDuration = {};
    std::optional<Duration> maxWaitDuration = {};
    std::optional<QString> nextQueueId = {};
};

class SupervisorTaskSettings {
public:
    // Trims the title ("title", "Must not be empty."), then refuses a negative duration
    // (ArgumentError("Task durations must not be negative."), no name); a next queue id is trimmed
    // and one that leaves nothing is absent.
    explicit SupervisorTaskSettings(SupervisorTaskSettingsFields fields);

    const QString &title() const { return fields_.title; }
    SupervisorTaskStrategy strategy() const { return fields_.strategy; }
    Duration minCallDuration() const { return fields_.minCallDuration; }
    const std::optional<Duration> &postProcessTime() const { return fields_.postProcessTime; }
    const std::optional<Duration> &minCallTransferredDuration() const {
        return fields_.minCallTransferredDuration;
    }
    const std::optional<Duration> &maxWaitDuration() const { return fields_.maxWaitDuration; }
    const std::optional<QString> &nextQueueId() const { return fields_.nextQueueId; }

    const SupervisorTaskSettingsFields &fields() const { return fields_; }

    friend bool operator==(const SupervisorTaskSettings &left, const SupervisorTaskSettings &right);

private:
    SupervisorTaskSettingsFields fields_;
};

// Checked by the save, not here: the tasks editor may hold values the server would refuse, also
// beyond the server's 32 bits, so that its own check can name them.
struct SupervisorTaskAgentSettings {
    bool managed = false;
    bool paused = false;
    qint64 priority = 0;
    qint64 planSuccessfulCalls = 0;

    friend bool operator==(const SupervisorTaskAgentSettings &,
                           const SupervisorTaskAgentSettings &) = default;
};

// Per-agent settings in the order they were given, keyed by user id as written.
using SupervisorTaskAgentSettingsEntries = QList<std::pair<QString, SupervisorTaskAgentSettings>>;

class SupervisorTaskEditorSnapshot {
public:
    // Trims the queue id ("queueId"); keys the agent settings by the trimmed, lower-cased user id
    // ("userId", "Must not be empty." for a blank one; the later of two clashing ids wins); trims
    // and lower-cases the department ids ("departmentId", "Must not be empty.").
    SupervisorTaskEditorSnapshot(QString queueId, SupervisorTaskSettings settings,
                                 const SupervisorTaskAgentSettingsEntries &agentSettings,
                                 const QList<QString> &departmentIds);

    const QString &queueId() const { return data_->queueId; }
    const SupervisorTaskSettings &settings() const { return data_->settings; }
    const QHash<QString, SupervisorTaskAgentSettings> &agentSettings() const { return data_->agentSettings; }
    const QSet<QString> &departmentIds() const { return data_->departmentIds; }

private:
    struct Data {
        QString queueId;
        SupervisorTaskSettings settings;
        QHash<QString, SupervisorTaskAgentSettings> agentSettings;
        QSet<QString> departmentIds;
    };
    std::shared_ptr<const Data> data_;
};

struct SupervisorTaskGlobalAgentStatFields {
    QString userId = {};
    int callsTotal = 0;
    Duration durationTotal = {};
};

class SupervisorTaskGlobalAgentStat {
public:
    // Trims the user id ("userId", "Must not be empty.").
    explicit SupervisorTaskGlobalAgentStat(SupervisorTaskGlobalAgentStatFields fields);

    const QString &userId() const { return fields_.userId; }
    int callsTotal() const { return fields_.callsTotal; }
    Duration durationTotal() const { return fields_.durationTotal; }

private:
    SupervisorTaskGlobalAgentStatFields fields_;
};

class SupervisorTaskGlobalAgentStatsSnapshot {
public:
    // Sorts the stats by the lower-cased user id; ArgumentError("Duplicate user id.", "stats") for
    // two ids equal when lower-cased.
    explicit SupervisorTaskGlobalAgentStatsSnapshot(QList<SupervisorTaskGlobalAgentStat> stats = {});

    // Keyed by the lower-cased user id.
    const QHash<QString, SupervisorTaskGlobalAgentStat> &statsByUserId() const { return data_->byUserId; }

private:
    struct Data {
        QHash<QString, SupervisorTaskGlobalAgentStat> byUserId;
    };
    std::shared_ptr<const Data> data_;
};

class SupervisorTaskSaveRequest {
public:
    // Trims the queue id ("queueId"); keys the agent settings as the editor snapshot does.
    SupervisorTaskSaveRequest(QString queueId, SupervisorTaskSettings settings,
                              const SupervisorTaskAgentSettingsEntries &agentSettings);

    const QString &queueId() const { return queueId_; }
    const SupervisorTaskSettings &settings() const { return settings_; }
    const QHash<QString, SupervisorTaskAgentSettings> &agentSettings() const { return agentSettings_; }

private:
    QString queueId_;
    SupervisorTaskSettings settings_;
    QHash<QString, SupervisorTaskAgentSettings> agentSettings_;
};

}  // namespace vexo
