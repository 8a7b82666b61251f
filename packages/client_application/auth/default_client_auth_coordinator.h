#pragma once

// The one coordinator of the application: runs initialisation, sign-in and sign-out through its
// driver one at a time (see ClientAuthCoordinator) and turns each failure into the short text, and
// optional technical details, that the sign-in view shows. A sign-in while signed in is dropped
// like one asked for while busy: the driver would refuse it, and the failure it published would
// hide the signed-in application while the driver still held the session.
//
//     DefaultClientAuthCoordinator coordinator(driver);
//     co_await coordinator.initialize();
//     co_await coordinator.signIn(std::make_shared<ClientPasswordCredentials>(login, password));

#include <exception>
#include <functional>
#include <memory>

#include "client_application/auth/client_auth_coordinator.h"
#include "client_application/auth/client_auth_driver.h"

namespace vexo {

// (code, error, fallback message) → what the sign-in view shows.
using ClientAuthFailurePresentationResolver =
    std::function<ClientAuthFailurePresentation(const QString &, std::exception_ptr, const QString &)>;

class DefaultClientAuthCoordinator final : public ClientAuthCoordinator {
public:
    // The resolver defaults to resolveApplicationAuthFailurePresentation.
    explicit DefaultClientAuthCoordinator(std::shared_ptr<ClientAuthDriver> driver,
                                          ClientAuthFailurePresentationResolver resolver = {});
    DefaultClientAuthCoordinator(const DefaultClientAuthCoordinator &) = delete;
    DefaultClientAuthCoordinator &operator=(const DefaultClientAuthCoordinator &) = delete;

    const ClientAuthSnapshot &snapshot() const override { return snapshot_; }
    async::Stream<ClientAuthSnapshot> snapshots() const override { return snapshots_.stream(); }

    // Each fails with StateError "ClientAuthCoordinator is closed." once closed.
    async::Future<void> initialize() override;
    async::Future<void> signIn(std::shared_ptr<const ClientAuthInput> input) override;
    async::Future<void> signOut() override;
    async::Future<void> close() override;

private:
    void publish(ClientAuthSnapshot snapshot);
    void publishFailure(const QString &code, std::exception_ptr error, const QString &fallbackMessage);

    std::shared_ptr<ClientAuthDriver> driver_;
    ClientAuthFailurePresentationResolver resolver_;
    ClientAuthSnapshot snapshot_;
    async::StreamController<ClientAuthSnapshot> snapshots_{async::Delivery::synchronous};
    bool closed_ = false;
};

}  // namespace vexo
