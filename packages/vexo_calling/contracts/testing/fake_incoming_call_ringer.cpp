#include "vexo_calling/contracts/testing/fake_incoming_call_ringer.h"

#include <algorithm>

#include "platform/errors/errors.h"

namespace vexo {

bool FakeIncomingCallRinger::isRinging(const CallId &callId) const {
    return std::find(ringing_.begin(), ringing_.end(), callId) != ringing_.end();
}

async::Future<void> FakeIncomingCallRinger::startIncomingCallRing(IncomingCallRingRequest request) {
    commands_.append(QStringLiteral("start ") + request.callId.value());
    if (disposed_)
        return async::Future<void>::failed(StateError(QStringLiteral("Calling audio signals are disposed.")));
    if (startError_) return async::Future<void>::failed(std::exchange(startError_, nullptr));
    if (!isRinging(request.callId)) ringing_.push_back(request.callId);
    return async::Future<void>::completed();
}

async::Future<void> FakeIncomingCallRinger::stopIncomingCallRing(CallId callId) {
    commands_.append(QStringLiteral("stop ") + callId.value());
    if (disposed_)
        return async::Future<void>::failed(StateError(QStringLiteral("Calling audio signals are disposed.")));
    if (stopError_) return async::Future<void>::failed(std::exchange(stopError_, nullptr));
    ringing_.erase(std::remove(ringing_.begin(), ringing_.end(), callId), ringing_.end());
    return async::Future<void>::completed();
}

async::Future<void> FakeIncomingCallRinger::dispose() {
    commands_.append(QStringLiteral("dispose"));
    disposed_ = true;
    ringing_.clear();
    return async::Future<void>::completed();
}

}  // namespace vexo
