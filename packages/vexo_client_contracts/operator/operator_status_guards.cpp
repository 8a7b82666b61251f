#include "vexo_client_contracts/operator/operator_status_guards.h"

#include "platform/async/scheduler.h"
#include "platform/errors/stack_trace.h"

namespace vexo {

namespace {

const QString source = QStringLiteral("operator");

VexoClientFailure unexpected(const std::exception_ptr &error, QString code, QString message,
                             QString operation) {
    // Our errors keep the stack where they arose; for anything else the guard's place is the best
    // there is.
    QString trace = async::stackTraceOf(error);
    if (trace.isEmpty()) trace = currentStackTrace();
    return VexoClientFailure(
        std::move(code), std::move(message), std::move(operation), source,
        {.cause = error, .stackTrace = trace.isEmpty() ? std::nullopt : std::optional(trace)});
}

}  // namespace

async::Future<VexoClientResult<void>> guardOperatorStatusMutation(
    std::function<async::Future<VexoClientResult<void>>()> mutation) {
    std::exception_ptr error;
    try {
        co_return co_await mutation();
    } catch (...) {
        error = std::current_exception();
    }
    co_return VexoClientFailureResult(
        unexpected(error, QStringLiteral("operator.status_unexpected"),
                   QStringLiteral("Unexpected operator status mutation failure."),
                   QStringLiteral("operator.status_mutation")));
}

async::Future<VexoClientResult<OperatorStatusSnapshot>> guardOperatorStatusRead(
    std::shared_ptr<OperatorStatusRepository> repository) {
    std::exception_ptr error;
    try {
        co_return co_await repository->loadStatus();
    } catch (...) {
        error = std::current_exception();
    }
    co_return VexoClientFailureResult(
        unexpected(error, QStringLiteral("operator.status_get_unexpected"),
                   QStringLiteral("Unexpected operator status reconciliation failure."),
                   QStringLiteral("operator.get_status")));
}

VexoClientFailure operatorStatusUnknownFailure(const OperatorStatusSnapshot &snapshot) {
    std::vector<value::ValueMap::Entry> details;
    if (snapshot.comment())
        details.emplace_back(QStringLiteral("comment"), value::Value(*snapshot.comment()));
    return VexoClientFailure(QStringLiteral("operator.status_unknown"),
                             QStringLiteral("GetStatus returned an unknown operator status."),
                             QStringLiteral("operator.get_status"), source,
                             {.details = value::ValueMap(std::move(details))});
}

}  // namespace vexo
