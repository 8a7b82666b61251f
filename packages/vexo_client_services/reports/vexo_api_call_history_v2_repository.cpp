#include "vexo_client_services/reports/vexo_api_call_history_v2_repository.h"

#include <algorithm>

#include "platform/async/future_utils.h"
#include "platform/errors/errors.h"
#include "vexo_api/connect/connect_services.h"
#include "vexo_api/proto/wire_time.h"
#include "vexo_client_services/reports/report_query.h"
#include "vexo_client_services/repository_error_mapping.h"
#include "vexo_client_services/vexo_client_retry_class.h"

namespace vexo {

namespace {

namespace wire = ::vexo::report::v1beta2;

const QString operationName = QStringLiteral("call_history_v2.open");
const QString sourceName = QStringLiteral("call_history_v2");

VexoClientFailure queryFailure(
    const QString &word, const QString &message,
    VexoClientFailureRetryability retryability = VexoClientFailureRetryability::never) {
    return VexoClientFailure(QStringLiteral("call_history_v2.") + word, message, operationName, sourceName,
                             {.retryability = retryability});
}

CallHistoryV2Party party(CallHistoryV2PartyKind kind, const std::string &value) {
    return {.kind = kind, .value = QString::fromStdString(value)};
}

CallHistoryV2Gateway gatewayFromWire(int number) {
    switch (number) {
        case wire::CALL_GATEWAY_INBOUND:
            return CallHistoryV2Gateway::inbound;
        case wire::CALL_GATEWAY_OUTBOUND:
            return CallHistoryV2Gateway::outbound;
        case wire::CALL_GATEWAY_UNSPECIFIED:
            return CallHistoryV2Gateway::internal;
        default:
            return CallHistoryV2Gateway::unknown;
    }
}

CallHistoryV2QueueStatus queueStatusFromWire(int number) {
    switch (number) {
        case wire::QUEUE_CALL_STATUS_UNSPECIFIED:
            return CallHistoryV2QueueStatus::unspecified;
        case wire::QUEUE_CALL_STATUS_MISSED:
            return CallHistoryV2QueueStatus::missed;
        case wire::QUEUE_CALL_STATUS_CANCELED:
            return CallHistoryV2QueueStatus::canceled;
        case wire::QUEUE_CALL_STATUS_SHORT:
            return CallHistoryV2QueueStatus::short_;
        case wire::QUEUE_CALL_STATUS_UNSUCCESSFUL:
            return CallHistoryV2QueueStatus::unsuccessful;
        case wire::QUEUE_CALL_STATUS_SUCCESS:
            return CallHistoryV2QueueStatus::success;
        default:
            return CallHistoryV2QueueStatus::unknown;
    }
}

wire::TimeOfDay timeOfDay(int minute) {
    wire::TimeOfDay time;
    time.set_hours(minute / 60);
    time.set_minutes(minute % 60);
    return time;
}

using LogCalls2 = decltype(VexoApiCallHistoryV2RepositoryOptions::logCalls2);

class CallHistoryV2QueryImpl final : public CallHistoryV2Query, public ReportQuery<CallHistoryV2Chunk> {
public:
    using StartCheck = std::function<std::optional<VexoClientFailure>()>;

    CallHistoryV2QueryImpl(async::Scheduler &scheduler, CallHistoryV2Filter filter,
                           async::Duration requestTimeout, StartCheck check,
                           std::function<void(ReportQuery *query)> remove, LogCalls2 logCalls2)
        : ReportQuery(scheduler, requestTimeout,
                      {.finishedReason = QStringLiteral("Call history query finished."),
                       .stopBound = VexoApiCallHistoryV2Repository::cancellationTimeout,
                       .closeResultsAfterStop = false},
                      std::move(remove)),
          filter_(std::move(filter)),
          check_(std::move(check)),
          logCalls2_(std::move(logCalls2)) {}

    async::Stream<VexoClientResult<CallHistoryV2Chunk>> results() override { return resultStream(); }
    async::Future<void> close() override { return closeQuery(); }

protected:
    std::optional<VexoClientFailure> startCheck() override { return check_ ? check_() : std::nullopt; }

    VexoClientFailure deadlineFailure() override {
        return queryFailure(QStringLiteral("deadline_exceeded"),
                            QStringLiteral("The call history request timed out."),
                            VexoClientFailureRetryability::safe);
    }
    api::ConnectCode deadlineStatus() const override { return api::ConnectCode::deadlineExceeded; }

    std::optional<VexoClientFailure> closeFailure() override {
        return queryFailure(QStringLiteral("canceled"),
                            QStringLiteral("The call history request was canceled."));
    }

