#pragma once

// One call as the application sees it, with the vocabulary of its outcome. A snapshot is replaced
// whole on every change; copyWith() can change only the fields that move during a call and can never
// clear one (a field given as absent keeps its value).
//
//     CallSnapshot call({.callId = id, .direction = CallDirection::outgoing, .state = CallState::preparing,
//                        .target = target, .createdAt = now});
//     auto next = call.copyWith({.state = CallState::inviting});

#include <optional>

#include "platform/time/date_time.h"
#include "vexo_calling/contracts/call_id.h"
#include "vexo_calling/contracts/call_signaling_metadata.h"
#include "vexo_calling/contracts/call_state.h"
#include "vexo_calling/contracts/call_target.h"
#include "vexo_calling/contracts/calling_failure.h"
#include "vexo_calling/contracts/session_description.h"

namespace vexo {

enum class CallDirection { incoming, outgoing };

enum class CallEndReason {
    localHangup,
    remoteHangup,
    rejected,
    canceled,
    busy,
    unavailable,
    timeout,
    transportFailure,
    mediaFailure,
    protocolFailure,
    transferred,
    replaced,
    unknown,
};

// How this side refuses an incoming call; see rejectStatusCode() for the SIP response.
enum class CallRejectReason { declined, busy, unavailable, notAcceptable };

template <>
struct EnumNames<CallDirection> {
    static constexpr std::string_view type = "CallDirection";
    static constexpr std::array<std::string_view, 2> values{"incoming", "outgoing"};
};

template <>
struct EnumNames<CallEndReason> {
    static constexpr std::string_view type = "CallEndReason";
    static constexpr std::array<std::string_view, 13> values{
        "localHangup", "remoteHangup", "rejected",         "canceled",     "busy",
        "unavailable", "timeout",      "transportFailure", "mediaFailure", "protocolFailure",
        "transferred", "replaced",     "unknown"};
};

template <>
struct EnumNames<CallRejectReason> {
    static constexpr std::string_view type = "CallRejectReason";
    static constexpr std::array<std::string_view, 4> values{"declined", "busy", "unavailable",
                                                            "notAcceptable"};
};

// The SIP final response sent for a rejection: 603 "Decline", 486 "Busy Here",
// 480 "Temporarily Unavailable", 488 "Not Acceptable Here".
int rejectStatusCode(CallRejectReason reason);
QString rejectReasonPhrase(CallRejectReason reason);

class CallSnapshot {
public:
    struct Fields {
        CallId callId;
        CallDirection direction;
        CallState state;
        CallTarget target;
        DateTime createdAt;
        std::optional<DateTime> connectedAt = {};
        std::optional<DateTime> endedAt = {};
        std::optional<CallEndReason> endReason = {};
        std::optional<CallingFailure> failure = {};
        bool muted = false;
        bool remotelyHeld = false;
        std::optional<int> responseCode = {};
        std::optional<QString> responseReason = {};
        std::optional<CallSignalingMetadata> signalingMetadata = {};
        std::optional<SessionDescription> remoteOffer = {};
    };

    // Each field that is given replaces the current one; an absent one keeps it.
    struct Changes {
        std::optional<CallState> state = {};
        std::optional<DateTime> connectedAt = {};
        std::optional<DateTime> endedAt = {};
        std::optional<CallEndReason> endReason = {};
        std::optional<CallingFailure> failure = {};
        std::optional<bool> muted = {};
        std::optional<bool> remotelyHeld = {};
        std::optional<int> responseCode = {};
        std::optional<QString> responseReason = {};
        std::optional<CallSignalingMetadata> signalingMetadata = {};
    };

    explicit CallSnapshot(Fields fields) : f_(std::move(fields)) {}

    const CallId &callId() const { return f_.callId; }
    CallDirection direction() const { return f_.direction; }
    CallState state() const { return f_.state; }
    const CallTarget &target() const { return f_.target; }
    const DateTime &createdAt() const { return f_.createdAt; }
    const std::optional<DateTime> &connectedAt() const { return f_.connectedAt; }
    const std::optional<DateTime> &endedAt() const { return f_.endedAt; }
    const std::optional<CallEndReason> &endReason() const { return f_.endReason; }
    const std::optional<CallingFailure> &failure() const { return f_.failure; }
    bool muted() const { return f_.muted; }
    bool remotelyHeld() const { return f_.remotelyHeld; }
    const std::optional<int> &responseCode() const { return f_.responseCode; }
    const std::optional<QString> &responseReason() const { return f_.responseReason; }
    const std::optional<CallSignalingMetadata> &signalingMetadata() const { return f_.signalingMetadata; }
    const std::optional<SessionDescription> &remoteOffer() const { return f_.remoteOffer; }

    bool isLive() const { return vexo::isLive(f_.state); }

    CallSnapshot copyWith(const Changes &changes) const;

private:
    Fields f_;
};

}  // namespace vexo
