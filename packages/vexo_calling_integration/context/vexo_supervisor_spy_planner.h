#pragma once

// The intent of a supervisor's listen-in call on one operator: it dials "user_spy#" and the
// operator's user id. Once the call runs, the mode's DTMF sequence switches what the supervisor does.
//
//     auto plan = VexoSupervisorSpyPlanner::plan({.displayName = "Anna", .userId = "42"});
//     plan.intent.destination();   // "user_spy#42"

#include <QString>
#include <optional>

#include "vexo_calling_integration/context/vexo_outgoing_call_intent.h"

namespace vexo {

enum class VexoSupervisorSpyMode { listenOnly, whisperToOperator };

// "0" to listen only, "2" to speak to the operator alone.
QString dtmfOf(VexoSupervisorSpyMode mode);

struct VexoSupervisorSpyPlan {
    VexoOutgoingCallIntent intent;
};

class VexoSupervisorSpyPlanner {
public:
    struct Request {
        std::optional<QString> displayName = {};
        QString userId;
    };

    // Throws ArgumentError (userId) "userId must not be empty." for a blank id, and
    // CallingException "call.invalid_target" for one the destination cannot carry.
    static VexoSupervisorSpyPlan plan(const Request &request);
};

}  // namespace vexo
