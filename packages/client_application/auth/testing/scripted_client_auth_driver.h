#pragma once

// A sign-in driver for tests of what stands above it: every operation is written to `calls` in the
// order it was made ("restore", "authenticate", "signOut", "close"), each sign-in waits until the
// test answers it, and sign-outs wait too unless `signOutsEndAtOnce` is set. `restore` answers
// `restored` (no session unless the test sets one).
//
//     auto driver = std::make_shared<testing::ScriptedClientAuthDriver>();
//     DefaultClientAuthCoordinator coordinator(driver);
//     coordinator.signIn(credentials).ignore();
//     scheduler.runUntilIdle();
//     driver->authentications.back().complete(session);
//     EXPECT_EQ(driver->logins, QStringList{u"operator1"_s});

#include <QStringList>
#include <deque>
#include <memory>
#include <optional>

#include "client_application/auth/client_auth_driver.h"

namespace vexo::testing {

class ScriptedClientAuthDriver final : public ClientAuthDriver {
public:
    ClientAuthCapabilities capabilities() const override { return offered; }
    async::Future<std::optional<ClientAuthSession>> restore() override;
    // A login and a password land in `logins` and `passwords`; any other input in neither.
    async::Future<ClientAuthSession> authenticate(std::shared_ptr<const ClientAuthInput> input) override;
    async::Future<void> signOut() override;
    async::Future<void> close() override;

    ClientAuthCapabilities offered = {};
    std::optional<ClientAuthSession> restored = std::nullopt;
    bool signOutsEndAtOnce = false;

    QStringList calls;
    QStringList logins;
    QStringList passwords;
    std::deque<async::Completer<ClientAuthSession>> authentications;
    std::deque<async::Completer<void>> signOuts;
};

}  // namespace vexo::testing
