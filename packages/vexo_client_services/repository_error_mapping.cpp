#include "vexo_client_services/repository_error_mapping.h"

#include "platform/async/scheduler.h"
#include "platform/errors/stack_trace.h"

namespace vexo {

VexoClientFailure mapRepositoryError(const std::exception_ptr &error, const QString &operation,
                                     const VexoClientRetryClass &retryClass, bool mutation,
                                     value::ValueMap details) {
    QString code = retryClass.codePrefix() + QStringLiteral("unexpected");
    QString message = async::errorText(error);
    auto retryability = VexoClientFailureRetryability::never;
    try {
        if (error) std::rethrow_exception(error);
    } catch (const api::ConnectException &connect) {
        code = retryClass.codePrefix() + api::connectCodeName(connect.code());
        if (!connect.message().isEmpty()) message = connect.message();
        if (!mutation) retryability = retryClass.retryabilityOf(connect.code());
    } catch (...) {
    }
    // Our errors keep the stack where they arose; for anything else the place of mapping is the
    // best there is.
    QString trace = async::stackTraceOf(error);
    if (trace.isEmpty()) trace = currentStackTrace();
    return VexoClientFailure(std::move(code), std::move(message), operation, retryClass.source(),
                             {.retryability = retryability,
                              .details = std::move(details),
                              .cause = error,
                              .stackTrace = trace.isEmpty() ? std::nullopt : std::optional<QString>(trace)});
}

}  // namespace vexo
