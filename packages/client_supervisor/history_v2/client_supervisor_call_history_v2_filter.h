#pragma once

// The supervisor's call-history search form "supervisor.report.log_calls2" and its conversions:
//   - buildCallHistoryV2FilterSchema: nine fields (period, operators, phone, working hours, call
//     type, hang-up, inbound and outbound campaigns, group numbers); no day after `day`'s own.
//   - initialCallHistoryV2FilterData: today and the given operators.
//   - migrateCallHistoryV2FilterData: a draft of the older form (one source kind "callScopeType"
//     with its "callScopeIds") holds the ids under that kind's own field; "ivr" stays as it was.
//   - callHistoryV2FilterFromData: ArgumentError "Проверьте параметры фильтра." for a form with
//     issues, "Выберите доступных операторов." for no operator or one no longer allowed,
//     "Выбранный источник больше недоступен." for a source no longer offered, then the phone's and
//     the filter's own refusals. The period runs from the local midnight of its first day to the
//     local midnight after its last.
//   - normalizeCallHistoryV2Phone: "" or ten digits; "8-912-345-67-89" gives "9123456789".
//   - toFilter: an agent's calls of today from one source; StateError "The selected agent or
//     source is no longer available." when either is no longer allowed.
// Ids are compared by identifier key and handed on as chosen.
//
//     const auto filter = callHistoryV2FilterFromData(draft, directory.allowedUserIds(), sources, now);
//
// Pure functions, safe from any thread.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include "platform/time/date_time.h"
#include "vexo_client_contracts/filters/client_filter_data.h"
#include "vexo_client_contracts/filters/client_filter_schema.h"
#include "vexo_client_contracts/reports/call_history_v2_agent_context.h"
#include "vexo_client_contracts/reports/call_history_v2_filter.h"

namespace vexo {

inline const QString callHistoryV2FilterSchemaId = QStringLiteral("supervisor.report.log_calls2");
// Where the search keeps its form and its last complete result.
inline const QString callHistoryV2Page = QStringLiteral("call-history-v2");
inline const QString callHistoryV2LatestQueryKey = QStringLiteral("latest-explicit-single-source-query");

// "Завершён оператором" …; "Не определено" for unspecified and unknown.
QString callHistoryV2HangupLabel(CallHistoryV2Hangup hangup);

ClientFilterSchema buildCallHistoryV2FilterSchema(const DateTime &day);
ClientFilterData initialCallHistoryV2FilterData(const DateTime &now, const QStringList &userIds);
ClientFilterData migrateCallHistoryV2FilterData(const ClientFilterData &data);

// `allowedSourceIds`: by field id ("inboundCampaigns", "outboundCampaigns", "queues", "ivr"); a
// missing field allows nothing.
CallHistoryV2Filter callHistoryV2FilterFromData(const ClientFilterData &data,
                                                const QSet<QString> &allowedUserIds,
                                                const QHash<QString, QSet<QString>> &allowedSourceIds,
                                                const DateTime &now);

QString normalizeCallHistoryV2Phone(const QString &text);

CallHistoryV2Filter toFilter(const CallHistoryV2AgentContext &context, const QStringList &allowedUserIds,
                             const QStringList &allowedSourceIds);

}  // namespace vexo
