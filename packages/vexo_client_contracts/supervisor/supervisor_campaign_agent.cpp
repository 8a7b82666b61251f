#include "vexo_client_contracts/supervisor/supervisor_campaign_agent.h"

#include "platform/errors/errors.h"
#include "platform/text/text.h"

namespace vexo {

SupervisorCampaignAgent::SupervisorCampaignAgent(SupervisorCampaignAgentFields fields)
    : fields_(std::move(fields)) {
    fields_.userId = text::trim(fields_.userId);
    if (fields_.userId.isEmpty()) {
        throw ArgumentError(QStringLiteral("Must not be empty."), QStringLiteral("userId"));
    }
}

}  // namespace vexo
