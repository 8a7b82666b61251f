#include "vexo_calling_integration/context/vexo_supervisor_spy_planner.h"

#include "platform/errors/errors.h"
#include "vexo_calling/contracts/text_rules.h"
#include "vexo_calling_integration/context/vexo_call_context.h"

namespace vexo {

QString dtmfOf(VexoSupervisorSpyMode mode) {
    switch (mode) {
        case VexoSupervisorSpyMode::listenOnly:
            return QStringLiteral("0");
        case VexoSupervisorSpyMode::whisperToOperator:
            return QStringLiteral("2");
    }
    return {};
}

VexoSupervisorSpyPlan VexoSupervisorSpyPlanner::plan(const Request &request) {
    const QString userId = contracts_text::trimmed(request.userId);
    if (userId.isEmpty())
        throw ArgumentError(QStringLiteral("userId must not be empty."), QStringLiteral("userId"));
    VexoPartyReference party;
    party.kind = VexoPartyKind::user;
    party.id = userId;
    party.displayName = request.displayName;
    VexoCallDisplayInfo info;
    info.displayName = request.displayName;
    info.userId = userId;
    info.source = VexoCallDisplaySource::supervisorSpy;
    return {VexoOutgoingCallIntent(supervisorSpyAddressPrefix + userId,
                                   {.purpose = VexoCallPurpose::supervisorSpy,
                                    .initialParty = std::move(party),
                                    .displayInfo = std::move(info)})};
}

}  // namespace vexo
