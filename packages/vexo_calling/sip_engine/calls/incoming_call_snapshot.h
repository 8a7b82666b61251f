#pragma once

// What an incoming call session publishes: its state, the SIP status and text that go with the
// step, how the call ended, and the failure of a failed call, as one immutable snapshot per change;
// every snapshot carries the caller's SDP offer. And the failure that its operations throw, with the
// mapping that turns any error met inside the dialog into it.
//
//     session.snapshots().listen([](const SipIncomingCallSnapshot &s) {
//         if (s.state() == SipIncomingCallState::failed) log(s.failure()->toString());
//     });
//
// Values; usable from any thread.

#include <QString>
#include <exception>
#include <optional>

#include "platform/errors/errors.h"
#include "platform/time/date_time.h"
#include "vexo_calling/contracts/call_id.h"
#include "vexo_calling/contracts/call_snapshot.h"
#include "vexo_calling/contracts/calling_failure.h"
#include "vexo_calling/contracts/enum_names.h"
#include "vexo_calling/contracts/session_description.h"
#include "vexo_calling/contracts/text_map.h"

namespace vexo {

// `disposed` is never published: disposal ends the snapshot stream instead.
enum class SipIncomingCallState {
    idle,
    ringing,
    answering,
    waitingForAck,
    confirmed,
    terminating,
    terminated,
    failed,
    disposed,
};

template <>
struct EnumNames<SipIncomingCallState> {
    static constexpr std::string_view type = "SipIncomingCallState";
    static constexpr std::array<std::string_view, 9> values{"idle",          "ringing",   "answering",
                                                            "waitingForAck", "confirmed", "terminating",
                                                            "terminated",    "failed",    "disposed"};
};

// `terminated`, `failed` and `disposed`: the call is over.
bool isTerminal(SipIncomingCallState state);

// "SipIncomingCallException(CallingFailureKind.<kind>): <message>". `statusCode` is the SIP status
// that caused it, `details` the failure details of a classified response, `cause` the underlying
// error and `causeStackTrace` where that arose.
class SipIncomingCallException : public Error {
public:
    SipIncomingCallException(CallingFailureKind kind, QString message,
                             std::optional<int> statusCode = std::nullopt, TextMap details = {},
                             std::exception_ptr cause = nullptr,
                             std::optional<QString> causeStackTrace = std::nullopt);

    CallingFailureKind kind() const { return kind_; }
    const std::optional<int> &statusCode() const { return statusCode_; }
    const TextMap &details() const { return details_; }
    const std::exception_ptr &cause() const { return cause_; }
    const std::optional<QString> &causeStackTrace() const { return causeStackTrace_; }
    QString toString() const override;

private:
    CallingFailureKind kind_;
    std::optional<int> statusCode_;
    TextMap details_;
    std::exception_ptr cause_;
    std::optional<QString> causeStackTrace_;
};

// Any error of a dialog operation as the session reports it: transport errors as `transport`,
// authorization errors as `authentication`, transaction errors by their own kind, this type
// unchanged, and anything else as `protocol` "Unexpected incoming SIP dialog negotiation failure.".
SipIncomingCallException toIncomingCallException(const std::exception_ptr &error);

class SipIncomingCallSnapshot {
public:
    struct Fields {
        CallId callId;
        SipIncomingCallState state = SipIncomingCallState::idle;
        DateTime updatedAt;
        SessionDescription remoteOffer;      // the offer of the initial INVITE
        std::optional<int> statusCode = {};  // the SIP status that goes with the step
        std::optional<QString> reason = {};  // its reason phrase, or a short explanation
        std::optional<CallEndReason> endReason = {};
        std::optional<SipIncomingCallException> failure = {};  // why the call failed
    };

    explicit SipIncomingCallSnapshot(Fields fields) : f_(std::move(fields)) {}

    const CallId &callId() const { return f_.callId; }
    SipIncomingCallState state() const { return f_.state; }
    const DateTime &updatedAt() const { return f_.updatedAt; }
    const SessionDescription &remoteOffer() const { return f_.remoteOffer; }
    const std::optional<int> &statusCode() const { return f_.statusCode; }
    const std::optional<QString> &reason() const { return f_.reason; }
    const std::optional<CallEndReason> &endReason() const { return f_.endReason; }
    const std::optional<SipIncomingCallException> &failure() const { return f_.failure; }
    const Fields &fields() const { return f_; }

private:
    Fields f_;
};

}  // namespace vexo
