#include "apps/vexo/supervisor/application_supervisor_status_coordinator.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <array>

#include "platform/async/scheduler.h"
#include "platform/errors/errors.h"
#include "vexo_calling/contracts/calling_failure.h"

namespace vexo {

namespace {

const QString closedWord = QStringLiteral("closed");
const QString operation = QStringLiteral("supervisor.departments.change_user_status");
const QString source = QStringLiteral("supervisor_departments");

QString normalized(const std::optional<QString> &text) {
    return text ? text->trimmed().toLower() : QString();
}

VexoSupervisorStatusMessageStatus messageStatusOf(SupervisorUserStatus status) {
    switch (status) {
        case SupervisorUserStatus::available:
            return VexoSupervisorStatusMessageStatus::available;
        case SupervisorUserStatus::onBreak:
            return VexoSupervisorStatusMessageStatus::onBreak;
        case SupervisorUserStatus::notDisturb:
            return VexoSupervisorStatusMessageStatus::notDisturb;
        case SupervisorUserStatus::blocked:
            return VexoSupervisorStatusMessageStatus::blocked;
        case SupervisorUserStatus::offline:
            return VexoSupervisorStatusMessageStatus::offline;
    }
    return VexoSupervisorStatusMessageStatus::available;
}

// A raised error as the caller sees it: the calling failure's own code and details, or the
// unexpected-update code for anything else; either way with whether the server holds the change.
VexoClientFailure raisedFailure(const std::exception_ptr &error, bool backendApplied,
                                const QString &requestId) {
    QString code = QStringLiteral("supervisor.status_update_unexpected");
    QString message = QStringLiteral("Не удалось выполнить смену статуса оператора.");
    std::vector<value::ValueMap::Entry> details;
    try {
        std::rethrow_exception(error);
    } catch (const CallingException &exception) {
        code = exception.failure().code();
        message =
            backendApplied
                ? QStringLiteral("Статус изменён на сервере, но не удалось отправить сообщение оператору.")
                : QStringLiteral("Не удалось подготовить сообщение для смены статуса.");
        for (const auto &[key, text] : exception.failure().details())
            details.emplace_back(key, value::Value(text));
    } catch (...) {
    }
    details.emplace_back(QStringLiteral("backendApplied"), value::Value(backendApplied));
    return VexoClientFailure(code, message, operation, source,
                             {.correlationId = requestId,
                              .details = value::ValueMap(std::move(details)),
                              .cause = error,
                              .stackTrace = async::stackTraceOf(error)});
}

VexoClientResult<void> failed(VexoClientFailure failure) {
    return VexoClientFailureResult(std::move(failure));
}

}  // namespace

std::optional<QString> supervisorStatusUserPartOf(const QString &address) {
    static const QRegularExpression userIdPattern(QStringLiteral("^[a-z0-9_-]{2,64}$"));
    const QString trimmed = address.trimmed();
    const QUrl url(trimmed);
    QString text = trimmed;
    const bool hasScheme = url.isValid() && !url.scheme().isEmpty();
    if (hasScheme) {
        const QString scheme = url.scheme().toLower();
        if (scheme != QStringLiteral("sip") && scheme != QStringLiteral("sips")) return std::nullopt;
        text = url.path();
    }
    const QStringList parts = text.split(QLatin1Char('@'));
    if (hasScheme ? parts.size() != 2 : parts.size() > 2) return std::nullopt;
    if (parts.size() == 2 && parts[0].isEmpty()) return std::nullopt;
    const QString user = parts[0].toLower();
    if (!userIdPattern.match(user).hasMatch()) return std::nullopt;
    return user;
}

QString supervisorStatusRequestId() {
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), sizeof(words));
    return QString::fromLatin1(bytes.toHex());
}

std::unique_ptr<ApplicationSupervisorStatusCoordinator>
ApplicationSupervisorStatusCoordinator::forCallingController(VexoCallingController &controller,
                                                             const QString &managerId,
                                                             AcknowledgementCallback onAcknowledgement,
                                                             SupervisorDepartmentsRepository &departments) {
    return std::make_unique<ApplicationSupervisorStatusCoordinator>(
        controller.integrationEvents(), managerId, controller.client().messages(),
        std::move(onAcknowledgement), departments);
}

ApplicationSupervisorStatusCoordinator::ApplicationSupervisorStatusCoordinator(
    async::Stream<VexoCallingIntegrationEvent> integrationEvents, const QString &managerId,
    CallingMessageChannel &messageChannel, AcknowledgementCallback onAcknowledgement,
    SupervisorDepartmentsRepository &departments, RequestIdFactory createRequestId)
    : departments_(departments),
      sender_(messageChannel),
      managerId_(managerId.trimmed()),
      onAcknowledgement_(std::move(onAcknowledgement)),
      createRequestId_(std::move(createRequestId)) {
    if (managerId_.isEmpty())
        throw ArgumentError(QStringLiteral("Must not be empty."), QStringLiteral("managerId"));
    subscription_ = integrationEvents.listen(
        alive_.guard([this](const VexoCallingIntegrationEvent &event) { onEvent(event); }));
}

ApplicationSupervisorStatusCoordinator::~ApplicationSupervisorStatusCoordinator() = default;

std::vector<QString> ApplicationSupervisorStatusCoordinator::pendingRequestIds() const {
    std::vector<QString> ids;
    for (const auto &[id, request] : pending_) ids.push_back(id);
    return ids;
}

