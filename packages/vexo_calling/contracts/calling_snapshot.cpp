#include "vexo_calling/contracts/calling_snapshot.h"

#include <algorithm>
#include <iterator>

namespace vexo {

CallSnapshotMap::CallSnapshotMap() : calls_(std::make_shared<const std::vector<CallSnapshot>>()) {}

CallSnapshotMap::CallSnapshotMap(const std::vector<CallSnapshot> &calls) : CallSnapshotMap() {
    for (const CallSnapshot &call : calls) *this = with(call);
}

const CallSnapshot *CallSnapshotMap::find(const CallId &callId) const {
    auto found = std::find_if(calls_->begin(), calls_->end(),
                              [&](const CallSnapshot &call) { return call.callId() == callId; });
    return found == calls_->end() ? nullptr : &*found;
}

CallSnapshotMap CallSnapshotMap::with(const CallSnapshot &call) const {
    auto next = std::make_shared<std::vector<CallSnapshot>>(*calls_);
    auto found = std::find_if(next->begin(), next->end(), [&](const CallSnapshot &existing) {
        return existing.callId() == call.callId();
    });
    if (found != next->end()) {
        *found = call;
    } else {
        next->push_back(call);
    }
    CallSnapshotMap result;
    result.calls_ = std::move(next);
    return result;
}

CallingSnapshot::CallingSnapshot(qint64 revision, RegistrationSnapshot registration,
                                 SignalingConnectionSnapshot signalingConnection,
                                 std::optional<CallingControlRestriction> controlRestriction,
                                 CallSnapshotMap calls)
    : revision_(revision),
      registration_(std::move(registration)),
      signalingConnection_(std::move(signalingConnection)),
      controlRestriction_(std::move(controlRestriction)),
      calls_(std::move(calls)) {}

CallingSnapshot CallingSnapshot::copyWith(const Changes &changes) const {
    CallingSnapshot next = *this;
    next.revision_ = changes.revision;
    if (changes.calls) next.calls_ = *changes.calls;
    if (changes.clearControlRestriction) {
        next.controlRestriction_.reset();
    } else if (changes.controlRestriction) {
        next.controlRestriction_ = changes.controlRestriction;
    }
    if (changes.registration) next.registration_ = *changes.registration;
    if (changes.signalingConnection) next.signalingConnection_ = *changes.signalingConnection;
    return next;
}

std::optional<CallSnapshot> CallingSnapshot::callById(const CallId &callId) const {
    const CallSnapshot *call = calls_.find(callId);
    if (!call) return std::nullopt;
    return *call;
}

std::vector<CallSnapshot> CallingSnapshot::liveCalls() const {
    std::vector<CallSnapshot> live;
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(live),
                 [](const CallSnapshot &call) { return call.isLive(); });
    return live;
}

std::optional<CallId> CallingSnapshot::singleActiveCallId() const {
    std::optional<CallId> found;
    int count = 0;
    for (const CallSnapshot &call : calls_) {
        if (call.isLive() && call.state() == CallState::active && !call.remotelyHeld()) {
            ++count;
            found = call.callId();
        }
    }
    if (count != 1) return std::nullopt;
    return found;
}

bool CallingSnapshot::hasOneHeldAndOneActiveCall() const {
    int held = 0;
    int active = 0;
    for (const CallSnapshot &call : calls_) {
        if (!call.isLive()) continue;
        if (call.state() == CallState::held) ++held;
        if (call.state() == CallState::active) ++active;
    }
    return held == 1 && active == 1;
}

}  // namespace vexo
