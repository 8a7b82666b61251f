#include "client_application/auth/testing/scripted_client_auth_driver.h"

namespace vexo::testing {

async::Future<std::optional<ClientAuthSession>> ScriptedClientAuthDriver::restore() {
    calls.append(QStringLiteral("restore"));
    co_return restored;
}

async::Future<ClientAuthSession> ScriptedClientAuthDriver::authenticate(
    std::shared_ptr<const ClientAuthInput> input) {
    calls.append(QStringLiteral("authenticate"));
    if (const auto *credentials = dynamic_cast<const ClientPasswordCredentials *>(input.get())) {
        logins.append(credentials->login());
        passwords.append(credentials->password());
    }
    return authentications.emplace_back().future();
}

async::Future<void> ScriptedClientAuthDriver::signOut() {
    calls.append(QStringLiteral("signOut"));
    if (signOutsEndAtOnce) return async::Future<void>::completed();
    return signOuts.emplace_back().future();
}

async::Future<void> ScriptedClientAuthDriver::close() {
    calls.append(QStringLiteral("close"));
    co_return;
}

}  // namespace vexo::testing
