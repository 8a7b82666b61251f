#include "vexo_client_services/reports/vexo_api_supervisor_status_history_repository.h"

#include <QSet>
#include <algorithm>

#include "platform/async/future_utils.h"
#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "vexo_api/connect/connect_services.h"
#include "vexo_api/proto/wire_time.h"
#include "vexo_client_services/reports/report_query.h"
#include "vexo_client_services/repository_error_mapping.h"
#include "vexo_client_services/vexo_client_retry_class.h"

namespace vexo {

namespace {

namespace wire = ::vexo::report::v1beta2;

VexoClientFailure historyFailure(
    const QString &word, const QString &message,
    VexoClientFailureRetryability retryability = VexoClientFailureRetryability::never) {
    return VexoClientFailure(QStringLiteral("supervisor.status_history.") + word, message,
                             QStringLiteral("supervisor.status_history.open"),
                             QStringLiteral("supervisor_status_history"), {.retryability = retryability});
}

// ^[A-Za-z0-9_-]{2,64}$
bool isOperatorId(const QString &id) {
    if (id.size() < 2 || id.size() > 64) return false;
    return std::all_of(id.begin(), id.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'_' || c == u'-';
    });
}

using LogStatuses = decltype(VexoApiSupervisorStatusHistoryRepositoryOptions::logStatuses);

class StatusHistoryQuery final : public SupervisorStatusHistoryQuery,
                                 public ReportQuery<SupervisorStatusHistoryChunk> {
public:
    StatusHistoryQuery(async::Scheduler &scheduler, LogStatuses logStatuses,
                       SupervisorStatusHistoryFilter filter, async::Duration requestTimeout,
                       std::function<void(ReportQuery *query)> remove,
                       std::optional<VexoClientFailure> pending)
        : ReportQuery(scheduler, requestTimeout,
                      {.finishedReason = QStringLiteral("Status history query finished."),
                       .stopBound = std::nullopt,
                       .closeResultsAfterStop = true},
                      std::move(remove)),
          logStatuses_(std::move(logStatuses)),
          filter_(std::move(filter)),
          pending_(std::move(pending)) {}

    async::Stream<VexoClientResult<SupervisorStatusHistoryChunk>> results() override {
        return resultStream();
    }
    async::Future<void> close() override { return closeQuery(); }

protected:
    std::optional<VexoClientFailure> startCheck() override { return pending_; }

    VexoClientFailure deadlineFailure() override {
        return historyFailure(QStringLiteral("deadlineExceeded"),
                              QStringLiteral("The status history request timed out."),
                              VexoClientFailureRetryability::safe);
    }

    std::optional<VexoClientFailure> closeFailure() override { return std::nullopt; }

    VexoClientFailure mapError(const std::exception_ptr &error) override {
        return mapRepositoryError(error, QStringLiteral("supervisor.status_history.open"),
                                  VexoClientRetryClasses::supervisorStatusHistory());
    }

    async::StreamSubscription startCall() override {
        const wire::LogStatusesRequest request = supervisorStatusHistoryRequest(filter_);
        std::weak_ptr<ReportQuery> weak = weak_from_this();
        return logStatuses_(request, {.signal = signal()})
            .listen(
                [weak](const wire::LogStatusesResponse &response) {
                    auto self = std::static_pointer_cast<StatusHistoryQuery>(weak.lock());
                    if (self && !self->isFinished()) self->dataStep(response);
                },
                [weak](const async::AsyncError &error) {
                    auto self = weak.lock();
                    if (self && !self->isFinished()) self->failWith(error.exception);
                },
                [weak] {
                    if (auto self = weak.lock()) self->finish(std::nullopt);
                });
    }

private:
    void dataStep(const wire::LogStatusesResponse &response) {
        try {
            if (allowed_.isEmpty()) {
                for (const QString &id : filter_.userIds()) allowed_.insert(text::toLowerCase(id));
            }
            for (const wire::LogStatus &status : response.statuses()) {
                if (!allowed_.contains(
                        text::toLowerCase(text::trim(QString::fromStdString(status.user_id()))))) {
                    finish(historyFailure(QStringLiteral("response_scope_mismatch"),
                                          QStringLiteral("The response contains an unrequested operator.")));
                    return;
                }
            }
            const int take =
                std::min(room(SupervisorStatusHistoryFilter::recordLimit), response.statuses_size());
            SupervisorStatusHistoryChunk chunk;
            chunk.records.reserve(take);
            for (int i = 0; i < take; ++i) {
                chunk.records.append(supervisorStatusHistoryRecordFromWire(response.statuses(i)));
            }
            accept(std::move(chunk), take);
            if (receivedCount() >= SupervisorStatusHistoryFilter::recordLimit) finish(std::nullopt);
        } catch (...) {
            failWith(std::current_exception());
        }
    }

    LogStatuses logStatuses_;
    SupervisorStatusHistoryFilter filter_;
    std::optional<VexoClientFailure> pending_;
    QSet<QString> allowed_;
};

}  // namespace

