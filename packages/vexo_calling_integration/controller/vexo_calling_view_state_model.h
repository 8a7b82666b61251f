#pragma once

// What call control keeps for its view state besides the client's snapshot: the selected call, the
// session's muted flag, the last raw input level of each call and the meter position shown from it.
// rebuild() gives the view state of a refresh; a level event only moves the meter and never builds
// a view state. Listeners of microphoneLevels() are called synchronously, and only for changes of
// more than 0.0001. Use it on one scheduler's thread; it needs a current scheduler for its stream.
//
//     auto state = model.rebuild(client.snapshot(), client.sessionLimits(), contexts, displayInfo,
//                                timing.snapshot());
//     model.onMicrophoneLevel(event.callId, event.level);   // meter only
//     if (model.selectCall(callId)) refresh();

#include <unordered_map>
#include <unordered_set>

#include "platform/async/stream.h"
#include "vexo_calling_integration/controller/vexo_calling_view_state_builder.h"

namespace vexo {

class VexoCallingViewStateModel {
public:
    VexoCallingViewStateModel();

    const std::optional<CallId> &selectedCallId() const { return selection_; }
    bool microphoneMuted() const { return muted_; }
    // The meter position, 0..1; 0 at start.
    double microphoneLevel() const { return level_; }
    async::Stream<double> microphoneLevels() const { return levels_.stream(); }

    VexoCallingViewState rebuild(const CallingSnapshot &snapshot, const CallingSessionLimits &limits,
                                 const VexoCallContextMap &contexts,
                                 const VexoCallDisplayInfoMap &displayInfo,
                                 const VexoCallingTimingSnapshot &timing);
    void onMicrophoneLevel(const CallId &callId, double level);
    // True when the selection changed; the caller then refreshes.
    bool selectCall(const CallId &callId);
    // The flag the client has applied; the next rebuild shows it.
    void setMicrophoneMuted(bool muted) { muted_ = muted; }

    // Ends the level stream; nothing is told afterwards.
    async::Future<void> close() { return levels_.close(); }

private:
    void updateMicrophoneLevel();

    CallingSnapshot snapshot_;
    std::optional<CallId> selection_;
    bool muted_ = false;
    // Level events come far more often than snapshots: what they need is worked out once per change.
    std::unordered_set<CallId> liveCalls_;
    std::optional<CallId> microphoneCall_;
    std::unordered_map<CallId, double> rawLevels_;
    double level_ = 0.0;
    async::StreamController<double> levels_{async::Delivery::synchronous};
};

}  // namespace vexo
