#pragma once

// The calling contracts' form of a description the plugin produced: same type, same SDP text
// (so the contracts' own check of a blank SDP applies).
//
//     const SessionDescription local = toCallingSessionDescription(result.description);

#include "vexo_calling/contracts/session_description.h"
#include "vexo_webrtc/vexo_webrtc_records.h"

namespace vexo {

// StateError "Unknown native session description type." for a type that is neither offer nor
// answer; ArgumentError (sdp) "SDP must not be empty." for a blank SDP.
SessionDescription toCallingSessionDescription(const VexoWebRtcSessionDescription &description);

}  // namespace vexo
