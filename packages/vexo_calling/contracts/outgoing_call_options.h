#pragma once

// Options of one outgoing call: the application's extra INVITE headers (transport-owned names
// refused) and whether the client defers outbound audio recovery until the application is ready.
// Only the headers cross to the SIP worker, so there the flag is always false.
//
//     OutgoingCallOptions options(SignalingHeaders({{"X-Queue", {"7"}}}));
//     OutgoingCallOptions(SignalingHeaders({{"Via", {"x"}}}));   // ArgumentError (headers)

#include "vexo_calling/contracts/signaling_headers.h"

namespace vexo {

class OutgoingCallOptions {
public:
    explicit OutgoingCallOptions(SignalingHeaders headers = {},
                                 bool deferOutboundAudioRecoveryUntilApplicationReady = false);

    const SignalingHeaders &headers() const { return headers_; }
    bool deferOutboundAudioRecoveryUntilApplicationReady() const { return deferOutboundAudioRecovery_; }

    friend bool operator==(const OutgoingCallOptions &, const OutgoingCallOptions &) = default;

private:
    SignalingHeaders headers_;
    bool deferOutboundAudioRecovery_;
};

}  // namespace vexo
