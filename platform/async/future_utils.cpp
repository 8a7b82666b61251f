#include "platform/async/future_utils.h"

#include "platform/errors/errors.h"

namespace vexo::async {

Future<void> delay(Scheduler &scheduler, Duration duration) {
    Completer<void> completer(scheduler);
    auto future = completer.future();
    scheduler.schedule(duration, [completer = std::move(completer)]() mutable { completer.complete(); })
        .detach();
    return future;
}

namespace detail {

AsyncError timeoutError(Duration limit) {
    TimeoutError error(QStringLiteral("Future not completed"), limit);
    return {std::make_exception_ptr(error), error.stackTrace()};
}

}  // namespace detail

}  // namespace vexo::async
