#pragma once

// What a registration session publishes: its state, why it entered it, and its counters, as one
// immutable snapshot per change. Sequence numbers start at 1 for the first published snapshot and grow
// by one; the snapshot a session starts with has sequence 0.
//
//     session.snapshots().listen([](const SipRegistrationSnapshot &s) {
//         if (s.state() == SipRegistrationSessionState::failed) log(s.failure()->toString());
//     });
//
// Values; usable from any thread.

#include <QString>
#include <exception>
#include <optional>

#include "platform/errors/errors.h"
#include "platform/time/date_time.h"
#include "vexo_calling/contracts/enum_names.h"

namespace vexo {

enum class SipRegistrationSessionState {
    stopped,
    connecting,
    registering,
    registered,
    refreshing,
    recovering,
    failed,
    disposed
};
enum class SipRegistrationFailureKind { authorization, rejected, timeout, transport, protocol, canceled };

template <>
struct EnumNames<SipRegistrationSessionState> {
    static constexpr std::string_view type = "SipRegistrationSessionState";
    static constexpr std::array<std::string_view, 8> values{"stopped",    "connecting", "registering",
                                                            "registered", "refreshing", "recovering",
                                                            "failed",     "disposed"};
};
template <>
struct EnumNames<SipRegistrationFailureKind> {
    static constexpr std::string_view type = "SipRegistrationFailureKind";
    static constexpr std::array<std::string_view, 6> values{"authorization", "rejected", "timeout",
                                                            "transport",     "protocol", "canceled"};
};

// "SipRegistrationException(SipRegistrationFailureKind.<kind>): <message>". `statusCode` is the SIP
// status that caused it; `cause` the underlying failure and `causeStackTrace` where that arose.
class SipRegistrationException : public Error {
public:
    SipRegistrationException(SipRegistrationFailureKind kind, QString message,
                             std::optional<int> statusCode = std::nullopt, std::exception_ptr cause = nullptr,
                             std::optional<QString> causeStackTrace = std::nullopt);

    SipRegistrationFailureKind kind() const { return kind_; }
    const std::optional<int> &statusCode() const { return statusCode_; }
    const std::exception_ptr &cause() const { return cause_; }
    const std::optional<QString> &causeStackTrace() const { return causeStackTrace_; }
    QString toString() const override;

private:
    SipRegistrationFailureKind kind_;
    std::optional<int> statusCode_;
    std::exception_ptr cause_;
    std::optional<QString> causeStackTrace_;
};

class SipRegistrationSnapshot {
public:
    struct Fields {
        qint64 sequence = 0;
        SipRegistrationSessionState state = SipRegistrationSessionState::stopped;
        DateTime occurredAt;
        qint64 cSeq = 0;                            // the last CSeq number used in a REGISTER
        int recoveryAttempt = 0;                    // the current recovery attempt; 0 when not recovering
        int totalRecoveryAttempts = 0;              // since the session was made; never reset
        std::optional<DateTime> registeredAt = {};  // when the last 2xx to REGISTER was handled
        std::optional<DateTime> expiresAt = {};     // registeredAt plus the granted expiry
        std::optional<SipRegistrationException> failure = {};  // why the state was entered
    };

    explicit SipRegistrationSnapshot(Fields fields) : f_(std::move(fields)) {}

    qint64 sequence() const { return f_.sequence; }
    SipRegistrationSessionState state() const { return f_.state; }
    const DateTime &occurredAt() const { return f_.occurredAt; }
    qint64 cSeq() const { return f_.cSeq; }
    int recoveryAttempt() const { return f_.recoveryAttempt; }
    int totalRecoveryAttempts() const { return f_.totalRecoveryAttempts; }
    const std::optional<DateTime> &registeredAt() const { return f_.registeredAt; }
    const std::optional<DateTime> &expiresAt() const { return f_.expiresAt; }
    const std::optional<SipRegistrationException> &failure() const { return f_.failure; }
    const Fields &fields() const { return f_; }

private:
    Fields f_;
};

}  // namespace vexo
