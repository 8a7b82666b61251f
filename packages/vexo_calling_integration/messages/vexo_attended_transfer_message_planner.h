#pragma once

// After this client completes an attended transfer, which "AttendedTransferCallData" messages tell
// the two parties who is now on the line: each party that is an operator (a user with both an id
// and an agent id) gets one message describing the other side, and one user never gets two.
// The sender is the current sender id (the controller's account label), trimmed, else the fallback.
// The sequence in the message ids only grows. UI thread only.
//
//     VexoAttendedTransferMessagePlanner planner([&] { return label; }, [&] { return scheduler.now(); });
//     for (const auto &planned : planner.plan(consultation, primary)) send(planned.target, planned.message);

#include <QString>
#include <functional>
#include <vector>

#include "platform/time/date_time.h"
#include "vexo_calling/contracts/calling_message_address.h"
#include "vexo_calling_integration/context/vexo_call_context.h"
#include "vexo_calling_integration/messages/vexo_calling_message.h"

namespace vexo {

struct VexoPlannedCallingMessage {
    CallingMessageAddress target;
    VexoAttendedTransferCallDataMessage message;
    friend bool operator==(const VexoPlannedCallingMessage &, const VexoPlannedCallingMessage &) = default;
};

class VexoAttendedTransferMessagePlanner {
public:
    static inline const QString fallbackSenderId = QStringLiteral("-");

    VexoAttendedTransferMessagePlanner(std::function<QString()> currentSenderId,
                                       std::function<DateTime()> clock);

    // The message to the consultation call's party first, then the one to the primary call's party.
    std::vector<VexoPlannedCallingMessage> plan(const VexoCallContext &consultation,
                                                const VexoCallContext &primary);

private:
    std::function<QString()> currentSenderId_;
    std::function<DateTime()> clock_;
    qint64 sequence_ = 0;
};

}  // namespace vexo
