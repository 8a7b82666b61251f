#include "apps/vexo/session/application_password_change_gateway.h"

namespace vexo {

namespace {

ClientPasswordChangeException sessionChanged() {
    return {QStringLiteral("password.session_changed"),
            QStringLiteral("Сессия изменилась. Войдите снова, чтобы сменить пароль.")};
}

}  // namespace

ApplicationPasswordChangeGateway::ApplicationPasswordChangeGateway(ClientAuthCoordinator &coordinator,
                                                                   ServicesSession servicesSession)
    : state_(std::make_shared<State>(coordinator, std::move(servicesSession))) {}

async::Future<void> ApplicationPasswordChangeGateway::changePassword(QString currentPassword,
                                                                     QString newPassword) {
    auto session = state_->coordinator.snapshot().session;
    auto services = state_->servicesSession();
    if (!session || !services || !services->isOpen()) return async::Future<void>::failed(sessionChanged());
    if (state_->pending) {
        return async::Future<void>::failed(ClientPasswordChangeException(
            QStringLiteral("password.pending"), QStringLiteral("Смена пароля уже выполняется.")));
    }
    state_->pending = true;
    return change(state_, std::move(*session), std::move(services), std::move(currentPassword),
                  std::move(newPassword));
}

async::Future<void> ApplicationPasswordChangeGateway::change(
    std::shared_ptr<State> state, ClientAuthSession session,
    std::shared_ptr<VexoClientServicesSession> services, QString currentPassword, QString newPassword) {
    // Cleared on every way out, also when this frame is dropped with its scheduler.
    struct Pending {
        State &state;
        ~Pending() { state.pending = false; }
    } pending{*state};
    const auto result = co_await services->passwordRepository()->changePassword(std::move(currentPassword),
                                                                                std::move(newPassword));
    if (result.isFailure())
        throw ClientPasswordChangeException(result.failure().code(), result.failure().message());
    if (!services->isOpen() || state->servicesSession() != services ||
        state->coordinator.snapshot().session != session) {
        throw sessionChanged();
    }
    co_await state->coordinator.signOut();
}

}  // namespace vexo