wire::LogStatusesRequest supervisorStatusHistoryRequest(const SupervisorStatusHistoryFilter &filter) {
    wire::LogStatusesRequest request;
    *request.mutable_start_time() = api::dateTimeToTimestamp(filter.startedAt().toUtc());
    *request.mutable_end_time() = api::dateTimeToTimestamp(filter.endedAt().toUtc());
    for (const QString &id : filter.userIds()) request.add_user_ids(id.toStdString());
    for (const OperatorWorkStatus status : filter.statuses()) {
        request.add_statuses(static_cast<wire::OperatorStatus>(supervisorStatusHistoryStatusWire(status)));
    }
    request.set_limit(static_cast<std::uint32_t>(filter.limit()));
    return request;
}

SupervisorStatusHistoryRecord supervisorStatusHistoryRecordFromWire(const wire::LogStatus &status) {
    SupervisorStatusHistoryRecordFields fields;
    fields.userId = QString::fromStdString(status.user_id());
    fields.status = operatorWorkStatusFromWire(status.status());
    fields.startedAt = api::presentTimestamp(status.has_created(), status.created());
    fields.duration = api::presentDuration(status.has_duration(), status.duration());
    if (status.has_comment()) fields.comment = QString::fromStdString(status.comment());
    return SupervisorStatusHistoryRecord(std::move(fields));
}

struct VexoApiSupervisorStatusHistoryRepository::Running {
    std::vector<std::shared_ptr<StatusHistoryQuery>> queries;
};

VexoApiSupervisorStatusHistoryRepository::VexoApiSupervisorStatusHistoryRepository(
    async::Scheduler &scheduler, std::shared_ptr<api::ConnectCallTransport> transport,
    async::Duration requestTimeout, VexoApiSupervisorStatusHistoryRepositoryOptions options)
    : scheduler_(scheduler),
      transport_(std::move(transport)),
      requestTimeout_(requestTimeout),
      options_(std::move(options)),
      running_(std::make_shared<Running>()) {
    if (requestTimeout_ <= async::Duration::zero()) {
        throw ArgumentError(QStringLiteral("Must be positive."), QStringLiteral("requestTimeout"));
    }
    if (!options_.clock) options_.clock = [&scheduler] { return scheduler.now(); };
    if (!options_.logStatuses) {
        options_.logStatuses = [transport = transport_](const wire::LogStatusesRequest &request,
                                                        api::ConnectCallOptions callOptions) {
            return api::ReportServiceClient(transport).logStatuses(request, std::move(callOptions));
        };
    }
}

VexoApiSupervisorStatusHistoryRepository::~VexoApiSupervisorStatusHistoryRepository() = default;

std::size_t VexoApiSupervisorStatusHistoryRepository::runningCount() const {
    return running_->queries.size();
}

std::shared_ptr<SupervisorStatusHistoryQuery> VexoApiSupervisorStatusHistoryRepository::open(
    const SupervisorStatusHistoryFilter &filter) {
    std::optional<VexoClientFailure> pending;
    if (isClosed()) {
        pending = historyFailure(QStringLiteral("closed"),
                                 QStringLiteral("The status history repository is closed."));
    } else if (!(filter.startedAt() < options_.clock())) {
        pending = historyFailure(QStringLiteral("invalid_start"),
                                 QStringLiteral("The report start must be in the past."));
    } else if (!std::all_of(filter.userIds().begin(), filter.userIds().end(), isOperatorId)) {
        pending =
            historyFailure(QStringLiteral("invalid_user_id"), QStringLiteral("An operator ID is invalid."));
    }
    std::weak_ptr<Running> weakRunning = running_;
    auto remove = [weakRunning](ReportQuery<SupervisorStatusHistoryChunk> *query) {
        if (const auto running = weakRunning.lock()) {
            std::erase_if(running->queries, [query](const auto &held) { return held.get() == query; });
        }
    };
    auto query = std::make_shared<StatusHistoryQuery>(scheduler_, options_.logStatuses, filter,
                                                      requestTimeout_, std::move(remove), std::move(pending));
    query->attach();
    if (!isClosed()) running_->queries.push_back(query);
    return query;
}

async::Future<void> VexoApiSupervisorStatusHistoryRepository::close() {
    return closing_.run([this]() -> async::Future<void> {
        const auto queries = running_->queries;
        std::vector<async::Future<void>> stops;
        for (const auto &query : queries) stops.push_back(query->closeQuery());
        return async::wait(stops);
    });
}

}  // namespace vexo
