#pragma once

// What the operator's statistics and call-history pages make of their filter values:
//   - toStatisticsInterval(range): from the local midnight of the first day to the local
//     midnight after the last, so a day of a clock change spans 23 or 25 hours. ArgumentError
//     "Both dates are required." without both bounds, "End must not precede start." when the
//     end comes first.
//   - normalizeStatisticsRange(range, days, now): the period as local days. Without a range the
//     last `days` days ending today (1 when none, held within 1..3650); with one its days, a
//     missing bound taken from the other (today when both are missing), an end after today moved
//     back to today, a start after the end moved to the end.
//   - initialOperatorCallHistoryFilterData(now): the data whose only value is "dateRange" from
//     today to today.
// "Today" is the local calendar day of `now`.
//
//     toStatisticsInterval(ClientDateRangeFilterValue(DateTime::local(2024, 3, 31), DateTime::local(2024, 3,
//     31))); normalizeStatisticsRange(std::nullopt, 7, now);   // the six days before today and today
//
// Pure functions, safe from any thread.

#include <optional>

#include "platform/time/date_time.h"
#include "vexo_client_contracts/filters/client_filter_data.h"
#include "vexo_client_contracts/filters/client_filter_value.h"
#include "vexo_client_contracts/operator/operator_statistics.h"

namespace vexo {

inline constexpr int maximumStatisticsDays = 3650;

OperatorStatisticsInterval toStatisticsInterval(const ClientDateRangeFilterValue &range);

ClientDateRangeFilterValue normalizeStatisticsRange(const std::optional<ClientDateRangeFilterValue> &range,
                                                    std::optional<int> days, const DateTime &now);

ClientFilterData initialOperatorCallHistoryFilterData(const DateTime &now);

}  // namespace vexo
