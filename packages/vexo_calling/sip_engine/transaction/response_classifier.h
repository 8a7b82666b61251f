#pragma once

// What a requester does next with a final or provisional response, decided by the status code and
// the situation the request was sent in, together with the facts it reports (reason phrase, Reason
// entries, Retry-After):
//
//     const auto decision = SipResponseClassifier::instance().classify(response, SipResponseContext::bye,
//     "BYE"); if (decision.action() == SipResponseAction::success) ...;
//     failureDetails.insert(decision.details());   // "sipMethod", "sipContext", "sipResponseAction", ...
//
// Classification never fails on header content: unreadable Reason entries stay as malformed entries
// and an unusable Retry-After gives no delay. Stateless; any thread.

#include <QList>
#include <QString>
#include <optional>

#include "vexo_calling/contracts/enum_names.h"
#include "vexo_calling/contracts/text_map.h"
#include "vexo_calling/sip_engine/message/message.h"
#include "vexo_calling/sip_engine/message/reason_header.h"

namespace vexo {

enum class SipResponseContext {
    register_,
    initialInvite,
    incomingInvite,
    localReinviteHold,
    localReinviteUnhold,
    remoteReinviteAnswer,
    bye,
    refer,
    message,
};

template <>
struct EnumNames<SipResponseContext> {
    static constexpr std::string_view type = "SipResponseContext";
    static constexpr std::array<std::string_view, 9> values{"register",
                                                            "initialInvite",
                                                            "incomingInvite",
                                                            "localReinviteHold",
                                                            "localReinviteUnhold",
                                                            "remoteReinviteAnswer",
                                                            "bye",
                                                            "refer",
                                                            "message"};
};

enum class SipResponseAction {
    success,
    continueWaiting,
    authenticateAndRetry,
    ackAndRetryGlare,
    ackAndTerminateDialog,
    ackAndFailOperationKeepDialog,
    failRequest,
    failMessageOnly,
    failTransferOnly,
    failRegistrationStopRuntime,
};

template <>
struct EnumNames<SipResponseAction> {
    static constexpr std::string_view type = "SipResponseAction";
    static constexpr std::array<std::string_view, 10> values{"success",
                                                             "continueWaiting",
                                                             "authenticateAndRetry",
                                                             "ackAndRetryGlare",
                                                             "ackAndTerminateDialog",
                                                             "ackAndFailOperationKeepDialog",
                                                             "failRequest",
                                                             "failMessageOnly",
                                                             "failTransferOnly",
                                                             "failRegistrationStopRuntime"};
};

class SipResponseDecision {
public:
    SipResponseDecision(QString method, SipResponseContext context, int statusCode, QString reasonPhrase,
                        SipResponseAction action, QList<SipReasonHeaderValue> reasons,
                        std::optional<qint64> retryAfterSeconds);

    const QString &method() const { return method_; }  // trimmed, upper-cased
    SipResponseContext context() const { return context_; }
    int statusCode() const { return statusCode_; }
    const QString &reasonPhrase() const { return reasonPhrase_; }  // as received
    SipResponseAction action() const { return action_; }
    // Every entry of every Reason header, in order, malformed ones included.
    const QList<SipReasonHeaderValue> &reasons() const { return reasons_; }
    const std::optional<qint64> &retryAfterSeconds() const { return retryAfterSeconds_; }

    // The first well-formed entry whose protocol equals `protocol` ignoring case.
    std::optional<SipReasonHeaderValue> reasonFor(const QString &protocol) const;
    // Diagnostic details, keys in a fixed order (see the implementation for the list).
    TextMap details() const;

private:
    QString method_;
    SipResponseContext context_;
    int statusCode_;
    QString reasonPhrase_;
    SipResponseAction action_;
    QList<SipReasonHeaderValue> reasons_;
    std::optional<qint64> retryAfterSeconds_;
};

class SipResponseClassifier {
public:
    static const SipResponseClassifier &instance();

    // ArgumentError named `response`, "SIP response classifier expects a status response.", for a request.
    SipResponseDecision classify(const SipMessage &response, SipResponseContext context,
                                 const QString &method) const;

private:
    SipReasonHeaderParser reasonParser_;
};

}  // namespace vexo
