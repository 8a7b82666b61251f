#pragma once

// The manager agent's register and unregister requests, made ordinary sign-ins and sign-outs.
//   - Requests run strictly one after another, each caller getting its own outcome; a failed one does
//     not stop the next.
//   - A request first waits for the coordinator to settle (no restoring, authenticating or signing
//     out), listening to its snapshots, at most 45 s; then it fails with a TimeoutError.
//   - A register request for the user already signed in only ensures the SIP registration; for
//     another user it fails. One whose profile may not telephone signs the user out again and fails.
// UI thread only; the coordinator and the access outlive the bridge.
//
//     ApplicationManagerAgentAuthBridge bridge(coordinator, access);
//     co_await bridge.startRegistration(configuration);   // signs in with its Digest credentials
//     co_await bridge.stopRegistration();

#include "apps/vexo/session/calling_session_controller.h"
#include "client_application/auth/client_auth_coordinator.h"
#include "platform/async/serial_chain.h"

namespace vexo {

// What a register request needs of the signed-in session beyond the coordinator's snapshot.
class ManagerAgentSignInAccess {
public:
    virtual ~ManagerAgentSignInAccess() = default;

    // The SIP login of the signed-in user; throws StateError "No authenticated SIP credentials." without one.
    virtual QString sipLogin() const = 0;
    // Whether the effective access policy allows the operator workspace.
    virtual bool allowsOperatorWorkspace() const = 0;
    virtual async::Future<void> ensureSipRegistration() = 0;
};

class ApplicationManagerAgentAuthBridge {
public:
    static constexpr Duration settleLimit = std::chrono::seconds(45);

    ApplicationManagerAgentAuthBridge(ClientAuthCoordinator &coordinator, ManagerAgentSignInAccess &access);
    ApplicationManagerAgentAuthBridge(const ApplicationManagerAgentAuthBridge &) = delete;
    ApplicationManagerAgentAuthBridge &operator=(const ApplicationManagerAgentAuthBridge &) = delete;

    async::Future<void> startRegistration(CallingConfiguration configuration);
    async::Future<void> stopRegistration();

private:
    async::Future<void> registerJob(CallingConfiguration configuration);
    async::Future<void> unregisterJob();
    async::Future<void> settle();
    void checkSameUser(const QString &login) const;

    ClientAuthCoordinator &coordinator_;
    ManagerAgentSignInAccess &access_;
    async::SerialChain jobs_;
};

}  // namespace vexo
