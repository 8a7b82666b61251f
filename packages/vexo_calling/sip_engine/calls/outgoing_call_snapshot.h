#pragma once

// What an outgoing call session publishes: its state, the SIP response or end that caused the
// change, the latest SDP answer, and the failure of a failed call, as one immutable snapshot per
// change; and the failure its operations throw.
//
//     session.snapshots().listen([](const SipOutgoingCallSnapshot &s) {
//         if (s.state() == SipOutgoingCallState::failed) log(s.failure()->toString());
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
#include "vexo_calling/contracts/enum_names.h"
#include "vexo_calling/contracts/session_description.h"
#include "vexo_calling/contracts/text_map.h"

namespace vexo {

enum class SipOutgoingCallState {
    idle,
    inviting,
    trying,
    ringing,
    earlyMedia,
    confirmed,
    canceling,
    terminating,
    terminated,
    failed,
    disposed,
};

enum class SipOutgoingCallFailureKind { authorization, canceled, protocol, rejected, timeout, transport };

template <>
struct EnumNames<SipOutgoingCallState> {
    static constexpr std::string_view type = "SipOutgoingCallState";
    static constexpr std::array<std::string_view, 11> values{
        "idle",      "inviting",    "trying",     "ringing", "earlyMedia", "confirmed",
        "canceling", "terminating", "terminated", "failed",  "disposed"};
};

template <>
struct EnumNames<SipOutgoingCallFailureKind> {
    static constexpr std::string_view type = "SipOutgoingCallFailureKind";
    static constexpr std::array<std::string_view, 6> values{"authorization", "canceled", "protocol",
                                                            "rejected",      "timeout",  "transport"};
};

// `terminated`, `failed` and `disposed`.
bool isTerminal(SipOutgoingCallState state);

// "SipOutgoingCallException(SipOutgoingCallFailureKind.<kind>): <message>". `statusCode` is the SIP
// status of the response that caused it; `details` the response's failure details for rejections;
// `cause` the underlying error and `causeStackTrace` where that arose.
class SipOutgoingCallException : public Error {
public:
    SipOutgoingCallException(SipOutgoingCallFailureKind kind, QString message,
                             std::optional<int> statusCode = std::nullopt, TextMap details = {},
                             std::exception_ptr cause = nullptr,
                             std::optional<QString> causeStackTrace = std::nullopt);

    SipOutgoingCallFailureKind kind() const { return kind_; }
    const std::optional<int> &statusCode() const { return statusCode_; }
    const TextMap &details() const { return details_; }
    const std::exception_ptr &cause() const { return cause_; }
    const std::optional<QString> &causeStackTrace() const { return causeStackTrace_; }
    QString toString() const override;

private:
    SipOutgoingCallFailureKind kind_;
    std::optional<int> statusCode_;
    TextMap details_;
    std::exception_ptr cause_;
    std::optional<QString> causeStackTrace_;
};

class SipOutgoingCallSnapshot {
public:
    struct Fields {
        CallId callId;
        SipOutgoingCallState state = SipOutgoingCallState::idle;
        DateTime updatedAt;
        // The description given with this change, else the latest SDP answer the session holds.
        std::optional<SessionDescription> remoteDescription = {};
        std::optional<int> statusCode = {};  // of the response that caused the change
        std::optional<QString> reason = {};  // its reason phrase, or the text of the end
        std::optional<CallEndReason> endReason = {};
        std::optional<SipOutgoingCallException> failure = {};  // why the call failed
    };

    explicit SipOutgoingCallSnapshot(Fields fields) : f_(std::move(fields)) {}

    const CallId &callId() const { return f_.callId; }
    SipOutgoingCallState state() const { return f_.state; }
    const DateTime &updatedAt() const { return f_.updatedAt; }
    const std::optional<SessionDescription> &remoteDescription() const { return f_.remoteDescription; }
    const std::optional<int> &statusCode() const { return f_.statusCode; }
    const std::optional<QString> &reason() const { return f_.reason; }
    const std::optional<CallEndReason> &endReason() const { return f_.endReason; }
    const std::optional<SipOutgoingCallException> &failure() const { return f_.failure; }
    const Fields &fields() const { return f_; }

private:
    Fields f_;
};

}  // namespace vexo
