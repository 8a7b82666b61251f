#include "vexo_client_contracts/reports/call_history_v2_agent_context.h"

#include <utility>

namespace vexo {
namespace {

// Midnight of the given day read in the zone the moment is read in; the day rolls over month and
// year ends (day 32 is the first of the next month).
DateTime midnightOf(const DateTime &moment, int dayOffset) {
    const int year = moment.year();
    const int month = moment.month();
    const int day = moment.day() + dayOffset;
    const DateTime midnight =
        moment.isUtc() ? DateTime::utc(year, month, day) : DateTime::local(year, month, day);
    return midnight.toUtc();
}

}  // namespace

CallHistoryV2AgentContext::CallHistoryV2AgentContext(const DateTime &now, CallHistoryV2Origin origin,
                                                     QString sourceId, QString sourceTitle,
                                                     QString agentUserId, QString agentName)
    : origin_(origin),
      sourceId_(std::move(sourceId)),
      agentUserId_(std::move(agentUserId)),
      sourceTitle_(std::move(sourceTitle)),
      agentName_(std::move(agentName)),
      dayStart_(midnightOf(now, 0)),
      dayEnd_(midnightOf(now, 1)) {}

}  // namespace vexo
