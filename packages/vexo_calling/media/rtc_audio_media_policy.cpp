#include "vexo_calling/media/rtc_audio_media_policy.h"

#include "platform/async/scheduler.h"
#include "vexo_calling/media/sdp/sdp_direction.h"

namespace vexo {
namespace {

QString rollbackText(const std::exception_ptr &cause, const std::exception_ptr &rollbackError) {
    return QStringLiteral("RtcAudioMediaPolicyRollbackException(cause: ") + async::errorText(cause) +
           QStringLiteral(", rollbackError: ") + async::errorText(rollbackError) + u')';
}

// The SIP text in `direction`: the native text when it already says so, else the native text
// rewritten; a text that still says otherwise (it has no audio section) is refused.
QString sipTextIn(const QString &nativeSdp, const QString &direction, const char *role) {
    const QString sipSdp =
        sdpAudioDirection(nativeSdp) == direction ? nativeSdp : withSdpAudioDirection(nativeSdp, direction);
    if (sdpAudioDirection(sipSdp) != direction) {
        throw StateError(QStringLiteral("SIP ") + QString::fromUtf8(role) +
                         QStringLiteral(" direction was not rewritten to ") + direction + u'.');
    }
    return sipSdp;
}

}  // namespace

RtcAudioMediaPolicyRollbackException::RtcAudioMediaPolicyRollbackException(std::exception_ptr cause,
                                                                           std::exception_ptr rollbackError,
                                                                           QString causeStackTrace)
    : Error(rollbackText(cause, rollbackError), std::move(causeStackTrace)),
      cause_(std::move(cause)),
      rollbackError_(std::move(rollbackError)) {}

QString RtcAudioMediaPolicy::answerDirectionFor(bool held, const QString &remoteOfferDirection) const {
    if (remoteOfferDirection == u"sendrecv")
        return held ? QStringLiteral("sendonly") : QStringLiteral("sendrecv");
    if (remoteOfferDirection == u"sendonly")
        return held ? QStringLiteral("inactive") : QStringLiteral("recvonly");
    if (remoteOfferDirection == u"recvonly") return QStringLiteral("sendonly");
    if (remoteOfferDirection == u"inactive") return QStringLiteral("inactive");
    throw StateError(QStringLiteral("Unsupported remote audio direction: ") + remoteOfferDirection + u'.');
}

void RtcAudioMediaPolicy::verifyInstalledAnswerDirection(const QString &installedAnswer,
                                                         const QString &remoteOffer) const {
    const QString remote = sdpAudioDirection(remoteOffer);
    const QString installed = sdpAudioDirection(installedAnswer);
    const QString expected = answerDirectionFor(false, remote);
    if (installed != expected) {
        throw StateError(QStringLiteral("WebRTC installed ") + installed + QStringLiteral(" instead of ") +
                         expected + QStringLiteral(" for remote ") + remote + u'.');
    }
}

namespace media_policy_detail {

QString holdOfferSipText(const QString &nativeSdp, bool held) {
    const QString installed = sdpAudioDirection(nativeSdp);
    if (installed != u"sendrecv") {
        throw StateError(QStringLiteral("WebRTC installed ") + installed +
                         QStringLiteral(" instead of sendrecv for ") +
                         (held ? QStringLiteral("hold.") : QStringLiteral("resume.")));
    }
    return sipTextIn(nativeSdp, held ? QStringLiteral("sendonly") : QStringLiteral("sendrecv"), "offer");
}

QString remoteOfferAnswerSipText(const QString &nativeSdp, const QString &remoteOffer, bool held) {
    const RtcAudioMediaPolicy policy;
    policy.verifyInstalledAnswerDirection(nativeSdp, remoteOffer);
    return sipTextIn(nativeSdp, policy.answerDirectionFor(held, sdpAudioDirection(remoteOffer)), "answer");
}

async::AsyncError afterRollback(async::AsyncError failure, const async::Future<void> &rollback) {
    if (!rollback.hasError()) return failure;
    QString stackTrace = failure.stackTrace;
    auto error = std::make_exception_ptr(RtcAudioMediaPolicyRollbackException(
        std::move(failure.exception), rollback.error().exception, failure.stackTrace));
    return {std::move(error), std::move(stackTrace)};
}

}  // namespace media_policy_detail
}  // namespace vexo
