#pragma once

// The ringer of incoming calls that the calling client owns and disposes. The sound plays while at
// least one call rings; its commands run one at a time. Both operations fail when starting or
// stopping the sound fails (a failed start leaves the call not ringing).
//
//     co_await ringer.startIncomingCallRing(IncomingCallRingRequest{callId});
//     co_await ringer.stopIncomingCallRing(callId);   // a call that does not ring is ignored

#include "platform/async/future.h"
#include "vexo_calling/contracts/call_id.h"

namespace vexo {

struct IncomingCallRingRequest {
    CallId callId;

    friend bool operator==(const IncomingCallRingRequest &, const IncomingCallRingRequest &) = default;
};

class IncomingCallRinger {
public:
    virtual ~IncomingCallRinger() = default;

    virtual async::Future<void> startIncomingCallRing(IncomingCallRingRequest request) = 0;
    virtual async::Future<void> stopIncomingCallRing(CallId callId) = 0;
    // Releases the ringer and its player.
    virtual async::Future<void> dispose() = 0;
};

}  // namespace vexo
