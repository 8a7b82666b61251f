#include "vexo_client_services/supervisor/vexo_api_supervisor_tasks_repository.h"

#include <algorithm>
#include <limits>

#include "platform/async/scheduler.h"
#include "platform/text/text.h"
#include "vexo_api/proto/wire_entries.h"
#include "vexo_api/proto/wire_time.h"

namespace vexo {

namespace {

namespace wire = ::vexo::v1alpha6;

const QString source = QStringLiteral("supervisor_tasks");
const QString validateOperation = QStringLiteral("supervisor.tasks.validate");

QString textOf(const std::string &value) {
    return QString::fromStdString(value);
}

VexoRepositoryOperation operationNamed(const char *name) {
    return {.operation = QString::fromLatin1(name), .refusedStreamRetry = true};
}

VexoRepositoryOperation operationOnQueue(const char *name, const QString &trimmedId) {
    VexoRepositoryOperation operation = operationNamed(name);
    const bool blank = trimmedId.isEmpty();
    operation.validate = [blank]() -> std::optional<VexoClientFailure> {
        if (!blank) return std::nullopt;
        return VexoClientFailure(QStringLiteral("supervisor.tasks.invalid_queue_id"),
                                 QStringLiteral("The task queue id must not be empty."), validateOperation,
                                 source);
    };
    return operation;
}

bool outsideWireRange(qint64 value) {
    return value < 0 || value > std::numeric_limits<qint32>::max();
}

std::optional<VexoClientFailure> agentSettingsRefused(const SupervisorTaskSaveRequest &request) {
    for (const SupervisorTaskAgentSettings &settings : request.agentSettings()) {
        if (outsideWireRange(settings.priority) || outsideWireRange(settings.planSuccessfulCalls)) {
            return VexoClientFailure(
                QStringLiteral("supervisor.tasks.invalid_agent_settings"),
                QStringLiteral("Agent priority and plan must be between 0 and 2147483647."),
                validateOperation, source);
        }
    }
    return std::nullopt;
}

Duration durationOrZero(bool present, const google::protobuf::Duration &duration) {
    return present ? api::protoDurationToDuration(duration) : Duration::zero();
}

SupervisorTaskSummary summaryFromWire(const std::string &queueId, const wire::QueueStatistics &statistics) {
    return SupervisorTaskSummary({.queueId = textOf(queueId),
                                  .agentsTotal = statistics.agents_total(),
                                  .agentsActive = statistics.agents_active(),
                                  .agentsPaused = statistics.agents_paused(),
                                  .agentsPlanCompleted = statistics.agents_plan_completed(),
                                  .strategy = supervisorTaskStrategyFromWire(statistics.strategy())});
}

SupervisorTaskAgent agentFromWire(const std::string &userId, const wire::QueueAgent &agent) {
    return SupervisorTaskAgent(
        {.userId = textOf(userId),
         .callSuccessful = agent.call_successful(),
         .durationTotal = durationOrZero(agent.has_duration_total(), agent.duration_total()),
         .priority = agent.priority(),
         .lastCall = api::presentTimestamp(agent.has_last_call(), agent.last_call()),
         .status = supervisorAgentStatusFromQueueWire(agent.status()),
         .planSuccessfulCalls = agent.plan_successful_calls()});
}

SupervisorTaskSettings settingsFromWire(const wire::QueueSettings &settings) {
    std::optional<QString> next;
    if (settings.has_next_queue_id()) next = textOf(settings.next_queue_id());
    return SupervisorTaskSettings({
        .title = textOf(settings.title()),
        .strategy = supervisorTaskStrategyFromWire(settings.strategy()),
        .minCallDuration = durationOrZero(settings.has_min_call_duration(), settings.min_call_duration()),
        .postProcessTime =
            api::presentDuration(settings.has_post_process_time(), settings.post_process_time()),
        .minCallTransferredDuration = api::presentDuration(settings.has_min_call_transferred_duration(),
                                                           settings.min_call_transferred_duration()),
        .maxWaitDuration =
            api::presentDuration(settings.has_max_wait_duration(), settings.max_wait_duration()),
        .nextQueueId = std::move(next),
    });
}

wire::QueueSettings settingsToWire(const SupervisorTaskSettings &settings) {
    wire::QueueSettings out;
    out.set_title(settings.title().toStdString());
    out.set_strategy(static_cast<wire::QueueStrategy>(supervisorTaskStrategyWire(settings.strategy())));
    *out.mutable_min_call_duration() = api::durationToProtoDuration(settings.minCallDuration());
    if (settings.postProcessTime()) {
        *out.mutable_post_process_time() = api::durationToProtoDuration(*settings.postProcessTime());
    }
    if (settings.minCallTransferredDuration()) {
        *out.mutable_min_call_transferred_duration() =
            api::durationToProtoDuration(*settings.minCallTransferredDuration());
    }
    if (settings.maxWaitDuration()) {
        *out.mutable_max_wait_duration() = api::durationToProtoDuration(*settings.maxWaitDuration());
    }
    if (settings.nextQueueId()) out.set_next_queue_id(settings.nextQueueId()->toStdString());
    return out;
}

wire::QueueServiceSaveAgentSettingsRequest agentSettingsToWire(const SupervisorTaskSaveRequest &request) {
    wire::QueueServiceSaveAgentSettingsRequest out;
    out.set_queue_id(request.queueId().toStdString());
    auto &users = *out.mutable_users();
    for (auto it = request.agentSettings().cbegin(); it != request.agentSettings().cend(); ++it) {
        wire::QueueAgentSettings &settings = users[it.key().toStdString()];
        settings.set_managed(it.value().managed);
        settings.set_paused(it.value().paused);
        settings.set_priority(static_cast<qint32>(it.value().priority));
        settings.set_plan_successful_calls(static_cast<qint32>(it.value().planSuccessfulCalls));
    }
    return out;
}

// Trimmed, blanks dropped, lower-cased, once each, in code-unit order.
QStringList normalisedUserIds(const QStringList &userIds) {
    QStringList ids;
    ids.reserve(userIds.size());
    for (const QString &given : userIds) {
        const QString id = text::trim(given);
        if (!id.isEmpty()) ids.append(text::toLowerCase(id));
    }
    std::sort(ids.begin(), ids.end(), [](const QString &left, const QString &right) {
        return text::compareCodeUnits(left, right) < 0;
    });
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

}  // namespace

VexoApiSupervisorTasksRepository::VexoApiSupervisorTasksRepository(
    async::Scheduler &scheduler, std::shared_ptr<api::ConnectCallTransport> transport,
    async::Duration requestTimeout)
    : clock_([&scheduler] { return scheduler.now(); }),
      core_(std::make_shared<VexoRepositoryCore>(
          scheduler,
          VexoRepositoryConfig{.transport = transport,
                               .requestTimeout = requestTimeout,
                               .timeoutReason = QStringLiteral("Supervisor task request timed out."),
                               .closeReason = QStringLiteral("Supervisor tasks repository closed."),
                               .closedFailure = VexoClientClosedFailures::supervisorTasks(),
                               .retryClass = VexoClientRetryClasses::supervisorTasks(),
                               .clock = clock_})),
      queues_(transport),
      monitor_(transport) {}

async::Future<VexoClientResult<SupervisorTasksSnapshot>> VexoApiSupervisorTasksRepository::loadTasks() {
    return core_->run(
        operationNamed("supervisor.tasks.list"),
        [queues = queues_](api::ConnectCallOptions options) {
            return queues.listQueues({}, std::move(options));
        },
        [clock = clock_](const wire::QueueServiceListQueuesResponse &response) {
            QList<SupervisorTaskSummary> tasks;
            tasks.reserve(response.queues_size());
            for (const auto &[key, statistics] : api::readEntries(response.queues())) {
                tasks.append(summaryFromWire(key, statistics));
            }
            return SupervisorTasksSnapshot(std::move(tasks), clock());
        });
}

async::Future<VexoClientResult<SupervisorTaskAgentsSnapshot>> VexoApiSupervisorTasksRepository::loadAgents(
    QString queueId) {
    const QString id = text::trim(queueId);
    wire::QueueServiceListAgentsRequest request;
    request.set_queue_id(id.toStdString());
    return core_->run(
        operationOnQueue("supervisor.tasks.list_agents", id),
        [queues = queues_, request](api::ConnectCallOptions options) {
            return queues.listAgents(request, std::move(options));
        },
        [clock = clock_, id](const wire::QueueServiceListAgentsResponse &response) {
            // The server's id when it names one: no identity check is made.
            const QString answered = text::trim(textOf(response.queue_id()));
            QList<SupervisorTaskAgent> agents;
            agents.reserve(response.agents_size());
            for (const auto &[key, agent] : api::readEntries(response.agents())) {
                agents.append(agentFromWire(key, agent));
            }
            return SupervisorTaskAgentsSnapshot(answered.isEmpty() ? id : answered, std::move(agents),
                                                response.active(), clock());
        });
}

async::Future<VexoClientResult<SupervisorTaskEditorSnapshot>> VexoApiSupervisorTasksRepository::loadEditor(
    QString queueId) {
    return editorSteps(core_, queues_, monitor_, text::trim(queueId));
}

async::Future<VexoClientResult<SupervisorTaskEditorSnapshot>> VexoApiSupervisorTasksRepository::editorSteps(
    std::shared_ptr<VexoRepositoryCore> core, api::QueueServiceClient queues,
    api::MonitorServiceClient monitor, QString queueId) {
    // Three calls one after the other, each with its own deadline and closed checks; a missing
    // title fails the first step's mapping, so the later calls are not made.
    auto settingsRequest = std::make_shared<wire::QueueServiceGetSettingsRequest>();
    settingsRequest->set_queue_id(queueId.toStdString());
    async::Future<VexoClientResult<SupervisorTaskSettings>> settingsSent = core->run(
        operationOnQueue("supervisor.tasks.load_editor", queueId),
        [queues, settingsRequest](api::ConnectCallOptions options) {
            return queues.getSettings(*settingsRequest, std::move(options));
        },
        [](const wire::QueueServiceGetSettingsResponse &response) {
            return settingsFromWire(response.settings());
        });
    VexoClientResult<SupervisorTaskSettings> settings = co_await std::move(settingsSent);
    if (settings.isFailure()) co_return VexoClientFailureResult(settings.failure());

    auto agentsRequest = std::make_shared<wire::QueueServiceListAgentSettingsRequest>();
    agentsRequest->set_queue_id(queueId.toStdString());
    async::Future<VexoClientResult<SupervisorTaskAgentSettingsEntries>> agentsSent = core->run(
        operationNamed("supervisor.tasks.load_editor"),
        [queues, agentsRequest](api::ConnectCallOptions options) {
            return queues.listAgentSettings(*agentsRequest, std::move(options));
        },
        [](const wire::QueueServiceListAgentSettingsResponse &response) {
            SupervisorTaskAgentSettingsEntries entries;
            entries.reserve(response.users_size());
            for (const auto &[key, value] : api::readEntries(response.users())) {
                entries.append({textOf(key), SupervisorTaskAgentSettings{
                                                 .managed = value.managed(),
                                                 .paused = value.paused(),
                                                 .priority = value.priority(),
                                                 .planSuccessfulCalls = value.plan_successful_calls()}});
            }
            return entries;
        });
    VexoClientResult<SupervisorTaskAgentSettingsEntries> agents = co_await std::move(agentsSent);
    if (agents.isFailure()) co_return VexoClientFailureResult(agents.failure());

    async::Future<VexoClientResult<SupervisorTaskEditorSnapshot>> departmentsSent = core->run(
        operationNamed("supervisor.tasks.load_editor"),
        [monitor](api::ConnectCallOptions options) {
            return monitor.listDepartments({}, std::move(options));
        },
        [queueId, settings = settings.value(),
         entries = agents.value()](const wire::MonitorServiceListDepartmentsResponse &response) {
            QList<QString> departments;
            departments.reserve(response.department_ids_size());
            for (const std::string &id : response.department_ids()) departments.append(textOf(id));
            return SupervisorTaskEditorSnapshot(queueId, settings, entries, departments);
        });
    VexoClientResult<SupervisorTaskEditorSnapshot> editor = co_await std::move(departmentsSent);
    co_return editor;
}

async::Future<VexoClientResult<SupervisorTaskGlobalAgentStatsSnapshot>>
VexoApiSupervisorTasksRepository::loadGlobalAgentStats(QStringList userIds) {
    using Result = VexoClientResult<SupervisorTaskGlobalAgentStatsSnapshot>;
    if (core_->isClosed())
        return async::Future<Result>::completed(VexoClientFailureResult(core_->closedFailure()));
    const QStringList ids = normalisedUserIds(userIds);
    if (ids.isEmpty()) {
        return async::Future<Result>::completed(VexoClientSuccess<SupervisorTaskGlobalAgentStatsSnapshot>(
            SupervisorTaskGlobalAgentStatsSnapshot()));
    }
    wire::QueueServiceListAgentStatsRequest request;
    for (const QString &id : ids) request.add_user_ids(id.toStdString());
    return core_->run(
        operationNamed("supervisor.tasks.list_global_agent_stats"),
        [queues = queues_, request](api::ConnectCallOptions options) {
            return queues.listAgentStats(request, std::move(options));
        },
        [](const wire::QueueServiceListAgentStatsResponse &response) {
            QList<SupervisorTaskGlobalAgentStat> stats;
            stats.reserve(response.users_size());
            for (const auto &[key, stat] : api::readEntries(response.users())) {
                stats.append(SupervisorTaskGlobalAgentStat(
                    {.userId = textOf(key),
                     .callsTotal = stat.calls_total(),
                     .durationTotal = durationOrZero(stat.has_duration_total(), stat.duration_total())}));
            }
            return SupervisorTaskGlobalAgentStatsSnapshot(std::move(stats));
        });
}

async::Future<VexoClientResult<void>> VexoApiSupervisorTasksRepository::save(
    SupervisorTaskSaveRequest request) {
    return saveSteps(core_, queues_, std::move(request));
}

async::Future<VexoClientResult<void>> VexoApiSupervisorTasksRepository::saveSteps(
    std::shared_ptr<VexoRepositoryCore> core, api::QueueServiceClient queues,
    SupervisorTaskSaveRequest request) {
    auto settingsRequest = std::make_shared<wire::QueueServiceSaveSettingsRequest>();
    settingsRequest->set_queue_id(request.queueId().toStdString());
    *settingsRequest->mutable_settings() = settingsToWire(request.settings());
    auto agentsRequest =
        std::make_shared<wire::QueueServiceSaveAgentSettingsRequest>(agentSettingsToWire(request));

    VexoRepositoryOperation first = operationNamed("supervisor.tasks.save_settings");
    first.validate = [refused = agentSettingsRefused(request)] { return refused; };
    async::Future<VexoClientResult<void>> settingsSent = core->run(
        std::move(first),
        [queues, settingsRequest](api::ConnectCallOptions options) {
            return queues.saveSettings(*settingsRequest, std::move(options));
        },
        [](const wire::QueueServiceSaveSettingsResponse &) {});
    VexoClientResult<void> settings = co_await std::move(settingsSent);
    if (settings.isFailure()) co_return settings;

    // Closed meanwhile: the run answers the closed failure before sending the agent settings.
    VexoRepositoryOperation second = operationNamed("supervisor.tasks.save_agents");
    second.details = value::ValueMap({{QStringLiteral("settings_saved"), value::Value(true)}});
    async::Future<VexoClientResult<void>> agentsSent = core->run(
        std::move(second),
        [queues, agentsRequest](api::ConnectCallOptions options) {
            return queues.saveAgentSettings(*agentsRequest, std::move(options));
        },
        [](const wire::QueueServiceSaveAgentSettingsResponse &) {});
    VexoClientResult<void> agents = co_await std::move(agentsSent);
    co_return agents;
}

}  // namespace vexo
