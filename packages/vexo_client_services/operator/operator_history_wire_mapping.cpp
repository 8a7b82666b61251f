#include "vexo_client_services/operator/operator_history_wire_mapping.h"

#include "platform/text/text.h"
#include "vexo_api/proto/wire_entries.h"
#include "vexo_api/proto/wire_time.h"

namespace vexo {

namespace {

using ::vexo::v1alpha6::OperatorCallStats;
using ::vexo::v1alpha6::OperatorServiceListCallsRequest;
using ::vexo::v1alpha6::OperatorServiceListCallsResponse;
using ::vexo::v1alpha6::OperatorServiceListStatsRequest;
using ::vexo::v1alpha6::OperatorServiceListStatsResponse;

Duration durationOrZero(bool present, const google::protobuf::Duration &duration) {
    return present ? api::protoDurationToDuration(duration) : Duration::zero();
}

std::optional<DateTime> utcTime(bool present, const google::protobuf::Timestamp &timestamp) {
    if (!present) return std::nullopt;
    return api::timestampToDateTime(timestamp).toUtc();
}

OperatorCallAggregate aggregateOf(const OperatorCallStats &stats) {
    return {.callSuccessful = stats.call_successful(),
            .callTotal = stats.call_total(),
            .talkAvg = durationOrZero(stats.has_talk_avg(), stats.talk_avg()),
            .talkTotal = durationOrZero(stats.has_talk_total(), stats.talk_total()),
            .lastCall = utcTime(stats.has_last_call(), stats.last_call())};
}

template <class Entries>
QMap<QString, OperatorCallAggregate> aggregatesOf(const Entries &entries) {
    QMap<QString, OperatorCallAggregate> out;
    for (const auto &[key, stats] : api::readEntries(entries)) {
        out.insert(QString::fromStdString(key), aggregateOf(stats));
    }
    return out;
}

std::optional<QString> trimmedText(const std::string &value) {
    QString trimmed = text::trim(QString::fromStdString(value));
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

void addIds(google::protobuf::RepeatedPtrField<std::string> *out, const QStringList &ids) {
    for (const QString &id : ids) out->Add(id.toStdString());
}

int callTypeWire(const std::optional<OperatorCallType> &type) {
    if (!type) return OperatorServiceListCallsRequest::CALL_TYPE_UNSPECIFIED;
    switch (*type) {
        case OperatorCallType::internal:
            return OperatorServiceListCallsRequest::CALL_TYPE_INTERNAL;
        case OperatorCallType::incoming:
            return OperatorServiceListCallsRequest::CALL_TYPE_INCOMING;
        case OperatorCallType::outgoing:
            return OperatorServiceListCallsRequest::CALL_TYPE_OUTGOING;
        default:
            // The filter refuses every other type.
            return OperatorServiceListCallsRequest::CALL_TYPE_UNSPECIFIED;
    }
}

}  // namespace

OperatorServiceListStatsRequest operatorListStatsRequest(const OperatorStatisticsInterval &interval) {
    OperatorServiceListStatsRequest request;
    *request.mutable_start_time() = api::dateTimeToTimestamp(interval.start.toUtc());
    *request.mutable_end_time() = api::dateTimeToTimestamp(interval.end.toUtc());
    return request;
}

OperatorStatisticsSnapshot operatorStatisticsFromListStats(const OperatorServiceListStatsResponse &response) {
    const auto &statuses = response.statuses();
    return OperatorStatisticsSnapshot({
        .queues = aggregatesOf(response.queues()),
        .inbound = aggregatesOf(response.inbound()),
        .outbound = aggregatesOf(response.outbound()),
        .manual = aggregateOf(response.manual()),
        .statuses = {.blockedCount = statuses.blocked_count(),
                     .availableSumDuration = durationOrZero(statuses.has_available_sum_duration(),
                                                            statuses.available_sum_duration()),
                     .processingSumDuration = durationOrZero(statuses.has_processing_sum_duration(),
                                                             statuses.processing_sum_duration()),
                     .onBreakSumDuration = durationOrZero(statuses.has_on_break_sum_duration(),
                                                          statuses.on_break_sum_duration()),
                     .notDisturbSumDuration = durationOrZero(statuses.has_not_disturb_sum_duration(),
                                                             statuses.not_disturb_sum_duration()),
                     .blockedSumDuration =
                         durationOrZero(statuses.has_blocked_sum_duration(), statuses.blocked_sum_duration()),
                     .onCallsSumDuration = durationOrZero(statuses.has_on_calls_sum_duration(),
                                                          statuses.on_calls_sum_duration())},
        .currentStatus = operatorWorkStatusFromWire(static_cast<int>(response.current_status())),
        .currentStatusSince = utcTime(response.has_changed(), response.changed()),
    });
}

OperatorServiceListCallsRequest operatorListCallsRequest(const OperatorCallHistoryFilter &filter) {
    OperatorServiceListCallsRequest request;
    *request.mutable_interval()->mutable_start_time() = api::dateTimeToTimestamp(filter.startedAt().toUtc());
    *request.mutable_interval()->mutable_end_time() = api::dateTimeToTimestamp(filter.endedAt().toUtc());
    request.set_call_type(
        static_cast<OperatorServiceListCallsRequest::CallType>(callTypeWire(filter.type())));
    for (OperatorCallOutcome outcome : filter.outcomes()) {
        request.add_statuses(static_cast<::vexo::v1alpha6::CallStatus>(operatorCallOutcomeWire(outcome)));
    }
    addIds(request.mutable_inbound_ids(), filter.inboundIds());
    addIds(request.mutable_outbound_ids(), filter.outboundIds());
    addIds(request.mutable_queue_ids(), filter.queueIds());
    request.set_phone_number(filter.phone() ? text::trim(*filter.phone()).toStdString() : std::string());
    if (filter.dailyStart() && filter.dailyEnd()) {
        // The server's window has minutes at most: the seconds of the bounds stay here.
        auto *window = request.mutable_day_time_filter();
        window->mutable_from()->set_hours(filter.dailyStart()->hour);
        window->mutable_from()->set_minutes(filter.dailyStart()->minute);
        window->mutable_to()->set_hours(filter.dailyEnd()->hour);
        window->mutable_to()->set_minutes(filter.dailyEnd()->minute);
    }
    return request;
}

OperatorCallRecord operatorCallRecordFromWire(const OperatorServiceListCallsResponse::Call &call) {
    OperatorCallRecordFields fields{
        .callId = call.call_id(),
        .createdAt = utcTime(call.has_created(), call.created()),
        .inbound = call.inbound(),
        .external = call.external(),
        .outcome = operatorCallOutcomeFromWire(static_cast<int>(call.status())),
        .duration = durationOrZero(call.has_duration(), call.duration()),
        .hasDuration = call.has_duration(),
        .waiting = durationOrZero(call.has_waiting(), call.waiting()),
        .hasRecord = call.has_record(),
        .queueId = trimmedText(call.queue_id()),
    };
    if (call.has_user_id()) fields.userId = trimmedText(call.user_id());
    if (call.has_phone()) fields.phone = trimmedText(call.phone());
    if (call.has_inbound_id()) {
        fields.campaignKind = OperatorCampaignKind::inbound;
        fields.campaignId = trimmedText(call.inbound_id());
    } else if (call.has_outbound_id()) {
        fields.campaignKind = OperatorCampaignKind::outbound;
        fields.campaignId = trimmedText(call.outbound_id());
    }
    return OperatorCallRecord(std::move(fields));
}

OperatorCallHistoryChunk operatorCallHistoryFromListCalls(const OperatorServiceListCallsResponse &response) {
    QList<OperatorCallRecord> records;
    records.reserve(response.calls_size());
    for (const auto &call : response.calls()) records.append(operatorCallRecordFromWire(call));
    return OperatorCallHistoryChunk(records);
}

}  // namespace vexo
