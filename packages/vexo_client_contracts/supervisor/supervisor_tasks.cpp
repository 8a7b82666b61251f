#include "vexo_client_contracts/supervisor/supervisor_tasks.h"

#include <algorithm>
#include <cstddef>

#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "vexo_client_contracts/supervisor/supervisor_outbound_id.h"

namespace vexo {

namespace {

bool lowerCasedBefore(const QString &left, const QString &right) {
    return text::compareCodeUnits(text::toLowerCase(left), text::toLowerCase(right)) < 0;
}

QHash<QString, SupervisorTaskAgentSettings> agentSettingsByLowerCasedId(
    const SupervisorTaskAgentSettingsEntries &entries) {
    QHash<QString, SupervisorTaskAgentSettings> byId;
    byId.reserve(entries.size());
    for (const auto &[userId, settings] : entries) {
        byId.insert(text::toLowerCase(requireOutboundText(userId, QStringLiteral("userId"))), settings);
    }
    return byId;
}

}  // namespace

SupervisorTaskStrategy supervisorTaskStrategyFromWire(int number) {
    const int count = static_cast<int>(ClientEnumNames<SupervisorTaskStrategy>::values.size());
    if (number < 1 || number >= count) return SupervisorTaskStrategy::unspecified;
    return static_cast<SupervisorTaskStrategy>(number);
}

int supervisorTaskStrategyWire(SupervisorTaskStrategy strategy) {
    return static_cast<int>(strategy);
}

SupervisorAgentStatus supervisorAgentStatusFromQueueWire(int number) {
    // The table's -1 marks the value the queue wire lacks; no wire number reads as it.
    if (number < 0) return SupervisorAgentStatus::unspecified;
    for (std::size_t i = 1; i < supervisorAgentStatusQueueWireNumbers.size(); ++i) {
        if (supervisorAgentStatusQueueWireNumbers[i] == number) return static_cast<SupervisorAgentStatus>(i);
    }
    return SupervisorAgentStatus::unspecified;
}

SupervisorTaskSummary::SupervisorTaskSummary(SupervisorTaskSummaryFields fields)
    : fields_(std::move(fields)) {
    fields_.queueId = requireOutboundText(fields_.queueId, QStringLiteral("queueId"));
}

SupervisorTasksSnapshot::SupervisorTasksSnapshot(QList<SupervisorTaskSummary> tasks, DateTime fetchedAt) {
    auto data = std::make_shared<Data>();
    std::stable_sort(tasks.begin(), tasks.end(),
                     [](const SupervisorTaskSummary &left, const SupervisorTaskSummary &right) {
                         return lowerCasedBefore(left.queueId(), right.queueId());
                     });
    // Sorted, so two ids equal when lower-cased lie side by side.
    for (qsizetype i = 1; i < tasks.size(); ++i) {
        if (text::toLowerCase(tasks[i - 1].queueId()) == text::toLowerCase(tasks[i].queueId())) {
            throw ArgumentError(QStringLiteral("Duplicate queue id."), QStringLiteral("tasks"));
        }
    }
    data->tasks = std::move(tasks);
    data->fetchedAt = fetchedAt.toUtc();
    data_ = std::move(data);
}

SupervisorTaskAgent::SupervisorTaskAgent(SupervisorTaskAgentFields fields) : fields_(std::move(fields)) {
    fields_.userId = requireOutboundText(fields_.userId, QStringLiteral("userId"));
    if (fields_.lastCall) fields_.lastCall = fields_.lastCall->toUtc();
}

SupervisorTaskAgentsSnapshot::SupervisorTaskAgentsSnapshot(QString queueId, QList<SupervisorTaskAgent> agents,
                                                           bool active, DateTime fetchedAt) {
    auto data = std::make_shared<Data>();
    data->queueId = requireOutboundText(queueId, QStringLiteral("queueId"));
    std::stable_sort(agents.begin(), agents.end(),
                     [](const SupervisorTaskAgent &left, const SupervisorTaskAgent &right) {
                         return lowerCasedBefore(left.userId(), right.userId());
                     });
    data->byUserId.reserve(agents.size());
    for (const SupervisorTaskAgent &agent : agents) {
        const QString key = text::toLowerCase(agent.userId());
        if (data->byUserId.contains(key)) {
            throw ArgumentError(QStringLiteral("Duplicate user id."), QStringLiteral("agents"));
        }
        data->byUserId.insert(key, agent);
    }
    data->agents = std::move(agents);
    data->active = active;
    data->fetchedAt = fetchedAt.toUtc();
    data_ = std::move(data);
}

SupervisorTaskSettings::SupervisorTaskSettings(SupervisorTaskSettingsFields fields)
    : fields_(std::move(fields)) {
    fields_.title = requireOutboundText(fields_.title, QStringLiteral("title"));
    const auto negative = [](const std::optional<Duration> &duration) {
        return duration && *duration < Duration::zero();
    };
    if (fields_.minCallDuration < Duration::zero() || negative(fields_.postProcessTime) ||
        negative(fields_.minCallTransferredDuration) || negative(fields_.maxWaitDuration)) {
        throw ArgumentError(QStringLiteral("Task durations must not be negative."));
    }
    if (fields_.nextQueueId) {
        QString next = text::trim(*fields_.nextQueueId);
        fields_.nextQueueId = next.isEmpty() ? std::nullopt : std::optional<QString>(std::move(next));
    }
}

bool operator==(const SupervisorTaskSettings &left, const SupervisorTaskSettings &right) {
    const SupervisorTaskSettingsFields &a = left.fields_;
    const SupervisorTaskSettingsFields &b = right.fields_;
    return a.title == b.title && a.strategy == b.strategy && a.minCallDuration == b.minCallDuration &&
           a.postProcessTime == b.postProcessTime &&
           a.minCallTransferredDuration == b.minCallTransferredDuration &&
           a.maxWaitDuration == b.maxWaitDuration && a.nextQueueId == b.nextQueueId;
}

SupervisorTaskEditorSnapshot::SupervisorTaskEditorSnapshot(
    QString queueId, SupervisorTaskSettings settings, const SupervisorTaskAgentSettingsEntries &agentSettings,
    const QList<QString> &departmentIds) {
    const QString id = requireOutboundText(queueId, QStringLiteral("queueId"));
    QHash<QString, SupervisorTaskAgentSettings> byUserId = agentSettingsByLowerCasedId(agentSettings);
    QSet<QString> departments;
    departments.reserve(departmentIds.size());
    for (const QString &department : departmentIds) {
        departments.insert(
            text::toLowerCase(requireOutboundText(department, QStringLiteral("departmentId"))));
    }
    data_ = std::make_shared<const Data>(Data{.queueId = id,
                                              .settings = std::move(settings),
                                              .agentSettings = std::move(byUserId),
                                              .departmentIds = std::move(departments)});
}

SupervisorTaskGlobalAgentStat::SupervisorTaskGlobalAgentStat(SupervisorTaskGlobalAgentStatFields fields)
    : fields_(std::move(fields)) {
    fields_.userId = requireOutboundText(fields_.userId, QStringLiteral("userId"));
}

SupervisorTaskGlobalAgentStatsSnapshot::SupervisorTaskGlobalAgentStatsSnapshot(
    QList<SupervisorTaskGlobalAgentStat> stats) {
    auto data = std::make_shared<Data>();
    std::stable_sort(
        stats.begin(), stats.end(),
        [](const SupervisorTaskGlobalAgentStat &left, const SupervisorTaskGlobalAgentStat &right) {
            return lowerCasedBefore(left.userId(), right.userId());
        });
    data->byUserId.reserve(stats.size());
    for (const SupervisorTaskGlobalAgentStat &stat : stats) {
        const QString key = text::toLowerCase(stat.userId());
        if (data->byUserId.contains(key)) {
            throw ArgumentError(QStringLiteral("Duplicate user id."), QStringLiteral("stats"));
        }
        data->byUserId.insert(key, stat);
    }
    data_ = std::move(data);
}

SupervisorTaskSaveRequest::SupervisorTaskSaveRequest(QString queueId, SupervisorTaskSettings settings,
                                                     const SupervisorTaskAgentSettingsEntries &agentSettings)
    : queueId_(requireOutboundText(queueId, QStringLiteral("queueId"))),
      settings_(std::move(settings)),
      agentSettings_(agentSettingsByLowerCasedId(agentSettings)) {}

}  // namespace vexo
