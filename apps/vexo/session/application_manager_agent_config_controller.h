#pragma once

// The calling configuration the manager agent may use: the signed-in user's, handed over by the
// calling session when it activates a user, and none once the user is detached. The revision starts
// at 1 and grows by one each time another configuration object (or none after one) takes the place
// of the one held; the same object again changes nothing. A dynamic-token configuration is refused:
// its token lives only for one registration and must never be kept. UI thread only.
//
//     ApplicationManagerAgentConfigController agentConfig;
//     agentConfig.updateCallingConfiguration(userConfiguration);   // revision 2
//     agentConfig.updateCallingConfiguration(nullptr);             // revision 3

#include <memory>

#include "vexo_calling/contracts/calling_configuration.h"

namespace vexo {

class ApplicationManagerAgentConfigController {
public:
    // Throws StateError "Manager Agent configuration cannot persist dynamic SIP tokens.".
    void updateCallingConfiguration(std::shared_ptr<const CallingConfiguration> configuration);

    const std::shared_ptr<const CallingConfiguration> &callingConfiguration() const { return configuration_; }
    qint64 revision() const { return revision_; }

private:
    std::shared_ptr<const CallingConfiguration> configuration_;
    qint64 revision_ = 1;
};

}  // namespace vexo
