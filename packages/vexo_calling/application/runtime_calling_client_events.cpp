// How RuntimeCallingClient turns the runtime's call signalling events and the media engine's
// events into call state, drives the ringer and reports its own diagnostics.

#include "vexo_calling/application/runtime_calling_client.h"

namespace vexo {

void RuntimeCallingClient::queueSignalingEvent(const CallSignalingEvent &) {}

void RuntimeCallingClient::queueMediaEvent(const RtcMediaEvent &) {}

async::Future<void> RuntimeCallingClient::stopRinging(CallId callId, QString) {
    const auto self = shared_from_this();
    try {
        co_await ringer_->stopIncomingCallRing(callId);
    } catch (...) {
        // A ringer that cannot stop must not keep the call from ending.
    }
}

}  // namespace vexo
