#pragma once

// The one sign-in provider: a login and a password become a signed-in session. A sign-in resolves
// the runtime configuration, makes the static Basic token, proves it by asking the server for the
// caller's profile (on a services session of its own, closed again), derives the workspaces the
// user may open, prepares calling when the operator workspace is allowed, and keeps the session
// state until sign-out. Nothing is stored before the profile and the calling preparation succeeded,
// so a failed sign-in leaves the driver signed out.
//   - The password lives only in the SIP credentials (while the operator workspace is allowed) and,
//     Base64-encoded, in the token; both are dropped at sign-out and at close. The settings saved
//     hold the applied configuration only.
//   - There is no stored session: restore() never gives one.
//   - signOut() clears the session state even when releasing calling fails, then reports that.
// UI thread only; the resolver, the resources and the repository outlive the driver.
//
//     BasicClientAuthDriver driver(resolver, version, resources, repository);
//     const ClientAuthSession session = co_await driver.authenticate(credentials);
//     driver.sipCredentials().login;                 // "operator1"
//     co_await driver.signOut();

#include <functional>
#include <memory>
#include <optional>

#include "apps/vexo/session/application_authenticated_session_resources.h"
#include "apps/vexo/session/application_manager_agent_auth_bridge.h"
#include "client_application/auth/client_auth_driver.h"
#include "client_application/session/client_access_token.h"
#include "client_application/settings_storage/default_client_configuration_resolver.h"
#include "client_application/settings_storage/stored_client_settings_repository.h"
#include "client_application/update/application_update_access_policy.h"
#include "client_application/update/client_application_version.h"
#include "platform/async/value_notifier.h"
#include "vexo_client_contracts/operator_profile.h"
#include "vexo_notifications/contracts/vexo_notification_sink.h"

namespace vexo {

// Proves the token against the server and gives the caller's profile; a refusal fails with
// BasicClientAuthenticationException.
using BasicProfileValidator = std::function<async::Future<OperatorProfile>(
    ClientRuntimeConfiguration configuration, ClientAccessToken token)>;

// The profile check against the server: a services session of generation 0 with default options on
// the configuration's API endpoint, whose candidate check loads the profile (GetInfo); the session
// is closed again whatever happens.
async::Future<OperatorProfile> authenticateWithGetInfo(ClientRuntimeConfiguration configuration,
                                                       ClientAccessToken token);

class BasicClientAuthDriver final : public ClientAuthDriver, public ManagerAgentSignInAccess {
public:
    static constexpr const char *providerId = "vexo-basic";

    BasicClientAuthDriver(DefaultClientConfigurationResolver &resolver, ClientApplicationVersion version,
                          ApplicationAuthenticatedSessionResources &resources,
                          StoredClientSettingsRepository &settings,
                          BasicProfileValidator validator = authenticateWithGetInfo);
    BasicClientAuthDriver(const BasicClientAuthDriver &) = delete;
    BasicClientAuthDriver &operator=(const BasicClientAuthDriver &) = delete;

    ClientAuthCapabilities capabilities() const override { return {}; }
    async::Future<std::optional<ClientAuthSession>> restore() override;
    async::Future<ClientAuthSession> authenticate(std::shared_ptr<const ClientAuthInput> input) override;
    async::Future<void> signOut() override;
    async::Future<void> close() override;

    // Calling for the whole run, started once at program start: a failure becomes the notification
    // "manager_agent.application_scope_initialize_failed" in `center` and never reaches the caller.
    async::Future<void> startApplicationScope(VexoNotificationSink &center,
                                              ManagerAgentStartRegistration startRegistration,
                                              ManagerAgentStopRegistration stopRegistration);

    // Where the API session reads the signed-in user's token; none while signed out.
    const std::shared_ptr<SingleFlightClientAccessTokenProvider> &accessTokenProvider() const {
        return accessTokenProvider_;
    }
    // The update section of the configuration resolved last; it survives sign-out.
    const async::ValueNotifier<ClientUpdateConfiguration> &updateConfiguration() const {
        return updateConfiguration_;
    }
    void publishUpdateConfiguration(const ClientRuntimeConfiguration &configuration);

    // The session state; each throws StateError "No authenticated …." while signed out.
    const ClientRuntimeConfiguration &runtimeConfiguration() const;
    const ClientConfigurationResolution &configurationResolution() const;
    const BasicSipCredentials &sipCredentials() const;
    const OperatorProfile &operatorProfile() const;
    // After the update decisions; calling and the SIP credentials follow this one.
    const ApplicationAccessPolicy &accessPolicy() const;
    // From the profile alone; the workspace buttons follow this one.
    const ApplicationAccessPolicy &grantedAccessPolicy() const;
    const ApplicationUpdateAccessPolicy &updateAccessPolicy() const;

    QString sipLogin() const override;
    // False while signed out.
    bool allowsOperatorWorkspace() const override;
    async::Future<void> ensureSipRegistration() override;

private:
    class TokenHolder;

    async::Future<ClientConfigurationResolution> resolve();
    async::Future<void> saveIfChanged(ClientSettings settings);
    async::Future<void> startScope(ManagerAgentStartRegistration startRegistration,
                                   ManagerAgentStopRegistration stopRegistration);
    void clearSession();
    // StateError "Basic auth driver is closed." once close() has begun.
    void throwIfClosed() const;

    DefaultClientConfigurationResolver &resolver_;
    ClientApplicationVersion version_;
    ApplicationAuthenticatedSessionResources &resources_;
    StoredClientSettingsRepository &settings_;
    BasicProfileValidator validator_;
    std::shared_ptr<TokenHolder> tokens_;
    std::shared_ptr<SingleFlightClientAccessTokenProvider> accessTokenProvider_;
    async::ValueNotifier<ClientUpdateConfiguration> updateConfiguration_;

    std::optional<ClientRuntimeConfiguration> configuration_;
    std::optional<ClientConfigurationResolution> resolution_;
    std::optional<BasicSipCredentials> sipCredentials_;
    std::optional<OperatorProfile> profile_;
    std::optional<ApplicationAccessPolicy> accessPolicy_;
    std::optional<ApplicationAccessPolicy> grantedAccessPolicy_;
    std::optional<ApplicationUpdateAccessPolicy> updateAccessPolicy_;
    bool closed_ = false;
};

}  // namespace vexo
