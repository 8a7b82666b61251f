#pragma once

// The track and sender gates that a call's confirmed hold and mute switches call for: the one
// consistency rule between a receipt's `trackEnabled`/`senderEncodingActive` and its `held`,
// `mutedPreference` and `unmuteDeferred`. The receipt's proofs judge a plugin's answer by it, and
// the scripted plugin answers by it, so a test that passes over the scripted plugin holds for the
// same rule. The sender flag is the hold/mute switch only: whether the negotiated direction lets
// anything out (a far end that holds us) is a separate valve that no receipt reports here.
//
//     const VexoWebRtcCallGates gates = expectedVexoWebRtcCallGates(
//         {.held = true, .muted = false, .unmuteDeferred = true, .sharedCapture = true});
//     // gates.trackEnabled: the shared track follows the pool-wide preference, so true;
//     // gates.senderEncodingActive: false while held.

namespace vexo {

struct VexoWebRtcCallSwitches {
    bool held = false;
    bool muted = false;           // the confirmed mute preference
    bool unmuteDeferred = false;  // an unmute asked for while held, carried out by the resume
    bool sharedCapture = false;   // the call's capture is the shared source
};

struct VexoWebRtcCallGates {
    bool trackEnabled = false;
    bool senderEncodingActive = false;
    friend bool operator==(const VexoWebRtcCallGates &, const VexoWebRtcCallGates &) = default;
};

// A shared track stays enabled while an unmute waits for the resume: every call on the source
// hears the same preference, and the held call's own sender keeps it from the far end.
constexpr VexoWebRtcCallGates expectedVexoWebRtcCallGates(const VexoWebRtcCallSwitches &s) {
    return {.trackEnabled = !s.muted && (s.sharedCapture || !s.unmuteDeferred),
            .senderEncodingActive = !s.held && !s.muted && !s.unmuteDeferred};
}

}  // namespace vexo
