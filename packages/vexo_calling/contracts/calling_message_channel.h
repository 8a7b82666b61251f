#pragma once

// Application messages over SIP MESSAGE, and whether they can be sent now. A refusal (the channel
// is closed, or there is no confirmed registration) is a failed future, never an exception at the
// call. Use it on the application's thread only.
//
//     if (channel.availability() == CallingMessageChannelAvailability::ready)
//         CallingMessageReceipt receipt = co_await channel.send(request);

#include "platform/async/future.h"
#include "vexo_calling/contracts/calling_message_request.h"
#include "vexo_calling/contracts/calling_runtime_state.h"

namespace vexo {

class CallingMessageChannel {
public:
    virtual ~CallingMessageChannel() = default;

    virtual CallingMessageChannelAvailability availability() const = 0;
    virtual async::Future<CallingMessageReceipt> send(CallingMessageRequest request) = 0;
};

}  // namespace vexo
