#include "vexo_calling/contracts/outgoing_call_options.h"

namespace vexo {

OutgoingCallOptions::OutgoingCallOptions(SignalingHeaders headers,
                                         bool deferOutboundAudioRecoveryUntilApplicationReady)
    : headers_(std::move(headers)),
      deferOutboundAudioRecovery_(deferOutboundAudioRecoveryUntilApplicationReady) {
    SignalingHeaders::ensureApplicationOwned(headers_);
}

}  // namespace vexo
