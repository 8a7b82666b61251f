// The call operations of RuntimeCallingClient: placing, answering, rejecting, ending, holding,
// swapping and transferring calls, DTMF and the microphone mute.

#include "platform/errors/errors.h"
#include "vexo_calling/application/runtime_calling_client.h"

namespace vexo {
namespace {

template <class T = void>
async::Future<T> notAvailable(const char *operation) {
    return async::Future<T>::failed(
        StateError(QStringLiteral("RuntimeCallingClient.%1 is not available in this build.")
                       .arg(QLatin1String(operation))));
}

}  // namespace

async::Future<CallId> RuntimeCallingClient::startOutgoingCall(CallTarget, OutgoingCallOptions) {
    return notAvailable<CallId>("startOutgoingCall");
}

async::Future<void> RuntimeCallingClient::answer(CallId) {
    return notAvailable("answer");
}

async::Future<void> RuntimeCallingClient::reject(CallId) {
    return notAvailable("reject");
}

async::Future<void> RuntimeCallingClient::hangup(CallId) {
    return notAvailable("hangup");
}

async::Future<void> RuntimeCallingClient::setCallHeld(CallId, bool) {
    return notAvailable("setCallHeld");
}

async::Future<void> RuntimeCallingClient::swapCalls(CallId, CallId) {
    return notAvailable("swapCalls");
}

async::Future<void> RuntimeCallingClient::attendedTransfer(CallId, CallId) {
    return notAvailable("attendedTransfer");
}

async::Future<void> RuntimeCallingClient::sendDtmf(CallId, QString) {
    return notAvailable("sendDtmf");
}

async::Future<void> RuntimeCallingClient::setMicrophoneMuted(bool) {
    return notAvailable("setMicrophoneMuted");
}

}  // namespace vexo
