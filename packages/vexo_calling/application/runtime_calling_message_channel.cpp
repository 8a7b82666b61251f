#include "vexo_calling/application/runtime_calling_message_channel.h"

namespace vexo {

RuntimeCallingMessageChannel::RuntimeCallingMessageChannel(CallingRuntime &runtime,
                                                           std::function<bool()> isClosed)
    : runtime_(runtime), isClosed_(std::move(isClosed)) {}

CallingMessageChannelAvailability RuntimeCallingMessageChannel::availability() const {
    if (isClosed_()) return CallingMessageChannelAvailability::closed;
    const RegistrationState registration = runtime_.registrationSnapshot().state;
    if (runtime_.state() == CallingRuntimeState::running &&
        (registration == RegistrationState::registered || registration == RegistrationState::refreshing)) {
        return CallingMessageChannelAvailability::ready;
    }
    return CallingMessageChannelAvailability::unavailable;
}

async::Future<CallingMessageReceipt> RuntimeCallingMessageChannel::send(CallingMessageRequest request) {
    if (isClosed_()) {
        return async::Future<CallingMessageReceipt>::failed(
            CallingException::of(QStringLiteral("message.channel_closed"), CallingFailureKind::invalidState,
                                 QStringLiteral("The calling message channel is closed.")));
    }
    if (availability() != CallingMessageChannelAvailability::ready) {
        return async::Future<CallingMessageReceipt>::failed(CallingException(
            CallingFailure(QStringLiteral("message.registration_required"), CallingFailureKind::registration,
                           QStringLiteral("A confirmed SIP registration is required to send MESSAGE."),
                           /*recoverable=*/true)));
    }
    try {
        return runtime_.sendMessage(std::move(request));
    } catch (...) {
        return async::Future<CallingMessageReceipt>::failed(std::current_exception());
    }
}

}  // namespace vexo
