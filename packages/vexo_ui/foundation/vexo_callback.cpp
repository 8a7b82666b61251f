#include "vexo_ui/foundation/vexo_callback.h"

namespace vexo::detail {

void reportCallbackError(std::exception_ptr error) noexcept {
    try {
        if (async::Scheduler *scheduler = async::Scheduler::currentOrNull()) {
            scheduler->reportUncaughtError({error, async::stackTraceOf(error)});
            return;
        }
        qCritical("Uncaught error in a UI callback: %s", qUtf8Printable(async::errorText(error)));
    } catch (...) {
        // The handler itself failed; nothing is left to tell.
    }
}

}  // namespace vexo::detail
