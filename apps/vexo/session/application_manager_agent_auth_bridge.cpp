#include "apps/vexo/session/application_manager_agent_auth_bridge.h"

#include <variant>

#include "platform/async/future_utils.h"
#include "platform/async/stream.h"
#include "platform/errors/errors.h"

namespace vexo {

namespace {

QString failureText(const ClientAuthSnapshot &snapshot, const QString &fallback) {
    const QString message = snapshot.failureMessage.value_or(QString()).trimmed();
    return message.isEmpty() ? fallback : message;
}

}  // namespace

ApplicationManagerAgentAuthBridge::ApplicationManagerAgentAuthBridge(ClientAuthCoordinator &coordinator,
                                                                     ManagerAgentSignInAccess &access)
    : coordinator_(coordinator), access_(access) {}

async::Future<void> ApplicationManagerAgentAuthBridge::startRegistration(CallingConfiguration configuration) {
    return jobs_.run(
        [this, configuration = std::move(configuration)]() { return registerJob(configuration); });
}

async::Future<void> ApplicationManagerAgentAuthBridge::stopRegistration() {
    return jobs_.run([this]() { return unregisterJob(); });
}

async::Future<void> ApplicationManagerAgentAuthBridge::settle() {
    if (!isBusy(coordinator_.snapshot().phase)) co_return;
    async::Completer<void> settled;
    auto subscription =
        coordinator_.snapshots().listen([settled](const ClientAuthSnapshot &snapshot) mutable {
            if (!isBusy(snapshot.phase) && !settled.isCompleted()) settled.complete();
        });
    co_await async::timeout(settled.future(), settleLimit);
}

void ApplicationManagerAgentAuthBridge::checkSameUser(const QString &login) const {
    if (access_.sipLogin().trimmed().toLower() != login) {
        throw StateError(
            QStringLiteral("Another user is already authenticated. Sign out before RegisterSip."));
    }
}

async::Future<void> ApplicationManagerAgentAuthBridge::registerJob(CallingConfiguration configuration) {
    const auto *credentials = std::get_if<CallingCredentials>(&configuration.authorization());
    if (credentials == nullptr) {
        throw StateError(
            QStringLiteral("Current application authentication supports Digest credentials only."));
    }
    const QString login = credentials->authorizationUser().trimmed().toLower();
    const QString password = credentials->password();
    if (login.isEmpty() || password.isEmpty()) {
        throw StateError(
            QStringLiteral("Manager Agent RegisterSip requires login and password for GetInfo."));
    }
    co_await settle();
    if (coordinator_.snapshot().phase != ClientAuthPhase::authenticated) {
        co_await coordinator_.signIn(std::make_shared<ClientPasswordCredentials>(login, password));
        co_await settle();
        const ClientAuthSnapshot &signedIn = coordinator_.snapshot();
        if (signedIn.phase != ClientAuthPhase::authenticated) {
            throw StateError(failureText(signedIn, QStringLiteral("gRPC GetInfo authentication failed.")));
        }
        if (!access_.allowsOperatorWorkspace()) {
            co_await coordinator_.signOut();
            throw StateError(QStringLiteral("The authenticated profile does not have a SIP extension."));
        }
        // The sign-in itself registered the user.
        checkSameUser(login);
        co_return;
    }
    checkSameUser(login);
    co_await access_.ensureSipRegistration();
}

async::Future<void> ApplicationManagerAgentAuthBridge::unregisterJob() {
    co_await settle();
    const auto phase = coordinator_.snapshot().phase;
    if (phase == ClientAuthPhase::initial || phase == ClientAuthPhase::signedOut) co_return;
    co_await coordinator_.signOut();
    co_await settle();
    const ClientAuthSnapshot &signedOut = coordinator_.snapshot();
    if (signedOut.phase != ClientAuthPhase::signedOut) {
        throw StateError(failureText(signedOut, QStringLiteral("Application logout did not complete.")));
    }
}

}  // namespace vexo
