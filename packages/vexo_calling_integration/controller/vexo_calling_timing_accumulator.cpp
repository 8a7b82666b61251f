#include "vexo_calling_integration/controller/vexo_calling_timing_accumulator.h"

#include <vector>

namespace vexo {
namespace {

bool isOnHold(const CallSnapshot &call) {
    return call.remotelyHeld() || call.state() == CallState::held || call.state() == CallState::resuming;
}

}  // namespace

void VexoCallingTimingAccumulator::update(const CallingSnapshot &snapshot, const DateTime &at) {
    std::unordered_map<CallId, const CallSnapshot *> live;
    std::optional<DateTime> earliest;
    for (const auto &call : snapshot.calls()) {
        if (!call.isLive()) continue;
        live.emplace(call.callId(), &call);
        if (!earliest || call.createdAt() < *earliest) earliest = call.createdAt();
    }

    if (!state_.sessionStartedAt && !live.empty()) {
        state_ = VexoCallingTimingSnapshot{.sessionStartedAt = earliest};
    }
    if (!state_.sessionStartedAt) return;

    for (auto open = state_.holdStartedAt.begin(); open != state_.holdStartedAt.end();) {
        const auto call = live.find(open->first);
        if (call != live.end() && isOnHold(*call->second)) {
            ++open;
            continue;
        }
        if (!(at < open->second)) {
            const auto held = at.difference(open->second);
            state_.completedHoldDuration = state_.completedHoldDuration > Duration::max() - held
                                               ? Duration::max()
                                               : state_.completedHoldDuration + held;
        }
        open = state_.holdStartedAt.erase(open);
    }

    for (const auto &[callId, call] : live) {
        if (isOnHold(*call)) state_.holdStartedAt.try_emplace(callId, at);
    }

    if (live.empty()) state_ = VexoCallingTimingSnapshot{};
}

}  // namespace vexo