async::Future<VexoClientResult<void>> ApplicationSupervisorStatusCoordinator::setUserStatus(
    SupervisorUserStatusCommand command) {
    if (closed_)
        return async::Future<VexoClientResult<void>>::completed(failed(
            supervisorStatusChangeFailure(closedWord, QStringLiteral("Смена статуса уже недоступна."))));
    if (busy_)
        return async::Future<VexoClientResult<void>>::completed(failed(supervisorStatusChangeFailure(
            QStringLiteral("busy"), QStringLiteral("Дождитесь завершения смены статуса."))));
    if (pending_.size() >= pendingLimit)
        return async::Future<VexoClientResult<void>>::completed(failed(supervisorStatusChangeFailure(
            QStringLiteral("pending_limit"),
            QStringLiteral("Слишком много запросов ожидают ответа операторов."))));
    if (sender_.availability() != CallingMessageChannelAvailability::ready)
        return async::Future<VexoClientResult<void>>::completed(failed(
            supervisorStatusChangeFailure(QStringLiteral("transport_unavailable"),
                                          QStringLiteral("Для смены статуса требуется SIP-подключение."))));
    busy_ = true;
    return run(std::move(command));
}

async::Future<VexoClientResult<void>> ApplicationSupervisorStatusCoordinator::run(
    SupervisorUserStatusCommand command) {
    const auto alive = alive_.token();
    QString requestId;
    bool backendApplied = false;
    std::exception_ptr error;
    std::optional<VexoClientResult<void>> answer;
    try {
        requestId = createRequestId_();
        const VexoSupervisorStatusMessageCommand message = VexoSupervisorStatusMessageCommand::create(
            managerId_, command.userId().toLower(), requestId, messageStatusOf(command.status()));
        if (pending(requestId) != nullptr) {
            answer = failed(supervisorStatusChangeFailure(
                QStringLiteral("duplicate_request"),
                QStringLiteral("Не удалось создать уникальный запрос смены статуса.")));
        } else {
            async::Future<VexoClientResult<void>> applying = departments_.setUserStatus(command);
            const VexoClientResult<void> applied = co_await applying;
            if (applied.isFailure()) {
                answer = applied;
            } else {
                backendApplied = true;
                if (!alive || closed_) {
                    answer = failed(supervisorStatusChangeFailure(
                        closedWord, QStringLiteral("Сессия закрыта после изменения статуса на сервере."),
                        true, requestId));
                } else {
                    const quint64 generation = ++generation_;
                    async::Timer expiry = async::Scheduler::current().schedule(
                        requestTimeout,
                        alive_.guard([this, requestId, generation] { expire(requestId, generation); }));
                    pending_.emplace_back(requestId, PendingStatusRequest{.command = command,
                                                                          .message = message,
                                                                          .expiry = std::move(expiry),
                                                                          .generation = generation});
                    async::Future<VexoSupervisorStatusMessageResult> sending = sender_.send(message);
                    (void)co_await sending;
                    if (!alive || closed_) {
                        answer = failed(supervisorStatusChangeFailure(
                            closedWord, QStringLiteral("Сессия закрыта после отправки смены статуса."), true,
                            requestId));
                    } else {
                        answer = VexoClientResult<void>(vexoClientSuccessWithoutValue);
                    }
                }
            }
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!alive) co_return answer ? *answer : failed(raisedFailure(error, backendApplied, requestId));
    busy_ = false;
    if (error) {
        removePending(requestId);
        co_return failed(raisedFailure(error, backendApplied, requestId));
    }
    co_return *answer;
}

void ApplicationSupervisorStatusCoordinator::onEvent(const VexoCallingIntegrationEvent &event) {
    if (closed_) return;
    const auto *answer = std::get_if<VexoOperatorStatusAcknowledgementEvent>(&event);
    if (answer == nullptr || !answer->message.requestId) return;
    const QString requestId = *answer->message.requestId;
    PendingStatusRequest *request = pending(requestId);
    if (request == nullptr) return;
    if (normalized(answer->message.managerId) != normalized(request->message.managerId())) return;
    const QString operatorField = normalized(answer->message.operatorId);
    const QString operatorId = normalized(request->message.operatorId());
    const bool fromOperator = operatorField == operatorId;
    const bool managerAsOperator =
        operatorField == normalized(request->message.managerId()) &&
        supervisorStatusUserPartOf(answer->received.sender().value()) == std::optional<QString>(operatorId);
    if (!fromOperator && !managerAsOperator) return;
    ApplicationSupervisorStatusAcknowledgement acknowledgement{
        .command = request->command, .requestId = requestId, .event = *answer};
    removePending(requestId);
    if (const AcknowledgementCallback callback = onAcknowledgement_) callback(acknowledgement);
}

void ApplicationSupervisorStatusCoordinator::expire(const QString &requestId, quint64 generation) {
    const PendingStatusRequest *request = pending(requestId);
    if (request != nullptr && request->generation == generation) removePending(requestId);
}

ApplicationSupervisorStatusCoordinator::PendingStatusRequest *ApplicationSupervisorStatusCoordinator::pending(
    const QString &requestId) {
    const auto found = std::find_if(pending_.begin(), pending_.end(),
                                    [&](const auto &entry) { return entry.first == requestId; });
    return found == pending_.end() ? nullptr : &found->second;
}

void ApplicationSupervisorStatusCoordinator::removePending(const QString &requestId) {
    std::erase_if(pending_, [&](const auto &entry) { return entry.first == requestId; });
}

async::Future<void> ApplicationSupervisorStatusCoordinator::close() {
    if (!closing_) {
        closed_ = true;
        pending_.clear();  // each entry's timer is cancelled with it
        closing_ = subscription_.cancel();
    }
    return *closing_;
}

}  // namespace vexo
