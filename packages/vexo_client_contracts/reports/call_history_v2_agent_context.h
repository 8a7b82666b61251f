#pragma once

// What a detail page hands to the call-history view when a supervisor opens one agent's calls of
// today: where it was opened from, the agent, and the bounds of the calendar day of the moment it
// was made.
//
//     auto context = std::make_shared<const CallHistoryV2AgentContext>(
//         scheduler.now(), CallHistoryV2Origin::task, taskId, taskTitle, userId, userName);
//     context->dayStart();   // local midnight that began today, held in UTC
//
// The bounds are midnight of the moment's own calendar date and of the next date, read in the
// moment's zone (local for a local moment, UTC for a UTC one), and held in UTC; the span is 23 or
// 25 hours on the days the local clock changes. A midnight the local clock skips is read as
// DateTime::local reads a missing local time. A context is one particular request of the user's:
// it compares by identity, so it is neither copied nor compared by value, and is handed on as a
// shared pointer. Immutable, safe from any thread.

#include <QString>

#include "platform/time/date_time.h"
#include "vexo_client_contracts/reports/call_history_v2_origin.h"

namespace vexo {

class CallHistoryV2AgentContext {
public:
    CallHistoryV2AgentContext(const DateTime &now, CallHistoryV2Origin origin, QString sourceId,
                              QString sourceTitle, QString agentUserId, QString agentName);
    CallHistoryV2AgentContext(const CallHistoryV2AgentContext &) = delete;
    CallHistoryV2AgentContext &operator=(const CallHistoryV2AgentContext &) = delete;

    CallHistoryV2Origin origin() const { return origin_; }
    const QString &sourceId() const { return sourceId_; }
    const QString &agentUserId() const { return agentUserId_; }
    const QString &sourceTitle() const { return sourceTitle_; }
    const QString &agentName() const { return agentName_; }
    const DateTime &dayStart() const { return dayStart_; }
    const DateTime &dayEnd() const { return dayEnd_; }

private:
    CallHistoryV2Origin origin_;
    QString sourceId_;
    QString agentUserId_;
    QString sourceTitle_;
    QString agentName_;
    DateTime dayStart_;
    DateTime dayEnd_;
};

}  // namespace vexo
