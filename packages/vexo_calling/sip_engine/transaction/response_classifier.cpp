#include "vexo_calling/sip_engine/transaction/response_classifier.h"

#include "platform/text/text.h"
#include "vexo_calling/sip_engine/message/header_values.h"
#include "vexo_calling/sip_engine/message/text.h"

namespace vexo {
namespace {

using Action = SipResponseAction;
using Context = SipResponseContext;

bool isChallenge(int code) {
    return code == 401 || code == 407;
}

Action actionFor(int code, Context context) {
    if (code < 200) return Action::continueWaiting;
    if (code < 300) return Action::success;
    switch (context) {
        case Context::register_:
            if (isChallenge(code)) return Action::authenticateAndRetry;
            return code == 403 ? Action::failRegistrationStopRuntime : Action::failRequest;
        case Context::initialInvite:
        case Context::incomingInvite:
            return isChallenge(code) ? Action::authenticateAndRetry : Action::failRequest;
        case Context::localReinviteHold:
        case Context::localReinviteUnhold:
        case Context::remoteReinviteAnswer:
            if (isChallenge(code)) return Action::authenticateAndRetry;
            if (code == 481) return Action::ackAndTerminateDialog;
            if (code == 491) return Action::ackAndRetryGlare;
            return Action::ackAndFailOperationKeepDialog;
        case Context::refer:
            return isChallenge(code) ? Action::authenticateAndRetry : Action::failTransferOnly;
        case Context::message:
            return isChallenge(code) ? Action::authenticateAndRetry : Action::failMessageOnly;
        case Context::bye:
            // A peer that no longer knows the dialog has ended it as surely as a 200 would.
            return code == 481 ? Action::success : Action::failRequest;
    }
    VEXO_ASSERT(false, return Action::failRequest);
}

void addReasonDetails(TextMap &details, const std::optional<SipReasonHeaderValue> &reason,
                      const QString &prefix) {
    if (!reason) return;
    details.insert(prefix, reason->raw());
    if (const auto cause = reason->cause())
        details.insert(prefix + QStringLiteral("Cause"), QString::number(*cause));
    if (const auto text = reason->text()) {
        const QString trimmed = trimSipText(*text).toString();
        if (!trimmed.isEmpty()) details.insert(prefix + QStringLiteral("Text"), trimmed);
    }
}

}  // namespace

SipResponseDecision::SipResponseDecision(QString method, SipResponseContext context, int statusCode,
                                         QString reasonPhrase, SipResponseAction action,
                                         QList<SipReasonHeaderValue> reasons,
                                         std::optional<qint64> retryAfterSeconds)
    : method_(std::move(method)),
      context_(context),
      statusCode_(statusCode),
      reasonPhrase_(std::move(reasonPhrase)),
      action_(action),
      reasons_(std::move(reasons)),
      retryAfterSeconds_(retryAfterSeconds) {}

std::optional<SipReasonHeaderValue> SipResponseDecision::reasonFor(const QString &protocol) const {
    const QString wanted = text::toUpperCase(protocol);
    for (const SipReasonHeaderValue &reason : reasons_) {
        if (!reason.isMalformed() && reason.protocol() && text::toUpperCase(*reason.protocol()) == wanted)
            return reason;
    }
    return std::nullopt;
}

TextMap SipResponseDecision::details() const {
    TextMap details{{QStringLiteral("sipMethod"), method_},
                    {QStringLiteral("sipContext"), wireName(context_)},
                    {QStringLiteral("sipResponseAction"), wireName(action_)},
                    {QStringLiteral("sipStatusCode"), QString::number(statusCode_)}};
    const QString phrase = trimSipText(reasonPhrase_).toString();
    if (!phrase.isEmpty()) details.insert(QStringLiteral("sipReasonPhrase"), phrase);
    if (retryAfterSeconds_)
        details.insert(QStringLiteral("sipRetryAfterSeconds"), QString::number(*retryAfterSeconds_));
    if (!reasons_.isEmpty()) {
        QStringList raws;
        for (const SipReasonHeaderValue &reason : reasons_) raws << reason.raw();
        details.insert(QStringLiteral("sipReasonHeaders"), raws.join(QLatin1String(" | ")));
    }
    addReasonDetails(details, reasonFor(QStringLiteral("Q.850")), QStringLiteral("sipReasonQ850"));
    addReasonDetails(details, reasonFor(QStringLiteral("SIP")), QStringLiteral("sipReasonSip"));
    for (const SipReasonHeaderValue &reason : reasons_) {
        if (reason.isMalformed()) {
            details.insert(QStringLiteral("sipMalformedReasonHeader"), QStringLiteral("true"));
            break;
        }
    }
    return details;
}

const SipResponseClassifier &SipResponseClassifier::instance() {
    static const SipResponseClassifier classifier;
    return classifier;
}

SipResponseDecision SipResponseClassifier::classify(const SipMessage &response, SipResponseContext context,
                                                    const QString &method) const {
    const SipStatusLine *status = response.statusLine();
    if (status == nullptr) {
        throw ArgumentError(QStringLiteral("SIP response classifier expects a status response."),
                            QStringLiteral("response"));
    }
    std::optional<qint64> retryAfterSeconds;
    if (const auto delta = retryAfterDeltaSeconds(response.headerValue(u"Retry-After"))) {
        retryAfterSeconds = readSipDeltaSeconds(*delta);
    }
    return SipResponseDecision(text::toUpperCase(trimSipText(method).toString()), context,
                               status->statusCode(), status->reasonPhrase(),
                               actionFor(status->statusCode(), context), reasonParser_.reasonsOf(response),
                               retryAfterSeconds);
}

}  // namespace vexo
