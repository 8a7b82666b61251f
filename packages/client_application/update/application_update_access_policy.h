#pragma once

// ApplicationUpdateAccessPolicy: the update decisions of the workspaces a profile allows, gathered
// at sign-in, and the access policy left once every blocked workspace is taken away. A blocked
// workspace does not stop the others; one that is blocked leaves its decision in `decisions` for
// the blocked view.
//
//     const auto update = ApplicationUpdateAccessPolicy::create(configuration.update(),
//         configuration.revision(), version, ApplicationAccessPolicy::fromProfile(profile));
//     update.accessPolicy.workspaces();
//
// Values are immutable and may be copied to any thread.

#include <QtGlobal>
#include <map>

#include "client_application/settings/client_runtime_configuration.h"
#include "client_application/update/client_application_version.h"
#include "client_application/update/client_update_decision.h"
#include "client_application/workspace/application_access_policy.h"

namespace vexo {

struct ApplicationUpdateAccessPolicy {
    qint64 configurationRevision = 0;
    ApplicationAccessPolicy accessPolicy = {false, false, false};
    // The workspaces the profile allowed, each with its decision.
    std::map<ClientUpdateWorkspace, ClientUpdateDecision> decisions = {};

    static ApplicationUpdateAccessPolicy create(const ClientUpdateConfiguration &configuration,
                                                qint64 revision,
                                                const ClientApplicationVersion &applicationVersion,
                                                const ApplicationAccessPolicy &accessPolicy);

    friend bool operator==(const ApplicationUpdateAccessPolicy &,
                           const ApplicationUpdateAccessPolicy &) = default;
};

}  // namespace vexo
