#include "client_application/auth/client_password_change_controller.h"

namespace vexo {

namespace {

constexpr qsizetype minimumPasswordLength = 8;

// The first rule of the form that the fields break, in the order the dialog reads them.
std::optional<QString> formFault(const QString &current, const QString &next, const QString &confirmation) {
    if (current.isEmpty()) return QStringLiteral("Введите текущий пароль.");
    if (next.isEmpty() || next != confirmation)
        return QStringLiteral("Новые пароли не совпадают или не заполнены.");
    // Code points, so that a character outside the BMP counts once.
    if (next.toUcs4().size() < minimumPasswordLength) {
        return QStringLiteral("Новый пароль должен содержать не менее 8 символов.");
    }
    if (next == current) return QStringLiteral("Новый пароль должен отличаться от текущего.");
    return std::nullopt;
}

bool sameFailure(const std::optional<ClientFailure> &a, const std::optional<ClientFailure> &b) {
    if (!a || !b) return a.has_value() == b.has_value();
    return a->code() == b->code() && a->source() == b->source() && a->message() == b->message() &&
           a->operation() == b->operation() && a->error() == b->error();
}

ClientFailure changeFailure(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const ClientPasswordChangeException &refused) {
        return {refused.code(), ClientFailureSource::password, refused.message(),
                QStringLiteral("password.change")};
    } catch (...) {
        return {QStringLiteral("password.change_failed"), ClientFailureSource::password,
                QStringLiteral("Не удалось изменить пароль."), QStringLiteral("password.change"),
                ClientFailureOptions::fromError(error)};
    }
}

}  // namespace

bool operator==(const ClientPasswordChangeState &a, const ClientPasswordChangeState &b) {
    return a.busy == b.busy && sameFailure(a.failure, b.failure);
}

async::Future<bool> ClientPasswordChangeController::changePassword(QString currentPassword,
                                                                   QString newPassword,
                                                                   QString confirmation) {
    if (disposed_ || busy()) co_return false;
    if (const auto fault = formFault(currentPassword, newPassword, confirmation)) {
        replaceState({.busy = false,
                      .failure = ClientFailure(QStringLiteral("password.validation_failed"),
                                               ClientFailureSource::password, *fault,
                                               QStringLiteral("password.validate"))});
        co_return false;
    }
    replaceState({.busy = true, .failure = std::nullopt});
    const auto alive = alive_.token();
    std::exception_ptr error;
    try {
        co_await gateway_.changePassword(std::move(currentPassword), std::move(newPassword));
    } catch (...) {
        error = std::current_exception();
    }
    if (!alive || disposed_) co_return false;
    replaceState({.busy = false, .failure = error ? std::optional(changeFailure(error)) : std::nullopt});
    co_return error == nullptr;
}

void ClientPasswordChangeController::dispose() {
    if (disposed_) return;
    disposed_ = true;
    state_.close();
}

}  // namespace vexo
