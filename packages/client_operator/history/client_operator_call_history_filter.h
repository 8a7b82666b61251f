#pragma once

// The operator's call-history filter: the form "operator.list_calls" for a search scope, the
// conversion of its values into the repository's OperatorCallHistoryFilter, the repair of values
// stored by older layouts, and the order of the loaded records.
//   - operatorCallHistoryFilterFromData: ArgumentError "Invalid Operator ListCalls filter: " and
//     the validation codes joined by ", " when the form refuses the values; the filter's own
//     ArgumentErrors pass through. The range runs from the local midnight of its first day to the
//     local midnight after its last, so a day of a clock change spans 23 or 25 hours.
//   - normalizeOperatorCallHistoryFilterData: an older "queues", "inboundCampaigns" or
//     "outboundCampaigns" selection becomes the search scope; "interval" and a call type "any" go.
//   - compareOperatorCallRecords: records without a start time first, then by start time, ties
//     by call id ascending.
// "Today" is the local calendar day of `now`.
//
//     const auto schema = operatorCallHistoryFilterSchema(QStringLiteral("queue"), now);
//     const OperatorCallHistoryFilter filter = operatorCallHistoryFilterFromData(data, now);
//
// Pure functions, safe from any thread.

#include <QString>
#include <optional>

#include "platform/time/date_time.h"
#include "vexo_client_contracts/filters/client_filter_data.h"
#include "vexo_client_contracts/filters/client_filter_schema.h"
#include "vexo_client_contracts/filters/client_filter_value.h"
#include "vexo_client_contracts/operator/operator_call_history.h"

namespace vexo {

inline const QString operatorCallHistorySchemaId = QStringLiteral("operator.list_calls");

enum class ClientOperatorCallHistorySortOrder { newestFirst, oldestFirst };

// "newestFirst" or "oldestFirst".
QString clientOperatorCallHistorySortOrderName(ClientOperatorCallHistorySortOrder order);
// Any text other than "oldestFirst", none included, reads as newestFirst.
ClientOperatorCallHistorySortOrder clientOperatorCallHistorySortOrderFromName(
    const std::optional<QString> &name);

// `scopeType`: "queue", "inboundCampaign", "outboundCampaign" or none; another text counts as none.
ClientFilterSchema operatorCallHistoryFilterSchema(const std::optional<QString> &scopeType,
                                                   const DateTime &now);

OperatorCallHistoryFilter operatorCallHistoryFilterFromData(const ClientFilterData &data,
                                                            const DateTime &now);

ClientFilterData normalizeOperatorCallHistoryFilterData(const std::optional<ClientFilterData> &data,
                                                        const DateTime &now);

// 24:00 reads as none: the window then has no end of its own.
std::optional<OperatorHistoryTimeOfDay> toOperatorHistoryTimeOfDay(
    const std::optional<ClientTimeOfDayValue> &value);

// Negative when `a` comes first in oldest-first order, zero for the same start and call id.
int compareOperatorCallRecords(const OperatorCallRecord &a, const OperatorCallRecord &b);

}  // namespace vexo
