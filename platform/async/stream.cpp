#include "platform/async/stream.h"

#include "platform/errors/errors.h"

namespace vexo::async {

namespace detail {

void throwAddAfterClose() {
    throw StateError(QStringLiteral("Cannot add new events after calling close"));
}

void throwAlreadyListened() {
    throw StateError(QStringLiteral("Stream has already been listened to."));
}

AsyncError noElementError() {
    StateError error(QStringLiteral("No element"));
    return {std::make_exception_ptr(error), error.stackTrace()};
}

}  // namespace detail

Future<void> StreamSubscription::cancel() {
    if (!core_) return Future<void>::completed();
    auto core = std::move(core_);
    return core->cancel();
}

void StreamSubscription::cancelQuietly() {
    if (!core_) return;
    auto core = std::move(core_);
    if (core->isActive()) (void)core->cancel();
}

}  // namespace vexo::async
