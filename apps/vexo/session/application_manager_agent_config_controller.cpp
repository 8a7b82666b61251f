#include "apps/vexo/session/application_manager_agent_config_controller.h"

#include <variant>

#include "platform/errors/errors.h"

namespace vexo {

void ApplicationManagerAgentConfigController::updateCallingConfiguration(
    std::shared_ptr<const CallingConfiguration> configuration) {
    if (configuration &&
        std::holds_alternative<CallingDynamicTokenCredentials>(configuration->authorization())) {
        throw StateError(QStringLiteral("Manager Agent configuration cannot persist dynamic SIP tokens."));
    }
    if (configuration == configuration_) return;
    configuration_ = std::move(configuration);
    ++revision_;
}

}  // namespace vexo
