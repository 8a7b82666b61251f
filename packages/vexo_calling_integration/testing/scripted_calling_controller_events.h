#pragma once

// The calling controller as its listeners see it, played from a script: each snapshot given to
// show() becomes a view state through the real builder, with the purposes and display info set
// beforehand, and is published as the controller would publish it (asynchronously).

#include <QString>
#include <vector>

#include "vexo_calling/contracts/calling_snapshot.h"
#include "vexo_calling_integration/controller/vexo_calling_controller_events.h"
#include "vexo_calling_integration/controller/vexo_calling_view_state_builder.h"

namespace vexo::testing {

inline DateTime at(int hour, int minute, int second) {
    return DateTime::utc(2024, 1, 2, hour, minute, second);
}

// A call of `direction` in `state`; a call that ended carries its reason and, when it was
// answered, the time it connected.
inline CallSnapshot call(const QString &id, CallDirection direction, CallState state,
                         std::optional<CallEndReason> endReason = std::nullopt, bool connected = false) {
    const bool ended = state == CallState::terminated || state == CallState::failed;
    return CallSnapshot({.callId = CallId(id),
                         .direction = direction,
                         .state = state,
                         .target = CallTarget(QStringLiteral("sip:") + id + QStringLiteral("@pbx")),
                         .createdAt = at(10, 0, 0),
                         .connectedAt = connected ? std::optional(at(10, 0, 5)) : std::nullopt,
                         .endedAt = ended ? std::optional(at(10, 1, 0)) : std::nullopt,
                         .endReason = endReason});
}

class ScriptedCallingControllerEvents final : public VexoCallingControllerEvents {
public:
    const VexoCallingViewState &viewState() const override { return state_; }
    async::Stream<VexoCallingViewState> viewStates() const override { return states_.stream(); }
    async::Stream<VexoCallingIssue> issues() const override { return issues_.stream(); }
    async::Stream<VexoCallingIntegrationEvent> integrationEvents() const override { return events_.stream(); }

    void context(const QString &id, VexoCallPurpose purpose, VexoCallDisplayInfo info = {}) {
        contexts_.insert_or_assign(
            CallId(id),
            VexoCallContext({.callId = CallId(id), .purpose = purpose, .displayInfo = std::move(info)}));
    }

    // Makes the view state of `calls` current without publishing it, as before anyone listened.
    void set(const std::vector<CallSnapshot> &calls);
    void show(const std::vector<CallSnapshot> &calls);
    void report(const VexoCallingIssue &issue) { issues_.add(issue); }
    void publish(const VexoCallingIntegrationEvent &event) { events_.add(event); }

private:
    CallingSessionLimits limits_{.maxSimultaneousCalls = 8};
    VexoCallContextMap contexts_;
    VexoCallDisplayInfoMap displayInfo_;
    VexoCallingTimingSnapshot timing_;
    std::optional<CallId> selection_;
    qint64 revision_ = 0;
    VexoCallingViewState state_;
    async::StreamController<VexoCallingViewState> states_;
    async::StreamController<VexoCallingIssue> issues_;
    async::StreamController<VexoCallingIntegrationEvent> events_;
};

}  // namespace vexo::testing
