#pragma once

// VexoApiPasswordRepository: the password change over the operator service's SetPassword, with a
// fixed time-out of 15 s (not the session's). The checks answer at once, in this order: closed,
// an empty password (not trimmed), a new password of fewer than 8 code points, a new password
// equal to the old one, a change already in flight. Then the call; an RPC error answers the
// reason of its status name ("password.permission_denied"), anything else "password.unexpected".
// The pending flag is cleared however the change ends. close() cancels a change in flight
// ("Password repository closed."); later calls do nothing.
//
//     VexoApiPasswordRepository passwords(scheduler, transport);
//     auto changed = co_await passwords.changePassword(oldPassword, newPassword);
//
// Use on the scheduler's thread only.

#include <memory>

#include "vexo_api/connect/connect_services.h"
#include "vexo_client_contracts/operator/password_repository.h"
#include "vexo_client_services/vexo_repository_core.h"

namespace vexo {

class VexoApiPasswordRepository : public PasswordRepository {
public:
    static constexpr async::Duration requestTimeout = std::chrono::seconds(15);

    VexoApiPasswordRepository(async::Scheduler &scheduler,
                              std::shared_ptr<api::ConnectCallTransport> transport);

    async::Future<VexoClientResult<void>> changePassword(QString oldPassword, QString newPassword) override;
    async::Future<void> close() override { return state_->core.close(); }
    bool isClosed() const { return state_->core.isClosed(); }
    bool isPending() const { return state_->pending; }

    // "password.<reason>" with the reason's message; never retryable, no cause, no details.
    static VexoClientFailure failureOf(const QString &reason);

private:
    struct State {
        State(async::Scheduler &scheduler, std::shared_ptr<api::ConnectCallTransport> transport);
        async::Scheduler &scheduler;
        VexoRepositoryCore core;
        api::OperatorServiceClient operators;
        bool pending = false;
    };

    static async::Future<VexoClientResult<void>> send(
        std::shared_ptr<State> state, ::vexo::v1alpha6::OperatorServiceSetPasswordRequest request);

    std::shared_ptr<State> state_;
};

}  // namespace vexo
