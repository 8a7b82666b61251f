#pragma once

// One call event reported by the SIP worker; the client folds these into its call snapshots. Which
// optional fields a kind of event carries is up to the SIP call controller that builds it.
//
//     CallSignalingEvent event{.sequence = 4, .occurredAt = now, .callId = id,
//                              .state = CallSignalingState::ringing, .statusCode = 180};

#include <optional>

#include "platform/time/date_time.h"
#include "vexo_calling/contracts/call_id.h"
#include "vexo_calling/contracts/call_signaling_metadata.h"
#include "vexo_calling/contracts/call_snapshot.h"
#include "vexo_calling/contracts/call_target.h"
#include "vexo_calling/contracts/calling_failure.h"
#include "vexo_calling/contracts/session_description.h"

namespace vexo {

enum class CallSignalingState {
    incoming,
    answering,
    inviting,
    trying,
    ringing,
    earlyMedia,
    confirmed,
    remoteOffer,
    remoteHeld,
    remoteResumed,
    remoteOfferFailed,
    held,
    resumed,
    canceling,
    terminating,
    rejected,
    terminated,
    failed,
};

template <>
struct EnumNames<CallSignalingState> {
    static constexpr std::string_view type = "CallSignalingState";
    static constexpr std::array<std::string_view, 18> values{
        "incoming",  "answering",   "inviting",    "trying",        "ringing",           "earlyMedia",
        "confirmed", "remoteOffer", "remoteHeld",  "remoteResumed", "remoteOfferFailed", "held",
        "resumed",   "canceling",   "terminating", "rejected",      "terminated",        "failed"};
};

struct CallSignalingEvent {
    qint64 sequence;
    DateTime occurredAt;
    CallId callId;
    CallSignalingState state;
    std::optional<SessionDescription> remoteDescription = {};
    std::optional<int> statusCode = {};
    std::optional<QString> reason = {};
    std::optional<CallEndReason> endReason = {};
    std::optional<CallingFailure> failure = {};
    std::optional<CallSignalingMetadata> signalingMetadata = {};
    std::optional<CallTarget> remoteTarget = {};
    std::optional<qint64> remoteOfferCSeq = {};
    std::optional<bool> remotelyHeld = {};
};

}  // namespace vexo
