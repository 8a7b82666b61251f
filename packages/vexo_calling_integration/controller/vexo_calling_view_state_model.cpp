#include "vexo_calling_integration/controller/vexo_calling_view_state_model.h"

#include <cmath>

#include "vexo_calling/contracts/microphone_level.h"

namespace vexo {
namespace {

// Smaller moves are meter noise and not worth a repaint.
constexpr double levelChangeThreshold = 0.0001;

}  // namespace

VexoCallingViewStateModel::VexoCallingViewStateModel() = default;

VexoCallingViewState VexoCallingViewStateModel::rebuild(const CallingSnapshot &snapshot,
                                                        const CallingSessionLimits &limits,
                                                        const VexoCallContextMap &contexts,
                                                        const VexoCallDisplayInfoMap &displayInfo,
                                                        const VexoCallingTimingSnapshot &timing) {
    snapshot_ = snapshot;
    muted_ = mirrorMicrophoneMuted(snapshot_, selection_, muted_);
    selection_ = maintainSelection(snapshot_, selection_);
    auto state = buildCallingViewState({.snapshot = snapshot_,
                                        .limits = limits,
                                        .contexts = contexts,
                                        .displayInfo = displayInfo,
                                        .timing = timing,
                                        .selection = selection_,
                                        .microphoneMuted = muted_});
    liveCalls_.clear();
    for (const auto &call : snapshot_.calls()) {
        if (call.isLive()) liveCalls_.insert(call.callId());
    }
    std::erase_if(rawLevels_, [this](const auto &entry) { return !liveCalls_.contains(entry.first); });
    microphoneCall_ = microphoneCallId(snapshot_, selection_);
    updateMicrophoneLevel();
    return state;
}

void VexoCallingViewStateModel::onMicrophoneLevel(const CallId &callId, double level) {
    // A level of a call that has ended (or is not known yet) would be dropped at once.
    if (!liveCalls_.contains(callId)) return;
    rawLevels_.insert_or_assign(callId, level);
    updateMicrophoneLevel();
}

bool VexoCallingViewStateModel::selectCall(const CallId &callId) {
    if (selection_ == callId) return false;
    selection_ = callId;
    microphoneCall_ = microphoneCallId(snapshot_, selection_);
    return true;
}

void VexoCallingViewStateModel::updateMicrophoneLevel() {
    double next = 0.0;
    if (microphoneCall_) {
        const auto raw = rawLevels_.find(*microphoneCall_);
        next = microphoneMeterLevel(raw == rawLevels_.end() ? 0.0 : raw->second);
    }
    if (!(std::abs(next - level_) > levelChangeThreshold)) return;
    level_ = next;
    if (!levels_.isClosed()) levels_.add(level_);
}

}  // namespace vexo