    VexoClientFailure mapError(const std::exception_ptr &error) override {
        // The code and retryability follow the error; the message stays the same whatever it was.
        const VexoClientFailure mapped =
            mapRepositoryError(error, operationName, VexoClientRetryClasses::callHistoryV2());
        return VexoClientFailure(mapped.code(), QStringLiteral("The call history request failed."),
                                 mapped.operation(), mapped.source(),
                                 {.retryability = mapped.retryability(),
                                  .cause = mapped.cause(),
                                  .stackTrace = mapped.stackTrace()});
    }

    async::StreamSubscription startCall() override {
        const wire::LogCalls2Request request = callHistoryV2Request(filter_);
        // The call ends at the query's deadline even should the timer be late, and with the query.
        async::CancellationSignal callSignal = async::CancellationSignal::withDeadline(
            scheduler(), requestTimeout(),
            std::make_exception_ptr(api::ConnectException(
                api::ConnectCode::deadlineExceeded, QStringLiteral("The call history request timed out."))),
            &signal());
        std::weak_ptr<ReportQuery> weak = weak_from_this();
        return logCalls2_(request, {.signal = callSignal})
            .listen(
                [weak](const wire::LogCalls2Response &response) {
                    auto self = std::static_pointer_cast<CallHistoryV2QueryImpl>(weak.lock());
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
    void dataStep(const wire::LogCalls2Response &response) {
        try {
            const int take = std::min(room(CallHistoryV2Filter::recordLimit), response.calls_size());
            CallHistoryV2Chunk chunk;
            chunk.records.reserve(take);
            for (int i = 0; i < take; ++i)
                chunk.records.append(callHistoryV2RecordFromWire(response.calls(i)));
            accept(std::move(chunk), take);
            if (receivedCount() >= CallHistoryV2Filter::recordLimit) finish(std::nullopt);
        } catch (...) {
            failWith(std::current_exception());
        }
    }

    CallHistoryV2Filter filter_;
    StartCheck check_;
    LogCalls2 logCalls2_;
};

}  // namespace

wire::LogCalls2Request callHistoryV2Request(const CallHistoryV2Filter &filter) {
    wire::LogCalls2Request request;
    *request.mutable_start_time() = api::dateTimeToTimestamp(filter.from());
    *request.mutable_end_time() = api::dateTimeToTimestamp(filter.to());
    if (const auto &range = filter.timeRange()) {
        *request.mutable_time_range()->mutable_start_time() = timeOfDay(range->startMinute());
        *request.mutable_time_range()->mutable_end_time() = timeOfDay(range->endMinute());
    }
    for (const QString &id : filter.inboundIds()) request.add_inbound_ids(id.toStdString());
    for (const QString &id : filter.outboundIds()) request.add_outbound_ids(id.toStdString());
    for (const QString &id : filter.queueIds()) request.add_queue_ids(id.toStdString());
    for (const QString &id : filter.ivrIds()) request.add_ivr_ids(id.toStdString());
    request.set_phone(filter.phone().toStdString());
    for (const QString &id : filter.userIds()) request.add_user_ids(id.toStdString());
    request.set_call_type(static_cast<wire::CallTypeFilter>(callHistoryV2CallTypeWire(filter.callType())));
    for (const CallHistoryV2Hangup hangup : filter.hangups()) {
        request.add_hangups(static_cast<wire::CallHangup>(callHistoryV2HangupWire(hangup)));
    }
    request.set_limit(static_cast<std::uint32_t>(filter.limit()));
    return request;
}

CallHistoryV2Record callHistoryV2RecordFromWire(const wire::LogCall2 &call) {
    CallHistoryV2RecordFields fields;
    fields.id = QString::number(call.id());
    fields.isInbound = call.is_inbound();
    fields.gateway = gatewayFromWire(call.gateway());
    if (call.has_user_id()) fields.localParty = party(CallHistoryV2PartyKind::user, call.user_id());
    if (call.has_external()) fields.localParty = party(CallHistoryV2PartyKind::external, call.external());
    if (call.has_other_user_id())
        fields.peerParty = party(CallHistoryV2PartyKind::user, call.other_user_id());
    if (call.has_other_external())
        fields.peerParty = party(CallHistoryV2PartyKind::external, call.other_external());
    fields.brokerUserId = QString::fromStdString(call.broker_user_id());
    if (call.has_queue()) {
        fields.queue = CallHistoryV2Queue{.queueId = QString::fromStdString(call.queue().queue_id()),
                                          .status = queueStatusFromWire(call.queue().status())};
    }
    if (call.has_inbound_id()) {
        fields.campaign = CallHistoryV2Campaign{.kind = CallHistoryV2CampaignKind::inbound,
                                                .id = QString::fromStdString(call.inbound_id())};
    }
    if (call.has_outbound_id()) {
        fields.campaign = CallHistoryV2Campaign{.kind = CallHistoryV2CampaignKind::outbound,
                                                .id = QString::fromStdString(call.outbound_id())};
    }
    fields.customerId = QString::fromStdString(call.customer_id());
    fields.isConsult = call.is_consult();
    if (call.has_ivr()) {
        fields.ivr = CallHistoryV2Ivr{.menuId = QString::fromStdString(call.ivr().menu_id()),
                                      .destination = QString::fromStdString(call.ivr().destination()),
                                      .status = QString::fromStdString(call.ivr().status())};
    }
    fields.hangup = callHistoryV2HangupFromWire(call.hangup());
    fields.createdAt = api::presentTimestamp(call.has_created(), call.created());
    fields.answeredAt = api::presentTimestamp(call.has_answered(), call.answered());
    fields.transferredAt = api::presentTimestamp(call.has_transferred(), call.transferred());
    fields.endedAt = api::presentTimestamp(call.has_ended(), call.ended());
    fields.holdDuration = api::presentDuration(call.has_hold_duration(), call.hold_duration());
    fields.hasRecord = call.has_record();
    fields.callId = QString::fromStdString(call.call_id());
    fields.parentCallId = QString::fromStdString(call.parent_call_id());
    return CallHistoryV2Record(std::move(fields));
}

struct VexoApiCallHistoryV2Repository::Running {
    std::vector<std::shared_ptr<CallHistoryV2QueryImpl>> queries;
    bool closed = false;
};

VexoApiCallHistoryV2Repository::VexoApiCallHistoryV2Repository(
    async::Scheduler &scheduler, std::shared_ptr<api::ConnectCallTransport> transport, QUrl endpoint,
    async::Duration requestTimeout, VexoApiCallHistoryV2RepositoryOptions options)
    : scheduler_(scheduler),
      transport_(std::move(transport)),
      endpoint_(std::move(endpoint)),
      requestTimeout_(requestTimeout),
      options_(std::move(options)),
      running_(std::make_shared<Running>()) {
    if (requestTimeout_ <= async::Duration::zero() || cancellationTimeout <= async::Duration::zero()) {
        throw ArgumentError(QStringLiteral("Request and cancellation timeouts must be positive."));
    }
    if (!options_.clock) options_.clock = [&scheduler] { return scheduler.now(); };
    if (!options_.logCalls2) {
        options_.logCalls2 = [transport = transport_](const wire::LogCalls2Request &request,
                                                      api::ConnectCallOptions callOptions) {
            return api::ReportServiceClient(transport).logCalls2(request, std::move(callOptions));
        };
    }
}

VexoApiCallHistoryV2Repository::~VexoApiCallHistoryV2Repository() = default;

VexoClientFailure VexoApiCallHistoryV2Repository::closedFailure() {
    return queryFailure(QStringLiteral("closed"), QStringLiteral("The call history repository is closed."));
}

std::size_t VexoApiCallHistoryV2Repository::runningCount() const {
    return running_->queries.size();
}

std::shared_ptr<CallHistoryV2Query> VexoApiCallHistoryV2Repository::open(const CallHistoryV2Filter &filter) {
    std::weak_ptr<Running> weakRunning = running_;
    auto clock = options_.clock;
    auto check = [weakRunning, clock, from = filter.from()]() -> std::optional<VexoClientFailure> {
        const auto running = weakRunning.lock();
        if (!running || running->closed) return closedFailure();
        if (!(from < clock())) {
            return queryFailure(QStringLiteral("invalid_start"),
                                QStringLiteral("The report start must be in the past."));
        }
        return std::nullopt;
    };
    auto remove = [weakRunning](ReportQuery<CallHistoryV2Chunk> *query) {
        if (const auto running = weakRunning.lock()) {
            std::erase_if(running->queries, [query](const auto &held) { return held.get() == query; });
        }
    };
    auto query = std::make_shared<CallHistoryV2QueryImpl>(
        scheduler_, filter, requestTimeout_, std::move(check), std::move(remove), options_.logCalls2);
    query->attach();
    if (!running_->closed) running_->queries.push_back(query);
    return query;
}

VexoClientResult<CallHistoryV2Recording> VexoApiCallHistoryV2Repository::recordingFor(
    const QString &recordingId) const {
    if (running_->closed) return VexoClientFailureResult(closedFailure());
    const std::optional<qint64> id = parseCallHistoryV2RecordingId(recordingId);
    if (!id) {
        return VexoClientFailureResult(
            queryFailure(QStringLiteral("invalid_recording_id"),
                         QStringLiteral("The recording ID must be a positive int64.")));
    }
    const QUrl url = endpoint_.resolved(QUrl(QStringLiteral("/records/") + QString::number(*id)));
    return VexoClientSuccess<CallHistoryV2Recording>(CallHistoryV2Recording(*id, url));
}

async::Future<void> VexoApiCallHistoryV2Repository::close() {
    return closing_.run([this]() -> async::Future<void> {
        running_->closed = true;
        const auto queries = running_->queries;
        std::vector<async::Future<void>> stops;
        for (const auto &query : queries) {
            query->finish(closedFailure());
            stops.push_back(query->stopped());
        }
        return async::wait(stops);
    });
}

}  // namespace vexo
