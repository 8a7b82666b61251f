#include "vexo_client_contracts/operator/operator_filter_bridges.h"

#include <algorithm>

#include "platform/errors/errors.h"

namespace vexo {

namespace {

// The local midnight `days` days after the local day of `moment`.
DateTime localMidnight(const DateTime &moment, int days = 0) {
    const DateTime local = moment.toLocal();
    return DateTime::local(local.year(), local.month(), local.day() + days);
}

}  // namespace

OperatorStatisticsInterval toStatisticsInterval(const ClientDateRangeFilterValue &range) {
    if (!range.start() || !range.end()) throw ArgumentError(QStringLiteral("Both dates are required."));
    const DateTime start = localMidnight(*range.start());
    const DateTime end = localMidnight(*range.end());
    if (end < start) throw ArgumentError(QStringLiteral("End must not precede start."));
    // The next local midnight, not a fixed 24 hours: the last day may be one of a clock change.
    return {.start = start, .end = localMidnight(end, 1)};
}

ClientDateRangeFilterValue normalizeStatisticsRange(const std::optional<ClientDateRangeFilterValue> &range,
                                                    std::optional<int> days, const DateTime &now) {
    const DateTime today = localMidnight(now);
    if (!range) {
        const int count = std::clamp(days.value_or(1), 1, maximumStatisticsDays);
        return ClientDateRangeFilterValue(localMidnight(today, -(count - 1)), today);
    }
    DateTime start = range->start() ? localMidnight(*range->start())
                                    : (range->end() ? localMidnight(*range->end()) : today);
    DateTime end = range->end() ? localMidnight(*range->end()) : start;
    if (end > today) end = today;
    if (start > end) start = end;
    return ClientDateRangeFilterValue(start, end);
}

ClientFilterData initialOperatorCallHistoryFilterData(const DateTime &now) {
    const DateTime today = localMidnight(now);
    return ClientFilterData({{QStringLiteral("dateRange"), ClientDateRangeFilterValue(today, today)}});
}

}  // namespace vexo
