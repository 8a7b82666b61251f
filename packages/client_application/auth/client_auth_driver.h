#pragma once

// What the sign-in coordinator needs of a sign-in provider. The coordinator runs one operation at a
// time on the UI thread; a driver fails an operation with the error that says why, and the
// coordinator turns it into a failure snapshot.
//
//     const auto restored = co_await driver.restore();                  // no session: signed out
//     const ClientAuthSession session = co_await driver.authenticate(input);
//     co_await driver.signOut();                                        // clears even when it fails

#include <memory>
#include <optional>

#include "client_application/auth/client_auth_session.h"
#include "platform/async/future.h"

namespace vexo {

class ClientAuthDriver {
public:
    virtual ~ClientAuthDriver() = default;

    virtual ClientAuthCapabilities capabilities() const = 0;
    virtual async::Future<std::optional<ClientAuthSession>> restore() = 0;
    virtual async::Future<ClientAuthSession> authenticate(std::shared_ptr<const ClientAuthInput> input) = 0;
    virtual async::Future<void> signOut() = 0;
    // Once; later calls do nothing.
    virtual async::Future<void> close() = 0;
};

}  // namespace vexo
