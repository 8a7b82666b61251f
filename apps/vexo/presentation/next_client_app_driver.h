#pragma once

// What the root reads of the sign-in driver beyond what the coordinator drives: the three access
// policies of the signed-in user (none while nobody is signed in), the update section of the last
// resolved configuration, and the running version. The Basic sign-in driver answers these.
//
//     if (const auto granted = driver.heldGrantedAccessPolicy()) route = normalizeForAccess(route, *granted);
//     driver.publishUpdateConfiguration(configuration.update);

#include <optional>

#include "client_application/settings/client_runtime_configuration.h"
#include "client_application/update/application_update_access_policy.h"
#include "client_application/update/client_application_version.h"
#include "client_application/workspace/application_access_policy.h"
#include "platform/async/value_notifier.h"

namespace vexo {

class NextClientAppDriver {
public:
    virtual ~NextClientAppDriver() = default;

    // The effective policy, after the update decisions.
    virtual std::optional<ApplicationAccessPolicy> heldAccessPolicy() const = 0;
    // The policy the profile grants.
    virtual std::optional<ApplicationAccessPolicy> heldGrantedAccessPolicy() const = 0;
    virtual std::optional<ApplicationUpdateAccessPolicy> heldUpdateAccessPolicy() const = 0;

    virtual const async::ValueNotifier<ClientUpdateConfiguration> &updateConfiguration() const = 0;
    // Listeners are told only when the section differs.
    virtual void publishUpdateConfiguration(ClientUpdateConfiguration configuration) = 0;
    virtual ClientApplicationVersion version() const = 0;
};

}  // namespace vexo
