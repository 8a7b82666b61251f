#include "vexo_api/connect/connect_signals.h"

namespace vexo::api {

ConnectException connectAbortError(const async::CancellationSignal &signal) {
    const std::exception_ptr reason = signal.reason();
    if (!reason) return ConnectException(ConnectCode::canceled, QStringLiteral("operation canceled"));
    try {
        std::rethrow_exception(reason);
    } catch (const ConnectException &error) {
        return error;
    } catch (...) {
        return ConnectException(ConnectCode::canceled, async::errorText(reason), {}, {}, reason);
    }
}

std::exception_ptr connectAbortErrorPointer(const async::CancellationSignal &signal) {
    const std::exception_ptr reason = signal.reason();
    if (reason) {
        try {
            std::rethrow_exception(reason);
        } catch (const ConnectException &) {
            return reason;  // the very error, with its own stack
        } catch (...) {
        }
    }
    return std::make_exception_ptr(connectAbortError(signal));
}

async::CancellationSignal connectDeadlineSignal(async::Scheduler &scheduler, async::Duration timeout,
                                                const async::CancellationSignal *parent, QString reasonText) {
    return async::CancellationSignal::withDeadline(
        scheduler, timeout,
        std::make_exception_ptr(ConnectException(ConnectCode::deadlineExceeded, std::move(reasonText))),
        parent);
}

}  // namespace vexo::api
