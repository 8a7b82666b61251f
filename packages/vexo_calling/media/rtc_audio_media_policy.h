#pragma once

// How a hold travels between the SIP side and the native engine. The engine keeps its own audio at
// "sendrecv" and silences a held call by closing its sender, while SIP must announce the hold: the
// two flows here take the engine's description, check what it installed, and rewrite the audio
// direction for the SIP side. Both flows undo the engine's step through `rollback` whenever they fail,
// also when the native step itself fails, and wait for it before failing.
//
//     const RtcAudioMediaPolicy policy;
//     SessionDescription offer = co_await policy.prepareHoldOffer(
//         [=] { return reoffer(callRef, true); }, sdpOf, withSdp, [=] { return restore(callRef); }, true);
//
// The flows run on the current scheduler; each step is called there. They keep nothing between
// calls, so one constant policy serves every call.

#include <QString>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/async/future.h"
#include "platform/errors/errors.h"

namespace vexo {

// A flow failed, and so did the rollback that followed. Carries the stack of the first failure.
// Text form: "RtcAudioMediaPolicyRollbackException(cause: <cause>, rollbackError: <rollbackError>)".
class RtcAudioMediaPolicyRollbackException : public Error {
public:
    RtcAudioMediaPolicyRollbackException(std::exception_ptr cause, std::exception_ptr rollbackError,
                                         QString causeStackTrace = {});

    // The error that made the flow fail.
    const std::exception_ptr &cause() const { return cause_; }
    // What the rollback raised in turn.
    const std::exception_ptr &rollbackError() const { return rollbackError_; }

private:
    std::exception_ptr cause_;
    std::exception_ptr rollbackError_;
};

namespace media_policy_detail {

template <class NativeStep>
using DescriptionOf = typename std::invoke_result_t<NativeStep &>::ValueType;

// The SIP text for the engine's re-offer, or the StateError of the step that refused it.
QString holdOfferSipText(const QString &nativeSdp, bool held);
// The SIP text for the engine's answer to a remote offer, or the StateError of the step that refused it.
QString remoteOfferAnswerSipText(const QString &nativeSdp, const QString &remoteOffer, bool held);
// The error a flow fails with once its rollback has completed.
async::AsyncError afterRollback(async::AsyncError failure, const async::Future<void> &rollback);

// What `step` returns, or a failed future when it throws before it has one.
template <class Step>
std::invoke_result_t<Step &> futureOf(Step &step) {
    try {
        return step();
    } catch (...) {
        return std::invoke_result_t<Step &>::failed(std::current_exception());
    }
}

// Completes, always with a value, once `future` has completed: the completed future itself, so the
// waiter can read an error together with the stack it arrived with.
template <class T>
async::Future<async::Future<T>> settled(async::Future<T> future) {
    async::Completer<async::Future<T>> completer;
    auto result = completer.future();
    future.onComplete([completer](const async::Future<T> &done) mutable { completer.complete(done); });
    return result;
}

template <class NativeStep, class SdpOf, class WithSdp, class Rollback, class SipTextOf>
auto flowOutcome(NativeStep nativeStep, SdpOf sdpOf, WithSdp withSdp, Rollback rollback, SipTextOf sipTextOf)
    -> async::Future<async::Future<DescriptionOf<NativeStep>>> {
    using Description = DescriptionOf<NativeStep>;
    std::optional<async::AsyncError> failure;
    std::optional<Description> result;
    const async::Future<Description> native = co_await settled(futureOf(nativeStep));
    if (native.hasError()) {
        failure = native.error();
    } else {
        try {
            const Description &description = native.value();
            const QString nativeSdp = sdpOf(description);
            const QString sipSdp = sipTextOf(nativeSdp);
            if (sipSdp == nativeSdp) {
                result.emplace(description);
            } else {
                result.emplace(withSdp(description, sipSdp));
            }
        } catch (...) {
            failure =
                async::AsyncError{std::current_exception(), async::stackTraceOf(std::current_exception())};
        }
    }
    if (!failure) co_return async::Future<Description>::completed(std::move(*result));
    const async::Future<void> rolledBack = co_await settled(futureOf(rollback));
    co_return async::Future<Description>::failed(afterRollback(std::move(*failure), rolledBack));
}

// The outcome is passed on as a future so that an error keeps the stack it was first seen with.
template <class NativeStep, class SdpOf, class WithSdp, class Rollback, class SipTextOf>
auto guardedFlow(NativeStep nativeStep, SdpOf sdpOf, WithSdp withSdp, Rollback rollback, SipTextOf sipTextOf)
    -> async::Future<DescriptionOf<NativeStep>> {
    using Description = DescriptionOf<NativeStep>;
    return flowOutcome(std::move(nativeStep), std::move(sdpOf), std::move(withSdp), std::move(rollback),
                       std::move(sipTextOf))
        .then([](const async::Future<Description> &outcome) { return outcome; });
}

}  // namespace media_policy_detail

// The audio direction rules of hold and resume. In both flows:
//   nativeStep()             -> Future<D>: performs the native command and yields its description;
//   sdpOf(const D &)         -> QString:   the description's SDP text;
//   withSdp(const D &, text) -> D:         a copy with another SDP text and the same type;
//   rollback()               -> Future<void>: undoes the native step.
// A flow yields the native description itself when the SIP text is the native one, else the copy
// that withSdp makes. A failure of any step runs rollback and waits for it; then the flow fails with
// the first error (and its stack), or with RtcAudioMediaPolicyRollbackException when the rollback
// failed too.
class RtcAudioMediaPolicy {
public:
    constexpr RtcAudioMediaPolicy() = default;

