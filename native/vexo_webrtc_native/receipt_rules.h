#pragma once

// The hold and mute consistency of a call completion, written once: the ABI layer checks every
// completion of a core by it, and the tests of every core check what they receive by it. M mute
// preference (0/1); T track enabled, E sender encoding active, H held, P pending held, U unmute
// deferred (tri-states: 0 none, 1 false, 2 true).
//
//     if (const char *broken = holdAndMuteFault(fields)) { /* the completion contradicts itself */ }

#include <cstdint>

#include "native/vexo_webrtc_native/abi/engine_abi.h"

namespace vexo_webrtc_native {

struct ReceiptFields {
    std::uint32_t mute = 0, track = 0, sender = 0, held = 0, pendingHeld = 0, unmuteDeferred = 0;
    std::uint32_t signaling = 0, gathering = 0;
    bool shared = false;
};

// The gate rule: the track and sender flags follow the confirmed hold and the mute preference,
// never what the negotiated direction lets through (a valve of its own).
inline bool gateRuleHolds(const ReceiptFields &f) {
    using namespace abi::call_completion;
    const bool expectTrack = f.mute == 0 && (f.shared || f.unmuteDeferred == kTriFalse);
    const bool expectSender = f.held == kTriFalse && f.mute == 0 && f.unmuteDeferred == kTriFalse;
    return f.track == (expectTrack ? kTriTrue : kTriFalse) &&
           f.sender == (expectSender ? kTriTrue : kTriFalse);
}

// The rule an open call's completion breaks, or null. `kind` is the command's: the confirmed-state
// commands (applyReofferAnswer, restoreHeldDirection) must keep the gate rule as well.
inline const char *holdAndMuteFault(const ReceiptFields &f, std::uint32_t kind) {
    using namespace abi::call_completion;
    if (f.shared && f.track != (f.mute == 0 ? kTriTrue : kTriFalse)) return "shared track";
    const bool settled =
        f.signaling == kSignalingStable && f.gathering == kIceGatheringComplete && gateRuleHolds(f);
    if (f.pendingHeld != kTriNone &&
        (f.pendingHeld == f.held ||
         !((f.signaling == kSignalingHaveLocalOffer && f.sender == kTriFalse) || settled))) {
        return "pending held";
    }
    if (f.unmuteDeferred == kTriTrue &&
        (f.held != kTriTrue || f.mute != 0 || f.sender != kTriFalse || (!f.shared && f.track != kTriFalse))) {
        return "unmute deferred";
    }
    if ((kind == abi::call_command::kApplyReofferAnswer ||
         kind == abi::call_command::kRestoreHeldDirection) &&
        !gateRuleHolds(f)) {
        return "gate rule";
    }
    return nullptr;
}

}  // namespace vexo_webrtc_native
