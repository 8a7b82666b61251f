#pragma once

// ApplicationApiSession: every server request of the signed-in user's workspaces goes through one
// of these: a services session on the configuration's API endpoint, authorised by the user's Basic
// token, and the two bundles the workspaces are given, built on first use and kept.
//   - open() opens the services session with the token adapter, the API endpoint and the
//     generation; it hands the session out only once `validate` passed: the profile loaded
//     (unless one is known) and the directory loaded afresh. A failure there closes the candidate
//     and fails the opening with the failure result's VexoClientFailure.
//   - Every presence recovery event reaches onPresenceRecovery with the session's generation, an
//     exhausted one also onPresenceExhausted; what the user is told is the caller's.
//   - operatorDependencies() and supervisorDependencies() raise the services session's closed
//     error (VexoClientServicesGenerationException) once it closes.
//   - close() drops both bundles, ends the recovery subscription, then closes the services session
//     and with it everything that session created.
//
//     auto session = co_await ApplicationApiSession::open(scheduler, tokens, profile, configuration, 2,
//         [](qint64 generation, const PresenceRecoveryEvent &event) { notice(generation, event); },
//         [](const PresenceRecoveryEvent &) { signOut(); });
//     session->operatorDependencies().favoritesRepository;
//     co_await session->close();
//
// Use on the scheduler's thread only.

#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

#include "client_application/session/client_access_token.h"
#include "client_application/settings/client_runtime_configuration.h"
#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "platform/async/future.h"
#include "platform/async/scheduler.h"
#include "platform/async/stream.h"
#include "vexo_client_contracts/monitoring/presence_recovery.h"
#include "vexo_client_contracts/operator_profile.h"
#include "vexo_client_services/vexo_client_services_session.h"

namespace vexo {

class ApplicationApiSession {
public:
    using PresenceRecoveryHandler =
        std::function<void(qint64 generation, const PresenceRecoveryEvent &event)>;
    using PresenceExhaustedHandler = std::function<void(const PresenceRecoveryEvent &event)>;

    // The profile validate() loaded, or the one it was given.
    using ProfileSlot = std::shared_ptr<std::optional<OperatorProfile>>;

    static async::Future<std::shared_ptr<ApplicationApiSession>> open(
        async::Scheduler &scheduler, std::shared_ptr<SingleFlightClientAccessTokenProvider> tokenProvider,
        std::optional<OperatorProfile> knownProfile, ClientRuntimeConfiguration configuration,
        qint64 generation, PresenceRecoveryHandler onPresenceRecovery,
        PresenceExhaustedHandler onPresenceExhausted);

    // The candidate check: the profile through the session's profile repository when none is
    // known (kept in `profile`), then the directory with forceRefresh. A failure result raises
    // its VexoClientFailure.
    static VexoClientServicesSession::Validate validate(ProfileSlot profile);
    // A cached directory whose five lifetimes are all `ttl`.
    static VexoClientResourceFactory directoryFactory(std::chrono::seconds ttl);
    // A managed presence monitor with the configuration's recovery back-off.
    static VexoClientResourceFactory presenceFactory(const ClientRecoveryPolicy &recovery);

    ApplicationApiSession(async::Scheduler &scheduler, ClientRuntimeConfiguration configuration,
                          std::shared_ptr<VexoClientServicesSession> services, OperatorProfile profile);
    ApplicationApiSession(const ApplicationApiSession &) = delete;
    ApplicationApiSession &operator=(const ApplicationApiSession &) = delete;

    const ClientRuntimeConfiguration &configuration() const { return configuration_; }
    const std::shared_ptr<VexoClientServicesSession> &services() const { return services_; }
    qint64 generation() const { return services_->options().generation().value(); }
    const OperatorProfile &profile() const { return profile_; }

    const ClientOperatorDependencies &operatorDependencies();
    const ClientSupervisorDependencies &supervisorDependencies();

    async::Future<void> close();

private:
    async::Scheduler &scheduler_;
    ClientRuntimeConfiguration configuration_;
    std::shared_ptr<VexoClientServicesSession> services_;
    OperatorProfile profile_;
    std::optional<ClientOperatorDependencies> operatorDependencies_;
    std::optional<ClientSupervisorDependencies> supervisorDependencies_;
    async::StreamSubscription recovery_;
};

}  // namespace vexo