    // The direction to answer a remote offer with: the engine's answer, made sendonly or inactive
    // while the call is held. Throws StateError "Unsupported remote audio direction: <direction>."
    // for anything but the four directions.
    QString answerDirectionFor(bool held, const QString &remoteOfferDirection) const;

    // The engine answers as if the call were not held; throws StateError "WebRTC installed
    // <installed> instead of <expected> for remote <remote>." when its answer says otherwise.
    void verifyInstalledAnswerDirection(const QString &installedAnswer, const QString &remoteOffer) const;

    // The local re-offer that holds (`held`) or resumes: the engine's offer must be "sendrecv"
    // ("WebRTC installed <direction> instead of sendrecv for hold." / "... for resume."); SIP gets
    // it as "sendonly" for a hold and unchanged for a resume ("SIP offer direction was not
    // rewritten to <direction>." when the text has no audio to rewrite).
    template <class NativeStep, class SdpOf, class WithSdp, class Rollback>
    auto prepareHoldOffer(NativeStep nativeStep, SdpOf sdpOf, WithSdp withSdp, Rollback rollback,
                          bool held) const -> async::Future<media_policy_detail::DescriptionOf<NativeStep>> {
        return media_policy_detail::guardedFlow(std::move(nativeStep), std::move(sdpOf), std::move(withSdp),
                                                std::move(rollback), [held](const QString &nativeSdp) {
                                                    return media_policy_detail::holdOfferSipText(nativeSdp,
                                                                                                 held);
                                                });
    }

    // The answer to a re-offer from the remote side: the engine's answer is verified against
    // `remoteOffer`, then SIP gets it in the direction of answerDirectionFor(held, remote) ("SIP
    // answer direction was not rewritten to <direction>." when that cannot be written).
    template <class NativeStep, class SdpOf, class WithSdp, class Rollback>
    auto prepareRemoteOfferAnswer(NativeStep nativeStep, SdpOf sdpOf, WithSdp withSdp, Rollback rollback,
                                  QString remoteOffer, bool held) const
        -> async::Future<media_policy_detail::DescriptionOf<NativeStep>> {
        return media_policy_detail::guardedFlow(
            std::move(nativeStep), std::move(sdpOf), std::move(withSdp), std::move(rollback),
            [remoteOffer = std::move(remoteOffer), held](const QString &nativeSdp) {
                return media_policy_detail::remoteOfferAnswerSipText(nativeSdp, remoteOffer, held);
            });
    }
};

}  // namespace vexo
