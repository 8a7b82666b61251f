#pragma once

// The settings dialog's password form: checks the three fields, runs the change through the
// gateway, and keeps the last failure for the dialog to show. One change at a time; a second
// request while one runs is refused, not queued.
//
//     ClientPasswordChangeController controller(gateway);
//     controller.states().listen(...);                         // busy and failure, on every change
//     const bool changed = co_await controller.changePassword(current, next, confirmation);
//
// changePassword never raises: every failure ends as the state's failure with a code and a
// Russian message. The passwords are neither kept nor put into a failure. UI thread only.

#include <QString>
#include <optional>

#include "client_application/auth/client_password_change_gateway.h"
#include "client_application/failures/client_failure.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/async/stream.h"
#include "platform/async/value_notifier.h"

namespace vexo {

struct ClientPasswordChangeState {
    bool busy = false;
    std::optional<ClientFailure> failure;

    friend bool operator==(const ClientPasswordChangeState &a, const ClientPasswordChangeState &b);
};

class ClientPasswordChangeController {
public:
    explicit ClientPasswordChangeController(ClientPasswordChangeGateway &gateway) : gateway_(gateway) {}
    ClientPasswordChangeController(const ClientPasswordChangeController &) = delete;
    ClientPasswordChangeController &operator=(const ClientPasswordChangeController &) = delete;

    const ClientPasswordChangeState &state() const { return state_.value(); }
    bool busy() const { return state().busy; }
    const std::optional<ClientFailure> &failure() const { return state().failure; }
    // The current state first, then every change.
    async::Stream<ClientPasswordChangeState> states() const { return state_.changes(); }

    // True when the password was changed; false when the form is refused, the change failed, a
    // change is already running, or the controller was disposed.
    async::Future<bool> changePassword(QString currentPassword, QString newPassword, QString confirmation);
    // Ends the state stream; later calls do nothing.
    void dispose();

private:
    void replaceState(ClientPasswordChangeState next) { state_.setValue(std::move(next)); }

    ClientPasswordChangeGateway &gateway_;
    bool disposed_ = false;
    async::ValueNotifier<ClientPasswordChangeState> state_;
    async::Alive alive_;
};

}  // namespace vexo
