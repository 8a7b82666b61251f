#include "client_application/auth/default_client_auth_coordinator.h"

#include "client_application/auth/client_auth_failure_presentation.h"
#include "platform/errors/errors.h"

namespace vexo {

namespace {

void checkOpen(bool closed) {
    if (closed) throw StateError(QStringLiteral("ClientAuthCoordinator is closed."));
}

}  // namespace

DefaultClientAuthCoordinator::DefaultClientAuthCoordinator(std::shared_ptr<ClientAuthDriver> driver,
                                                           ClientAuthFailurePresentationResolver resolver)
    : driver_(std::move(driver)),
      resolver_(resolver ? std::move(resolver) : ClientAuthFailurePresentationResolver(
                                                     &resolveApplicationAuthFailurePresentation)) {}

void DefaultClientAuthCoordinator::publish(ClientAuthSnapshot snapshot) {
    if (closed_) return;
    snapshot_ = std::move(snapshot);
    snapshots_.add(snapshot_);
}

void DefaultClientAuthCoordinator::publishFailure(const QString &code, std::exception_ptr error,
                                                  const QString &fallbackMessage) {
    auto presentation = resolver_(code, error, fallbackMessage);
    publish(ClientAuthSnapshot::failed(code, std::move(presentation.message), std::move(presentation.details)));
}

async::Future<void> DefaultClientAuthCoordinator::initialize() {
    checkOpen(closed_);
    if (isBusy(snapshot_.phase)) co_return;
    publish(ClientAuthSnapshot::of(ClientAuthPhase::restoring));
    std::exception_ptr failure;
    try {
        auto restored = co_await driver_->restore();
        if (restored) publish(ClientAuthSnapshot::authenticated(std::move(*restored)));
        else publish(ClientAuthSnapshot::of(ClientAuthPhase::signedOut));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        publishFailure(QStringLiteral("auth.initialize_failed"), failure,
                       QStringLiteral("Не удалось восстановить авторизацию."));
    }
}

async::Future<void> DefaultClientAuthCoordinator::signIn(std::shared_ptr<const ClientAuthInput> input) {
    checkOpen(closed_);
    if (isBusy(snapshot_.phase) || snapshot_.phase == ClientAuthPhase::authenticated) co_return;
    std::exception_ptr failure;
    try {
        const auto *credentials = dynamic_cast<const ClientPasswordCredentials *>(input.get());
        if (driver_->capabilities().interaction != ClientAuthInteraction::credentials || credentials == nullptr ||
            credentials->login().trimmed().isEmpty() || credentials->password().isEmpty()) {
            throw ArgumentError(QStringLiteral("Auth input does not match provider capabilities."));
        }
        publish(ClientAuthSnapshot::of(ClientAuthPhase::authenticating));
        auto session = co_await driver_->authenticate(input);
        publish(ClientAuthSnapshot::authenticated(std::move(session)));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        publishFailure(QStringLiteral("auth.sign_in_failed"), failure, QStringLiteral("Не удалось выполнить вход."));
    }
}

async::Future<void> DefaultClientAuthCoordinator::signOut() {
    checkOpen(closed_);
    if (isBusy(snapshot_.phase)) co_return;
    publish(ClientAuthSnapshot::of(ClientAuthPhase::signingOut));
    std::exception_ptr failure;
    try {
        co_await driver_->signOut();
        publish(ClientAuthSnapshot::of(ClientAuthPhase::signedOut));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        publishFailure(QStringLiteral("auth.sign_out_failed"), failure,
                       QStringLiteral("Не удалось завершить сессию."));
    }
}

async::Future<void> DefaultClientAuthCoordinator::close() {
    if (closed_) co_return;
    closed_ = true;
    if (!snapshots_.isClosed()) snapshots_.close().ignore();
    co_await driver_->close();
}

}  // namespace vexo
