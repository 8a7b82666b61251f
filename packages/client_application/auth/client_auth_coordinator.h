#pragma once

// The sign-in state of the whole application. snapshot() is the current snapshot; snapshots() tells
// each listener synchronously of every replacement (an equal snapshot too), before the operation
// that replaced it goes on. initialize, signIn and signOut run one at a time: one asked for while
// another runs is dropped, not queued. They fail towards the caller only once the coordinator is
// closed; every other failure ends in phase failure. Used on the UI thread.
//
//     coordinator.snapshots().listen(lifetime, [&](const ClientAuthSnapshot &s) { gate.show(s); });
//     co_await coordinator.initialize();                 // restoring, then signedOut
//     co_await coordinator.signIn(std::make_shared<ClientPasswordCredentials>(login, password));

#include <memory>

#include "client_application/auth/client_auth_session.h"
#include "client_application/auth/client_auth_snapshot.h"
#include "platform/async/future.h"
#include "platform/async/stream.h"

namespace vexo {

class ClientAuthCoordinator {
public:
    virtual ~ClientAuthCoordinator() = default;

    virtual const ClientAuthSnapshot &snapshot() const = 0;
    virtual async::Stream<ClientAuthSnapshot> snapshots() const = 0;

    virtual async::Future<void> initialize() = 0;
    virtual async::Future<void> signIn(std::shared_ptr<const ClientAuthInput> input) = 0;
    virtual async::Future<void> signOut() = 0;
    // Once: closes the driver and ends the stream; later calls do nothing.
    virtual async::Future<void> close() = 0;
};

}  // namespace vexo
