#include "vexo_client_services/operator/vexo_api_password_repository.h"

#include "platform/text/text.h"
#include "vexo_api/connect/connect_exception.h"
#include "vexo_api/connect/connect_signals.h"

namespace vexo {

namespace {

using ::vexo::v1alpha6::OperatorServiceSetPasswordRequest;
using ::vexo::v1alpha6::OperatorServiceSetPasswordResponse;

constexpr qsizetype minimumLength = 8;
const QString operation = QStringLiteral("account.change_password");
const QString source = QStringLiteral("account");

struct ReasonMessage {
    std::initializer_list<const char *> reasons;
    const char *message;
};

// The dialog shows these as they are. Any reason not listed has the last message.
const ReasonMessage reasonMessages[] = {
    {{"invalid_argument"}, "Проверьте текущий и новый пароль."},
    {{"too_short"}, "Новый пароль должен содержать не менее 8 символов."},
    {{"unchanged"}, "Новый пароль должен отличаться от текущего."},
    {{"pending"}, "Смена пароля уже выполняется. Дождитесь ответа сервера."},
    {{"permission_denied", "unauthenticated"},
     "Сервер отклонил смену пароля. Проверьте текущий пароль и права доступа."},
    {{"deadline_exceeded", "unavailable"},
     "Не удалось получить подтверждение смены пароля. Проверьте соединение."},
    {{"closed", "canceled"}, "Сессия завершена. Войдите снова."},
};
const char otherMessage[] = "Не удалось изменить пароль.";

VexoClientFailureResult refused(const char *reason) {
    return VexoClientFailureResult(VexoApiPasswordRepository::failureOf(QString::fromLatin1(reason)));
}

// The reason of a failed call: the RPC status name, never anything the server wrote.
QString reasonOf(const std::exception_ptr &error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const api::ConnectException &connect) {
        return api::connectCodeName(connect.code());
    } catch (...) {
    }
    return QStringLiteral("unexpected");
}

// Clears the pending flag when the change ends, whichever way.
struct PendingGuard {
    bool &pending;
    ~PendingGuard() { pending = false; }
};

}  // namespace

VexoClientFailure VexoApiPasswordRepository::failureOf(const QString &reason) {
    const char *message = otherMessage;
    for (const ReasonMessage &entry : reasonMessages) {
        for (const char *known : entry.reasons) {
            if (reason == QLatin1String(known)) message = entry.message;
        }
    }
    return VexoClientFailure(QStringLiteral("password.") + reason, QString::fromUtf8(message), operation,
                             source);
}

VexoApiPasswordRepository::State::State(async::Scheduler &scheduler,
                                        std::shared_ptr<api::ConnectCallTransport> transport)
    : scheduler(scheduler),
      core(scheduler, {.transport = transport,
                       .requestTimeout = requestTimeout,
                       .timeoutReason = QStringLiteral("Password change request timed out."),
                       .closeReason = QStringLiteral("Password repository closed."),
                       .closedFailure = {.code = QStringLiteral("password.closed"),
                                         .message = QString::fromUtf8("Сессия завершена. Войдите снова."),
                                         .operation = operation,
                                         .source = source},
                       .retryClass = VexoClientRetryClasses::operatorReads()}),
      operators(transport) {}

VexoApiPasswordRepository::VexoApiPasswordRepository(async::Scheduler &scheduler,
                                                     std::shared_ptr<api::ConnectCallTransport> transport)
    : state_(std::make_shared<State>(scheduler, std::move(transport))) {}

async::Future<VexoClientResult<void>> VexoApiPasswordRepository::changePassword(QString oldPassword,
                                                                                QString newPassword) {
    using Result = VexoClientResult<void>;
    if (state_->core.isClosed()) return async::Future<Result>::completed(refused("closed"));
    if (oldPassword.isEmpty() || newPassword.isEmpty()) {
        return async::Future<Result>::completed(refused("invalid_argument"));
    }
    if (text::codePointLength(newPassword) < minimumLength) {
        return async::Future<Result>::completed(refused("too_short"));
    }
    if (newPassword == oldPassword) return async::Future<Result>::completed(refused("unchanged"));
    if (state_->pending) return async::Future<Result>::completed(refused("pending"));
    state_->pending = true;
    OperatorServiceSetPasswordRequest request;
    request.set_old_password(oldPassword.toStdString());
    request.set_new_password(newPassword.toStdString());
    return send(state_, std::move(request));
}

async::Future<VexoClientResult<void>> VexoApiPasswordRepository::send(
    std::shared_ptr<State> state, OperatorServiceSetPasswordRequest request) {
    PendingGuard guard{state->pending};
    std::exception_ptr error;
    try {
        api::ConnectCallOptions options{.signal = api::connectDeadlineSignal(
                                            state->scheduler, requestTimeout, &state->core.cancellation(),
                                            QStringLiteral("Password change request timed out."))};
        async::CancellationSignal deadline = *options.signal;
        async::Future<OperatorServiceSetPasswordResponse> call =
            state->operators.setPassword(request, std::move(options));
        std::exception_ptr callError;
        try {
            co_await std::move(call);
        } catch (...) {
            callError = std::current_exception();
        }
        deadline.cancel();
        if (callError) std::rethrow_exception(callError);
        if (state->core.isClosed()) co_return refused("closed");
        co_return VexoClientResult<void>(vexoClientSuccessWithoutValue);
    } catch (...) {
        error = std::current_exception();
    }
    if (state->core.isClosed()) co_return refused("closed");
    co_return VexoClientFailureResult(failureOf(reasonOf(error)));
}

}  // namespace vexo
