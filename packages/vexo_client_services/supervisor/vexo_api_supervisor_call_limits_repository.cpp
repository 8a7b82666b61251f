#include "vexo_client_services/supervisor/vexo_api_supervisor_call_limits_repository.h"

#include <QSet>

#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "vexo_api/proto/wire_entries.h"
#include "vexo_client_services/supervisor/supervisor_identifier.h"

namespace vexo {

namespace {

using ::vexo::v1alpha6::GroupServiceListLimitsResponse;
using ::vexo::v1alpha6::GroupServiceSaveLimitsRequest;
using ::vexo::v1alpha6::GroupServiceSaveLimitsResponse;

async::Duration positiveTimeout(async::Duration timeout) {
    if (timeout <= async::Duration::zero()) {
        throw ArgumentError(QStringLiteral("Must be positive."), QStringLiteral("requestTimeout"));
    }
    return timeout;
}

VexoClientFailure validationFailure(const char *word, const char *message) {
    return VexoClientFailure(QStringLiteral("supervisor.call_limits.") + QString::fromLatin1(word),
                             QString::fromLatin1(message), QStringLiteral("supervisor.call_limits.validate"),
                             QStringLiteral("supervisor_call_limits"));
}

// The first bad entry's failure, in the order of the entries and of the checks.
std::optional<VexoClientFailure> firstInvalid(const QList<SupervisorCallLimitEntry> &limits) {
    QSet<QString> seen;
    for (const SupervisorCallLimitEntry &entry : limits) {
        const QString id = text::trim(entry.userId);
        if (!isSupervisorIdentifier(id)) return validationFailure("invalid_user_id", "Invalid operator id.");
        const QString lowered = text::toLowerCase(id);
        if (seen.contains(lowered)) return validationFailure("duplicate_user_id", "Duplicate operator id.");
        seen.insert(lowered);
        const qint64 limit = entry.limit.value_or(0);
        if (limit < 0 || limit > supervisorCallLimitMaximum) {
            return validationFailure("invalid_limit", "The limit must be a nonnegative signed int32.");
        }
    }
    return std::nullopt;
}

}  // namespace

VexoApiSupervisorCallLimitsRepository::VexoApiSupervisorCallLimitsRepository(
    async::Scheduler &scheduler, std::shared_ptr<api::ConnectCallTransport> transport,
    async::Duration requestTimeout)
    : core_(scheduler, {.transport = transport,
                        .requestTimeout = positiveTimeout(requestTimeout),
                        .timeoutReason = QStringLiteral("Supervisor call-limit request timed out."),
                        .closeReason = QStringLiteral("Supervisor call-limit repository closed."),
                        .closedFailure = VexoClientClosedFailures::supervisorCallLimits(),
                        .retryClass = VexoClientRetryClasses::supervisorCallLimits()}),
      groups_(transport),
      clock_([&scheduler] { return scheduler.now(); }) {}

async::Future<VexoClientResult<SupervisorCallLimitsSnapshot>> VexoApiSupervisorCallLimitsRepository::load() {
    return core_.run(
        {.operation = QStringLiteral("supervisor.call_limits.list"),
         .refusedStreamRetry = true,
         .closedFirst = true},
        [groups = groups_](api::ConnectCallOptions options) {
            return groups.listLimits({}, std::move(options));
        },
        [clock = clock_](const GroupServiceListLimitsResponse &response) {
            QList<SupervisorCallLimit> limits;
            for (const auto &[userId, stat] : api::readEntries(response.agents())) {
                limits.append(SupervisorCallLimit(QString::fromStdString(userId), stat.group_calls(),
                                                  stat.limit_calls()));
            }
            return SupervisorCallLimitsSnapshot(std::move(limits), clock());
        });
}

async::Future<VexoClientResult<void>> VexoApiSupervisorCallLimitsRepository::save(
    QList<SupervisorCallLimitEntry> limits) {
    std::optional<VexoClientFailure> invalid = firstInvalid(limits);
    GroupServiceSaveLimitsRequest request;
    if (!invalid) {
        for (const SupervisorCallLimitEntry &entry : limits) {
            (*request.mutable_agents())[text::trim(entry.userId).toStdString()].set_limit_calls(
                static_cast<qint32>(entry.limit.value_or(0)));
        }
    }
    return core_.run(
        {.operation = QStringLiteral("supervisor.call_limits.save"),
         .mutation = true,
         .closedFirst = true,
         .validate = [invalid = std::move(invalid)] { return invalid; }},
        [groups = groups_, request = std::move(request)](api::ConnectCallOptions options) {
            return groups.saveLimits(request, std::move(options));
        },
        [](const GroupServiceSaveLimitsResponse &) {});
}

VexoClientResourceFactory supervisorCallLimitsRepositoryFactory() {
    return [](const VexoClientResourceArguments &arguments) -> std::shared_ptr<ClosableResource> {
        return std::make_shared<VexoApiSupervisorCallLimitsRepository>(
            arguments.scheduler, arguments.transport, arguments.timeout);
    };
}

}  // namespace vexo
