#pragma once

// Application messages over SIP MESSAGE: the ones received, whether they can be sent now, and
// sending. A refusal (the channel is closed, or there is no confirmed registration) is a failed
// future, never an exception at the call. Use it on the application's thread only.
//
//     if (channel.availability() == CallingMessageChannelAvailability::ready)
//         CallingMessageReceipt receipt = co_await channel.send(request);

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "vexo_calling/contracts/calling_message_request.h"
#include "vexo_calling/contracts/calling_runtime_state.h"
#include "vexo_calling/contracts/incoming_calling_message.h"

namespace vexo {

class CallingMessageChannel {
public:
    virtual ~CallingMessageChannel() = default;

    // Every MESSAGE received, in arrival order; a failure of the receiving side arrives as an error
    // and the stream goes on.
    virtual async::Stream<IncomingCallingMessage> incomingMessages() const = 0;
    virtual CallingMessageChannelAvailability availability() const = 0;
    virtual async::Future<CallingMessageReceipt> send(CallingMessageRequest request) = 0;
};

}  // namespace vexo
