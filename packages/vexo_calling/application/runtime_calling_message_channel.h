#pragma once

// SIP MESSAGE through the calling runtime. Ready while the runtime runs and its latest
// registration is registered or refreshing; the signalling connection is not consulted, so a send
// while the connection is down reaches the runtime and fails there. The channel owns nothing: the
// runtime must outlive it, and `isClosed` (the owning client's disposed flag) is read on every
// call.
//
//     RuntimeCallingMessageChannel channel(runtime, [this] { return disposed_; });
//     channel.availability();                          // closed, ready or unavailable
//     CallingMessageReceipt receipt = co_await channel.send(request);

#include <functional>

#include "vexo_calling/contracts/calling_message_channel.h"
#include "vexo_calling/contracts/calling_runtime.h"

namespace vexo {

class RuntimeCallingMessageChannel : public CallingMessageChannel {
public:
    RuntimeCallingMessageChannel(CallingRuntime &runtime, std::function<bool()> isClosed);

    // The runtime's own stream, its errors included.
    async::Stream<IncomingCallingMessage> incomingMessages() const override {
        return runtime_.incomingMessages();
    }
    CallingMessageChannelAvailability availability() const override;
    // Fails with "message.channel_closed" once closed and with the recoverable
    // "message.registration_required" when not ready; neither reaches the runtime or emits an event.
    async::Future<CallingMessageReceipt> send(CallingMessageRequest request) override;

private:
    CallingRuntime &runtime_;
    std::function<bool()> isClosed_;
};

}  // namespace vexo
