#pragma once

// What a call may send, as three separate values and a signalling state, the way a browser's
// peer connection keeps them:
// - the intended direction: our own hold, confirmed (`held`) and, while our re-offer is out, its
//   target (`pendingHeld`);
// - the negotiated direction: what the last completed offer/answer lets us do, from our side;
// - the sender's own switch: mute.
// A remote offer sets only the negotiated direction and voids a re-offer of ours that was out; it
// never undoes our hold, which the application keeps writing into its answers.
//
// Two valves follow from these values. The sender switch (what a receipt reports as "sender
// encoding active") is on exactly when we are neither held, nor muted, nor holding with a
// re-offer out; the negotiated direction is a second valve after it, so a far end that holds us
// closes the sender without the switch moving. Every engine core reports its evidence from this
// state, so the receipts agree with what the call does.
//
//     CallNegotiation n;
//     n.localOfferOut(true);                    // our hold offer is out: the switch is off
//     n.settle(true, Direction::recvonly);      // the answer confirmed it

#include <cstdint>
#include <optional>
#include <string_view>

#include "native/vexo_webrtc_native/abi/engine_abi.h"
#include "native/vexo_webrtc_native/engine_core.h"

namespace vexo_webrtc_native {

enum class Direction : std::uint32_t {
    sendrecv = abi::call_completion::kDirectionSendRecv,
    sendonly = abi::call_completion::kDirectionSendOnly,
    recvonly = abi::call_completion::kDirectionRecvOnly,
    inactive = abi::call_completion::kDirectionInactive,
};

// sendrecv for any text that is not one of the four.
inline Direction parseDirection(std::string_view text) {
    if (text == "sendonly") return Direction::sendonly;
    if (text == "recvonly") return Direction::recvonly;
    if (text == "inactive") return Direction::inactive;
    return Direction::sendrecv;
}

inline bool sends(Direction direction) {
    return direction == Direction::sendrecv || direction == Direction::sendonly;
}

// haveRemoteOffer lasts only while a remote offer is being answered; no completion reports it.
enum class SignalingState : std::uint32_t {
    stable = abi::call_completion::kSignalingStable,
    haveLocalOffer = abi::call_completion::kSignalingHaveLocalOffer,
    haveRemoteOffer = 3,
    closed = abi::call_completion::kSignalingClosed,
};

class CallNegotiation {
public:
    // Our offer (the first or a re-offer) is out. A re-offer that changes the hold makes its target
    // pending; one that repeats the confirmed state has none.
    void localOfferOut(std::optional<bool> holdTarget) {
        signaling_ = SignalingState::haveLocalOffer;
        pendingHeld_.reset();
        if (holdTarget && *holdTarget != held_) pendingHeld_ = holdTarget;
    }
    void remoteOfferIn() { signaling_ = SignalingState::haveRemoteOffer; }

    // A completed exchange. `held` is the confirmed hold after it; `negotiated` our direction
    // from the exchange, when it had one (a restore has none: nothing was negotiated).
    void settle(bool held, std::optional<Direction> negotiated) {
        held_ = held;
        pendingHeld_.reset();
        signaling_ = SignalingState::stable;
        if (negotiated) negotiated_ = *negotiated;
    }
    // An answer of ours to a remote offer: the far end's offer sets the media; our hold stays,
    // and a re-offer of ours that was out is void.
    void answeredRemoteOffer(Direction negotiated) { settle(held_, negotiated); }
    // The answer to our offer: its pending hold target, when there was one, is confirmed.
    void answerTaken(Direction negotiated) { settle(pendingHeld_.value_or(held_), negotiated); }

    void setMuted(bool muted) { muted_ = muted; }
    void close() { signaling_ = SignalingState::closed; }

    bool held() const { return held_; }
    std::optional<bool> pendingHeld() const { return pendingHeld_; }
    Direction negotiated() const { return negotiated_; }
    bool muted() const { return muted_; }
    SignalingState signaling() const { return signaling_; }

    // Our hold, confirmed or on its way: the sender stays closed from the hold offer on.
    bool holding() const { return held_ || pendingHeld_.value_or(false); }
    // The hold/mute switch, as receipts report it.
    bool senderSwitchOn() const { return !holding() && !muted_; }
    // The sender gate: our hold, then what the negotiation allows. Mute is the volume element's.
    bool gateOpen() const { return !holding() && sends(negotiated_); }

    // The hold and mute fields of a completion of command `kind`.
    void fillEvidence(CallEvidence &e, std::uint32_t kind, bool sharedCapture) const {
        const bool deferred = held_ && !muted_ && kind == abi::call_command::kSetMuted;
        e.mutePreference = muted_;
        e.unmuteDeferred = deferred ? Tri::yes : Tri::no;
        e.held = held_ ? Tri::yes : Tri::no;
        e.pendingHeld = !pendingHeld_ ? Tri::none : *pendingHeld_ ? Tri::yes : Tri::no;
        e.trackEnabled = !muted_ && (sharedCapture || !deferred) ? Tri::yes : Tri::no;
        e.senderEncodingActive = senderSwitchOn() && !deferred ? Tri::yes : Tri::no;
        e.preferredDirection = abi::call_completion::kDirectionSendRecv;
        e.currentDirection = static_cast<std::uint32_t>(negotiated_);
        e.signalingState = static_cast<std::uint32_t>(
            signaling_ == SignalingState::haveRemoteOffer ? SignalingState::stable : signaling_);
    }

private:
    bool held_ = false;
    std::optional<bool> pendingHeld_;
    Direction negotiated_ = Direction::sendrecv;
    bool muted_ = false;
    SignalingState signaling_ = SignalingState::stable;
};

}  // namespace vexo_webrtc_native
