#pragma once

// The password change over the signed-in user's API session: the services session's password
// repository sends it (SetPassword, its own checks and 15 s time-out), and once the server has
// confirmed it the user is signed out, so that the next sign-in uses the new password. One
// change at a time; the gateway is made each time the settings dialog opens.
//
//     ApplicationPasswordChangeGateway gateway(coordinator, [host] { return host->servicesSession(); });
//     co_await gateway.changePassword(current, next);   // or ClientPasswordChangeException
//
// A session that changed before or while the change ran ("password.session_changed") is not
// signed out: the change may have been applied for a session the user no longer holds, and the
// sign-in that replaced it is not this dialog's to end. Use on the scheduler's thread only.

#include <QString>
#include <functional>
#include <memory>

#include "client_application/auth/client_auth_coordinator.h"
#include "client_application/auth/client_password_change_gateway.h"
#include "platform/async/future.h"
#include "vexo_client_services/vexo_client_services_session.h"

namespace vexo {

class ApplicationPasswordChangeGateway : public ClientPasswordChangeGateway {
public:
    // The services session of the current API session; none while the host is being disposed.
    using ServicesSession = std::function<std::shared_ptr<VexoClientServicesSession>()>;

    // `coordinator` outlives the gateway (it lives for the whole run).
    ApplicationPasswordChangeGateway(ClientAuthCoordinator &coordinator, ServicesSession servicesSession);

    async::Future<void> changePassword(QString currentPassword, QString newPassword) override;
    bool isPending() const { return state_->pending; }

private:
    struct State {
        ClientAuthCoordinator &coordinator;
        ServicesSession servicesSession;
        bool pending = false;
    };

    static async::Future<void> change(std::shared_ptr<State> state, ClientAuthSession session,
                                      std::shared_ptr<VexoClientServicesSession> services,
                                      QString currentPassword, QString newPassword);

    std::shared_ptr<State> state_;
};

}  // namespace vexo
