#pragma once

// The operator service's statistics and call history on the wire:
//   - ListStats: the interval's bounds sent in UTC; the answer's maps with their keys as
//     received, durations zero and times absent when unset, the current status by its wire
//     number (unknown numbers read as unknown).
//   - ListCalls: the filter as a request (the interval in UTC, the call type by number, the
//     outcomes by their wire numbers, the id sets, the phone trimmed, and the daily window in
//     hours and minutes only when the filter has one), and each listed call as a record: a
//     party and a campaign only from the choice that holds them, every text trimmed and absent
//     when that leaves nothing, `hasDuration` whether the duration was sent. A negative call id
//     is the record's ArgumentError.
//
//     auto request = operatorListCallsRequest(filter);
//     OperatorCallHistoryChunk chunk = operatorCallHistoryFromListCalls(response);
//
// Pure; safe from any thread.

#include "vexo/v1alpha6/operator_service.pb.h"
#include "vexo_client_contracts/operator/operator_call_history.h"
#include "vexo_client_contracts/operator/operator_statistics.h"

namespace vexo {

::vexo::v1alpha6::OperatorServiceListStatsRequest operatorListStatsRequest(
    const OperatorStatisticsInterval &interval);
OperatorStatisticsSnapshot operatorStatisticsFromListStats(
    const ::vexo::v1alpha6::OperatorServiceListStatsResponse &response);

::vexo::v1alpha6::OperatorServiceListCallsRequest operatorListCallsRequest(
    const OperatorCallHistoryFilter &filter);
OperatorCallRecord operatorCallRecordFromWire(
    const ::vexo::v1alpha6::OperatorServiceListCallsResponse::Call &call);
OperatorCallHistoryChunk operatorCallHistoryFromListCalls(
    const ::vexo::v1alpha6::OperatorServiceListCallsResponse &response);

}  // namespace vexo
